# The preference store: behaviour tests, and a crash test that SIGKILLs a writing process.
add_executable(prefs_test ${CMAKE_CURRENT_LIST_DIR}/prefs_test.cpp)
# SQLite directly too: the tests build broken and foreign store files the way another program would.
target_link_libraries(prefs_test PRIVATE platform SQLite::SQLite3 GTest::gtest_main)
gtest_discover_tests(prefs_test)

add_executable(prefs_kill_test ${CMAKE_CURRENT_LIST_DIR}/prefs_kill_test.cpp)
target_link_libraries(prefs_kill_test PRIVATE platform GTest::gtest_main)
gtest_discover_tests(prefs_kill_test PROPERTIES TIMEOUT 60)
