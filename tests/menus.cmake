# The three menu screens against the real "Main Menu" scene file.
ramprider_test(menus_test menus_test.cpp)
# The tests build a store file that refuses a key, the way a failing disk would.
target_link_libraries(menus_test PRIVATE SQLite::SQLite3)

# The menu scenes are generated; a hand edit or a generator change without regenerating fails here.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME menus_scene_up_to_date
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_menu_scene.py --check)
endif()

# Scripted runs of the menus through the game itself, each from a fresh install.
foreach(script menus_first_run menus_showroom menus_back_key)
  ramprider_script_test(${script} 0 SCRIPT ${script}.rps)
endforeach()
