# What differs when the project is built for 64-bit Windows (cmake/MinGW-w64.cmake,
# scripts/build-windows.sh).

# JUCE compiles with -Wa,-mbig-obj, and binutils 2.40 cannot index slim LTO objects in that format.
if(MINGW)
    set(NOLQ_IPO_SUPPORTED OFF)
    set_target_properties(NOLQMZ48 NOLQMZ48_VST3 NOLQMZ48_Standalone
        PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE OFF)
endif()

# Both files carry the version resource 1.0.1 of the product, not the plug-in version 1.0.20
# that JUCE's generated resources.rc would give them.
set(NOLQ_RESOURCE_VERSION 1.0.1)
string(REPLACE "." "," NOLQ_RESOURCE_VERSION_NUMBERS "${NOLQ_RESOURCE_VERSION},0")
function(nolq_add_version_resource target file_name file_type)
    set(NOLQ_RESOURCE_FILE_NAME "${file_name}")
    set(NOLQ_RESOURCE_FILE_TYPE "${file_type}")
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
    configure_file("${CMAKE_CURRENT_SOURCE_DIR}/cmake/VersionResource.rc.in" "${rc}" @ONLY)
    get_target_property(sources ${target} SOURCES)
    if(sources)
        list(FILTER sources EXCLUDE REGEX "/resources\\.rc$")
        set_property(TARGET ${target} PROPERTY SOURCES ${sources})
    endif()
    target_sources(${target} PRIVATE "${rc}")
endfunction()
nolq_add_version_resource(NOLQMZ48_VST3 "NOLQMZ48.vst3" VFT_DLL)
nolq_add_version_resource(NOLQMZ48_Standalone "NOLQ Sorvalin.exe" VFT_APP)

# Test programs run under Wine, in a Wine prefix of the build folder's own and with a time limit.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine-run.sh" "${CMAKE_BINARY_DIR}/wine")

# Release binaries ship stripped, as Debian strips its own: the module keeps only the symbols it
# needs to load (--strip-unneeded), the application none, and both lose the .comment and .note
# sections. The debugging information stays in symbols/ of the build folder, where a debugger
# finds it again through the .gnu_debuglink section each binary gets.
if(MINGW AND CMAKE_BUILD_TYPE STREQUAL "Release")
    set(NOLQ_SYMBOLS_DIR "${CMAKE_BINARY_DIR}/symbols")
    function(nolq_strip_release target strip_option)
        set(binary "$<TARGET_FILE:${target}>")
        set(symbols "${NOLQ_SYMBOLS_DIR}/$<TARGET_FILE_NAME:${target}>.debug")
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${NOLQ_SYMBOLS_DIR}"
            COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "${binary}" "${symbols}"
            COMMAND "${CMAKE_OBJCOPY}" --remove-section=.comment --remove-section=.note ${strip_option} "${binary}"
            COMMAND "${CMAKE_OBJCOPY}" "--add-gnu-debuglink=${symbols}" "${binary}"
            VERBATIM)
    endfunction()
    nolq_strip_release(NOLQMZ48_VST3 --strip-unneeded)
    nolq_strip_release(NOLQMZ48_Standalone --strip-all)
endif()
