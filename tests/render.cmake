# Meshes and cameras without a GPU.
ramprider_test(mesh_test mesh_test.cpp)

# The window and renderer through SDL's offscreen driver. LeakSanitizer reports leaks inside
# Mesa that no suppression matches, so leak checks stay with the tests that open no GL
# (render_test.cpp turns them off for itself).
add_executable(render_test render_test.cpp)
target_link_libraries(render_test PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,game>" GTest::gtest GTest::gtest_main
  SDL2::SDL2 SDL2_mixer::SDL2_mixer PkgConfig::EPOXY PkgConfig::STB)
# The binary turns its own leak checks off and picks SDL's offscreen and dummy drivers.
gtest_discover_tests(render_test DISCOVERY_TIMEOUT 60)
