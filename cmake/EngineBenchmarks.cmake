# The engine benchmarks: the whole chain through Engine::process and through processBlock.
# Build with the benchmarks on and run ./build/NOLQEngineBenchmarks.
find_package(benchmark REQUIRED)

add_executable(NOLQEngineBenchmarks "${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/EngineBenchmark.cpp")
nolq_use_shared_code(NOLQEngineBenchmarks)
target_link_libraries(NOLQEngineBenchmarks PRIVATE benchmark::benchmark)
