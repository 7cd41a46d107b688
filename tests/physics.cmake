# Physics on Bullet and the vehicle package. Linked to the platform only: these tests need no
# game code, so a half-written game folder cannot stop them from building.
add_executable(physics_test ${CMAKE_CURRENT_LIST_DIR}/physics_test.cpp)
target_link_libraries(physics_test PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,platform>" GTest::gtest_main)
gtest_discover_tests(physics_test DISCOVERY_TIMEOUT 60)
