# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the POSIX-thread flavour, which has
# std::thread and std::mutex). Libraries come from the MinGW root and from NOLQ_WIN_DEPS, the
# prefix scripts/windows-deps.sh fills; JUCE's CMake package and its juceaide stay the host's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NOLQ_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NOLQ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NOLQ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NOLQ_MINGW_TRIPLE}-windres)

if(NOT NOLQ_WIN_DEPS)
    set(NOLQ_WIN_DEPS "$ENV{NOLQ_WIN_DEPS}")
endif()
set(NOLQ_WIN_DEPS "${NOLQ_WIN_DEPS}" CACHE PATH "Prefix of the static MinGW-w64 libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NOLQ_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${NOLQ_MINGW_TRIPLE} ${NOLQ_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(NOLQ_WIN_DEPS)
    set(ENV{PKG_CONFIG_LIBDIR} "${NOLQ_WIN_DEPS}/lib/pkgconfig")
endif()

# The C and C++ runtimes go into each binary, which then imports only system DLLs.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()
