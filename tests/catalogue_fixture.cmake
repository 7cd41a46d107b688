# A seventh bike and a sixteenth level, each added as one row of a fixture catalogue, reach the
# game: the generators write the scenes from it into a data folder of their own, and the game,
# on that folder, shows the bike in the showroom and the level in the level selection, unlocks
# the level after the fifteenth and has the built-in rider ride it on the new bike. A bike
# whose model builder does not exist stops the generator with one line.
#   cmake -DGAME=... -DPYTHON=... -DSOURCE=dir -DWORK=dir -P catalogue_fixture.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data/data")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: exit status ${status}\n${out}\n${err}")
  endif()
endfunction()

# No builder for the new bike's looks: one line, naming the bike and the builders there are.
set(broken "${WORK}/broken.json")
run("the fixture without a model" "${PYTHON}" "${SOURCE}/tests/catalogue_fixture.py" "${broken}" chopper)
execute_process(COMMAND ${CMAKE_COMMAND} -E env RAMPRIDER_CATALOGUE=${broken} RAMPRIDER_OUT=${WORK}/broken
                        "${PYTHON}" "${SOURCE}/tools/gen_gameplay.py"
                RESULT_VARIABLE status ERROR_VARIABLE err)
file(READ "${broken}" catalogue)
string(JSON count LENGTH "${catalogue}" bikes)
math(EXPR index "${count} - 1")
# One line, naming the builders there are (whichever they are by now).
set(want "${broken}: /bikes/${index}/model: bike ${count} \"Comet\" has no model builder \"chopper\" in tools/bike_looks.py (BUILDS and SEATING know ")
string(FIND "${err}" "${want}" at)
string(REGEX MATCHALL "\n" breaks "${err}")
list(LENGTH breaks lines)
if(status EQUAL 0 OR NOT at EQUAL 0 OR NOT lines EQUAL 1 OR NOT err MATCHES "scooter")
  message(FATAL_ERROR "gen_gameplay.py on a bike without a model builder: status ${status}, standard error:\n[${err}]\nexpected:\n[${want}]")
endif()

# The data folder: the fixture catalogue, the scenes written from it, the game's songs and maps.
set(data "${WORK}/data")
set(fixture "${data}/data/catalogue.json")
run("the fixture" "${PYTHON}" "${SOURCE}/tests/catalogue_fixture.py" "${fixture}" super)
# The numbers the scripts name: the new bike and level, one past the game's own.
file(READ "${fixture}" catalogue)
string(JSON BIKE LENGTH "${catalogue}" bikes)
string(JSON LEVEL LENGTH "${catalogue}" levels)
math(EXPR BIKE_INDEX "${BIKE} - 1")
math(EXPR LAST_INDEX "${BIKE} - 2")
math(EXPR LEVEL_INDEX "${LEVEL} - 1")
math(EXPR LAST_LEVEL "${LEVEL} - 1")
math(EXPR NEXT_LEVEL "${LEVEL} + 1")
foreach(script catalogue_fixture_menus catalogue_fixture_ride)
  configure_file("${SOURCE}/tests/scripts/${script}.rps.in" "${WORK}/${script}.rps" @ONLY)
endforeach()
file(COPY "${SOURCE}/music" "${SOURCE}/textures" DESTINATION "${data}")
file(MAKE_DIRECTORY "${data}/scenes")
set(env ${CMAKE_COMMAND} -E env RAMPRIDER_CATALOGUE=${fixture} RAMPRIDER_OUT=${data})
run("gen_menu_scene.py" ${env} "${PYTHON}" "${SOURCE}/tools/gen_menu_scene.py")
run("gen_levels.py ${LEVEL}" ${env} "${PYTHON}" "${SOURCE}/tools/gen_levels.py" ${LEVEL})

set(game "${GAME}" --headless --data "${data}" --prefs "${WORK}/prefs.sqlite3")
run("the showroom and the level selection" ${game} --log "${WORK}/menus.log" --scene "Main Menu"
    --script "${WORK}/catalogue_fixture_menus.rps")
# The game's last level completed: what the results screen finds after a ride of it.
file(WRITE "${WORK}/completed.rps" "set-pref int Level ${LAST_LEVEL}\nset-pref int UnlockedLevel ${LAST_LEVEL}\n"
           "set-pref string GameOver LevelComplete\n")
run("the store after level 15" ${game} --log "${WORK}/prepare.log" --scene "Main Menu" --script "${WORK}/completed.rps")
run("the results screen and the ride of level 16" ${game} --log "${WORK}/ride.log" --scene "Game Over"
    --script "${WORK}/catalogue_fixture_ride.rps")
