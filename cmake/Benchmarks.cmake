find_package(benchmark REQUIRED)

add_executable(NOLQBenchmarks benchmarks/ProcessorBenchmark.cpp benchmarks/EngineBenchmark.cpp
    benchmarks/RealTimePaceBenchmark.cpp benchmarks/EditorBenchmark.cpp benchmarks/StateBlockBenchmark.cpp
    tests/support/LenientXErrors.cpp)
nolq_use_shared_code(NOLQBenchmarks)
target_link_libraries(NOLQBenchmarks PRIVATE benchmark::benchmark)
# The editor's window asks for atoms that only a window manager makes; Xvfb has none.
find_package(X11 REQUIRED)
target_include_directories(NOLQBenchmarks PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries(NOLQBenchmarks PRIVATE X11::X11)

# CI runs it once, briefly, to prove it works; real measurements are run by hand.
if(NOLQ_BUILD_TESTS)
    add_test(NAME NOLQBenchmarks.smoke COMMAND NOLQBenchmarks --benchmark_min_time=0.01 --seconds=2
        --pace-seconds=0.5)
endif()
