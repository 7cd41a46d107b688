# Frames per second of the renderer at 1280 x 720 through SDL's offscreen driver.
add_executable(render_bench ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp)
target_link_libraries(render_bench PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,game>" benchmark::benchmark
  SDL2::SDL2 PkgConfig::EPOXY)
