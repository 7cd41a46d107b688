# Widgets, pointer routing, the immediate-mode GUI, animators and sound.
ramprider_test(widgets_test widgets_test.cpp)

# The real sound device through SDL's disk driver. SDL keeps allocations past shutdown that
# LeakSanitizer would report, so leak checking is off for this binary only.
add_executable(audio_device_test ${CMAKE_CURRENT_LIST_DIR}/audio_device_test.cpp)
target_link_libraries(audio_device_test PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,game>" GTest::gtest GTest::gtest_main)
gtest_discover_tests(audio_device_test DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# The game's own binary draws the widget test scene offscreen; skipped where no GL exists.
add_executable(widget_render_test ${CMAKE_CURRENT_LIST_DIR}/widget_render_test.cpp)
target_link_libraries(widget_render_test PRIVATE GTest::gtest GTest::gtest_main PkgConfig::STB)
target_compile_definitions(widget_render_test PRIVATE RAMPRIDER_GAME_BINARY="$<TARGET_FILE:ramprider>")
add_dependencies(widget_render_test ramprider)
gtest_discover_tests(widget_render_test DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" TIMEOUT 120)
