# Rides one level with the built-in rider from a fresh store:
#   cmake -DGAME=... -DLEVEL=n -DVEHICLE=n -DSCRIPTS=dir -DWORK=dir [-DMODE=on|keyboard]
#         [-DFRAME_TIME=s] -P autopilot_level.cmake
# A first run writes the store ("Level", "UnlockedLevel", "Vehicle"), so the level scene
# opens exactly as it does from the level selection; the second rides it, with the full rider
# or the one limited to keys, at 60 frames a second or the frame time given.
if(NOT DEFINED MODE)
  set(MODE on)
endif()
if(NOT DEFINED FRAME_TIME)
  set(FRAME_TIME 0.0166667)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
math(EXPR NEXT "${LEVEL} + 1")
configure_file("${SCRIPTS}/autopilot_prepare.rps" "${WORK}/prepare.rps" @ONLY)
configure_file("${SCRIPTS}/autopilot_level.rps" "${WORK}/level.rps" @ONLY)
set(store "${WORK}/prefs.sqlite3")
execute_process(COMMAND "${GAME}" --headless --prefs "${store}" --log "${WORK}/prepare.log" --scene "Game Over"
                        --script "${WORK}/prepare.rps"
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "preparing the store failed (${status}):\n${err}")
endif()
execute_process(COMMAND "${GAME}" --headless --frame-time ${FRAME_TIME} --prefs "${store}" --log "${WORK}/level.log"
                        --scene "Level${LEVEL}" --script "${WORK}/level.rps"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 900)
message("${out}")
if(NOT status EQUAL 0)
  file(READ "${WORK}/level.log" log)
  message(FATAL_ERROR "Level${LEVEL} on vehicle ${VEHICLE} (autopilot ${MODE}, frames of ${FRAME_TIME} s): exit status ${status}\n${err}\nlog:\n${log}")
endif()
