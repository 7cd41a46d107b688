# Widgets, pointer routing, the immediate-mode GUI, animators and sound.
ramprider_test(widgets_test widgets_test.cpp)

# The real sound device through SDL's disk driver. SDL keeps allocations past shutdown that
# LeakSanitizer would report, so leak checking is off for this binary only.
add_executable(audio_device_test ${CMAKE_CURRENT_LIST_DIR}/audio_device_test.cpp)
target_link_libraries(audio_device_test PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,game>" GTest::gtest GTest::gtest_main)
gtest_discover_tests(audio_device_test DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
