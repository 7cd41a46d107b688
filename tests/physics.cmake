# Physics on Bullet and the vehicle package. Linked to the platform only: these tests need no
# game code, so a half-written game folder cannot stop them from building.
add_executable(physics_test ${CMAKE_CURRENT_LIST_DIR}/physics_test.cpp)
target_link_libraries(physics_test PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,platform>" GTest::gtest_main)
gtest_discover_tests(physics_test DISCOVERY_TIMEOUT 60)

add_executable(vehicle_test ${CMAKE_CURRENT_LIST_DIR}/vehicle_test.cpp)
target_link_libraries(vehicle_test PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,platform>" nlohmann_json::nlohmann_json GTest::gtest_main)
gtest_discover_tests(vehicle_test DISCOVERY_TIMEOUT 60)

# The bike and physics test scenes are written by tools/bike_models.py: they must not drift.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME bike_scenes_up_to_date
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/bike_models.py --check ${PROJECT_SOURCE_DIR}/scenes)
endif()
