juce_add_plugin(NOLQMZ48
    PRODUCT_NAME "NOLQMZ48"
    PLUGIN_NAME "NOLQ Sorvalin"
    COMPANY_NAME "NOLQ Audio"
    VERSION 1.0.20
    PLUGIN_MANUFACTURER_CODE NoLQ
    PLUGIN_CODE Mz48
    FORMATS VST3 Standalone
    VST3_CATEGORIES Fx Mastering
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

include(cmake/Resources.cmake)
target_link_libraries(NOLQMZ48 PRIVATE NOLQResources)

# The standalone application carries the product's own name.
set_target_properties(NOLQMZ48_Standalone PROPERTIES OUTPUT_NAME "NOLQ Sorvalin")

file(GLOB_RECURSE NOLQ_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/source/core/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/source/core/*.h"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/engine/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/source/engine/*.h"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/ui/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/source/ui/*.h")
target_sources(NOLQMZ48 PRIVATE ${NOLQ_SOURCES})

# JUCE's standalone window, shown only where a display exists.
target_sources(NOLQMZ48_Standalone PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/StandaloneApp.cpp")
target_include_directories(NOLQMZ48 PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")

target_compile_definitions(NOLQMZ48
    PUBLIC
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

target_link_libraries(NOLQMZ48
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        PkgConfig::OPUS
        PkgConfig::SPEEXDSP
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

if(TARGET PkgConfig::JUCE_SYSTEM_CODECS)
    target_link_libraries(NOLQMZ48 PUBLIC PkgConfig::JUCE_SYSTEM_CODECS)
endif()

# Link-time optimisation through CMake's IPO links much faster than JUCE's own LTO flags.
include(CheckIPOSupported)
check_ipo_supported(RESULT NOLQ_IPO_SUPPORTED OUTPUT NOLQ_IPO_MESSAGE)
if(NOLQ_IPO_SUPPORTED)
    set_target_properties(NOLQMZ48 NOLQMZ48_VST3 NOLQMZ48_Standalone
        PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
endif()

# Our own code is held to warnings as errors; JUCE's sources are not.
set_source_files_properties(${NOLQ_SOURCES} PROPERTIES COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU,Clang>:-Werror>")

# Tests and benchmarks link the compiled shared code, with its includes and
# definitions, instead of compiling JUCE's modules a second time.
function(nolq_use_shared_code target)
    target_link_libraries(${target} PRIVATE NOLQMZ48)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:NOLQMZ48,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:NOLQMZ48,COMPILE_DEFINITIONS>)
    target_compile_features(${target} PRIVATE cxx_std_17)
    if(NOLQ_IPO_SUPPORTED)
        set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    endif()
endfunction()
