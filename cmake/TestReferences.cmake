# Outside references the unit tests measure the engine against; used by the tests only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
target_link_libraries(NOLQTests PRIVATE PkgConfig::EBUR128)
