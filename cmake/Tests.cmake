find_package(GTest REQUIRED)
include(GoogleTest)

# Unit tests link the same shared code the deliverables link.
file(GLOB_RECURSE NOLQ_TEST_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/core/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/engine/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/ui/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp")

add_executable(NOLQTests ${NOLQ_TEST_SOURCES})
nolq_use_shared_code(NOLQTests)
target_include_directories(NOLQTests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries(NOLQTests PRIVATE GTest::gtest GTest::gmock)
if(NOT WIN32)
    find_package(X11 REQUIRED)
    target_link_libraries(NOLQTests PRIVATE X11::X11)
endif()
# Rendered pictures of the editor go to the build folder.
target_compile_definitions(NOLQTests PRIVATE NOLQ_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
include(cmake/TestReferences.cmake)

gtest_discover_tests(NOLQTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

# Tests of the built deliverables from outside: a VST3 host and the standalone application.
include(cmake/HostTests.cmake OPTIONAL)
