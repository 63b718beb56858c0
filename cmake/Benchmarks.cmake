find_package(benchmark REQUIRED)

add_executable(NOLQBenchmarks benchmarks/ProcessorBenchmark.cpp benchmarks/EngineBenchmark.cpp
    benchmarks/RealTimePaceBenchmark.cpp benchmarks/StateBlockBenchmark.cpp)
nolq_use_shared_code(NOLQBenchmarks)
target_link_libraries(NOLQBenchmarks PRIVATE benchmark::benchmark)

# CI runs it once, briefly, to prove it works; real measurements are run by hand.
if(NOLQ_BUILD_TESTS)
    add_test(NAME NOLQBenchmarks.smoke COMMAND NOLQBenchmarks --benchmark_min_time=0.01 --seconds=2
        --pace-seconds=0.5)
endif()
