# Tests that look at the built deliverables from outside, as a user's host and desktop do:
# a small VST3 host that loads the bundle, and a driver that starts the standalone application.

set(NOLQ_VST3_BUNDLE "${CMAKE_BINARY_DIR}/NOLQMZ48_artefacts/$<CONFIG>/VST3/NOLQMZ48.vst3")
if(WIN32)
    # JUCE hosts on Windows load the module inside the bundle, not the bundle folder.
    string(APPEND NOLQ_VST3_BUNDLE "/Contents/x86_64-win/NOLQMZ48.vst3")
endif()
set(NOLQ_STANDALONE_APP "${CMAKE_BINARY_DIR}/NOLQMZ48_artefacts/$<CONFIG>/Standalone/NOLQ Sorvalin")

# The host compiles its own copy of JUCE with VST3 hosting switched on; it shares nothing with
# the plug-in but the bundle it loads, as any other host would.
juce_add_console_app(NOLQHostTests PRODUCT_NAME "NOLQHostTests")
target_sources(NOLQHostTests PRIVATE
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/HostTestMain.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/LenientXErrors.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/VST3HostTest.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/VST3StateTest.cpp")
target_include_directories(NOLQHostTests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_compile_definitions(NOLQHostTests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    NOLQ_VST3_BUNDLE="${NOLQ_VST3_BUNDLE}")
target_link_libraries(NOLQHostTests PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_dsp
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags
    GTest::gtest)
if(NOT WIN32)
    find_package(X11 REQUIRED)
    target_link_libraries(NOLQHostTests PRIVATE X11::X11)
endif()
if(TARGET PkgConfig::JUCE_SYSTEM_CODECS)
    target_link_libraries(NOLQHostTests PRIVATE PkgConfig::JUCE_SYSTEM_CODECS)
endif()
add_dependencies(NOLQHostTests NOLQMZ48_VST3)

gtest_discover_tests(NOLQHostTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "Host.")

# The standalone driver needs no JUCE: it starts the application and talks to it through X,
# so it runs on Linux only.
if(NOT WIN32)
    add_executable(NOLQStandaloneTests "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/StandaloneAppTest.cpp")
    target_compile_features(NOLQStandaloneTests PRIVATE cxx_std_17)
    target_compile_definitions(NOLQStandaloneTests PRIVATE NOLQ_STANDALONE_APP="${NOLQ_STANDALONE_APP}")
    target_link_libraries(NOLQStandaloneTests PRIVATE
        juce::juce_recommended_warning_flags X11::X11 GTest::gtest GTest::gtest_main)
    add_dependencies(NOLQStandaloneTests NOLQMZ48_Standalone)
    gtest_discover_tests(NOLQStandaloneTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "Host.")
endif()

# Our own test sources are held to warnings as errors, like the product's; JUCE's are not.
file(GLOB NOLQ_HOST_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/*.cpp")
set_source_files_properties(${NOLQ_HOST_TEST_SOURCES} PROPERTIES COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU,Clang>:-Werror>")
