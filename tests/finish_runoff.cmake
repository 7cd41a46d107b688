# Every bike arrives at a level's end point at its top speed (launched from FinishApproach,
# 40 m before it, and held there at full throttle), and from the moment the finish display
# starts holds the throttle, lets go or brakes: each attempt must end "LevelComplete", the bike
# still on the run-off when the display is over.
#   cmake -DGAME=... -DLEVEL=n -DPYTHON=python3 -DTOOLS=dir -DWORK=dir -P finish_runoff.cmake
# The top speeds come from the bikes' own tuning (TOOLS/bike_models.py). One run of the game
# rides all eighteen, restarting the level from the results screen between them.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${PYTHON}" -c
                  "import bike_models; print(';'.join('%.2f' % (b['topSpeed'] / 3.6) for b in bike_models.BIKES))"
                WORKING_DIRECTORY "${TOOLS}" OUTPUT_VARIABLE SPEEDS OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR SPEEDS STREQUAL "")
  message(FATAL_ERROR "could not read the bikes' top speeds from ${TOOLS}/bike_models.py")
endif()
set(script "wait-scene \"Game Over\"\nset-pref int Level ${LEVEL}\nset-pref int UnlockedLevel ${LEVEL}\n")
set(bike 0)
foreach(speed IN LISTS SPEEDS)
  math(EXPR bike "${bike} + 1")
  # A little past the time the 40 m take at that speed: the display has just begun.
  execute_process(COMMAND "${PYTHON}" -c "print('%.2f' % (40.0 / ${speed} + 0.15))" OUTPUT_VARIABLE reach
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  foreach(input 1 0 -1)
    string(APPEND script
      "# bike ${bike} at ${speed} m/s, throttle ${input}\n"
      "set-pref int Vehicle ${bike}\n"
      "call FinalGameOver.Restart\n"
      "wait-scene Level${LEVEL}\n"
      "call FreeModeGameManager.objectiveok\n"
      "call FreeModeGameManager.SkipIntro\n"
      "set-field FreeModeGameManager.scoress 0\n"
      "launch Bikes/Bike${bike} FinishApproach ${speed}\n"
      "drive 1 0\n"
      "advance ${reach}\n"
      "expect-active Bikes/Bike${bike}/FinishView true\n"
      "drive ${input} 0\n"
      "wait-scene \"Game Over\" 4\n"
      "expect-pref string GameOver LevelComplete\n"
      "drive 0 0\n")
  endforeach()
endforeach()
file(WRITE "${WORK}/finish.rps" "${script}")
execute_process(COMMAND "${GAME}" --headless --prefs "${WORK}/prefs.sqlite3" --log "${WORK}/log.txt" --scene "Game Over"
                        --script "${WORK}/finish.rps"
                RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 600)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Level${LEVEL}: exit status ${status}\n${err}")
endif()
