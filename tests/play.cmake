# The level components on a small hand-made level scene.
ramprider_test(play_test play_test.cpp)
ramprider_test(countdown_test countdown_test.cpp)
# The generated level and results scenes, loaded for real.
ramprider_test(play_scenes_test play_scenes_test.cpp)

# The scenes are generated; a hand edit or a generator change without regenerating fails here.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME play_scenes_up_to_date
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_levels.py --check)
endif()

# Scripted runs through the game itself, each from a fresh install, opened on the results screen.
foreach(script play_outcomes play_pause_and_finish play_rate_and_next)
  ramprider_script_test(${script} 0 SCRIPT ${script}.rps ARGS --scene "Game Over")
endforeach()
