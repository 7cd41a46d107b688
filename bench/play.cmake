ramprider_bench(play_bench ${CMAKE_CURRENT_LIST_DIR}/play_bench.cpp)
