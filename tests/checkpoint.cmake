ramprider_test(checkpoint_test
  checkpoint_follow_test.cpp
  checkpoint_screen_test.cpp
  checkpoint_manager_test.cpp
  checkpoint_damage_test.cpp
  checkpoint_drivers_test.cpp
  checkpoint_devscreens_test.cpp
)

# "Game Play" played by scripts through the game itself.
if(COMMAND ramprider_script_test)
  ramprider_script_test(gameplay_complete 0 SCRIPT gameplay_complete.rps QUIET_STDERR ARGS --scene "Game Play")
  ramprider_script_test(gameplay_skip 0 SCRIPT gameplay_skip.rps QUIET_STDERR ARGS --scene "Game Play")
endif()
if(COMMAND ramprider_script_test)
  ramprider_script_test(ad_test_screen 0 SCRIPT ad_test_screen.rps QUIET_STDERR ARGS --scene "Ad Test")
endif()

# "Game Play" is generated (with the menu scenes' widget builders and the bike models); a hand
# edit, or a change to either without running tools/gen_gameplay.py, fails here.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME gameplay_scene_up_to_date
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_gameplay.py --check)
endif()
