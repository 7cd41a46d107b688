# Rides one level with the built-in rider from a fresh store:
#   cmake -DGAME=... -DLEVEL=n -DVEHICLE=n -DSCRIPTS=dir -DWORK=dir -P autopilot_level.cmake
# A first run writes the store ("Level", "UnlockedLevel", "Vehicle"), so the level scene
# opens exactly as it does from the level selection; the second rides it.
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
execute_process(COMMAND "${GAME}" --headless --prefs "${store}" --log "${WORK}/level.log" --scene "Level${LEVEL}"
                        --script "${WORK}/level.rps"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 900)
message("${out}")
if(NOT status EQUAL 0)
  file(READ "${WORK}/level.log" log)
  message(FATAL_ERROR "Level${LEVEL} on vehicle ${VEHICLE}: exit status ${status}\n${err}\nlog:\n${log}")
endif()
