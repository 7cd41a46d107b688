add_executable(physics_bench ${CMAKE_CURRENT_LIST_DIR}/physics_bench.cpp)
target_link_libraries(physics_bench PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,platform>" nlohmann_json::nlohmann_json benchmark::benchmark)
