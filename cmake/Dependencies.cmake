# JUCE may be found only once per configure.
if(NOT TARGET juce::juce_core)
    find_package(JUCE CONFIG REQUIRED)
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
# The Opus round trip's resamplers, the ones the Opus reference tools use, from our own build
# with the full filter table where the set-up made one (scripts/linux-deps.sh).
if(NOLQ_DEPS)
    set(ENV{PKG_CONFIG_PATH} "${NOLQ_DEPS}/lib/pkgconfig:$ENV{PKG_CONFIG_PATH}")
endif()
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)

# Debian's JUCE uses the system FLAC and Vorbis instead of its bundled copies.
if(UNIX AND NOT APPLE)
    pkg_check_modules(JUCE_SYSTEM_CODECS IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
elseif(WIN32)
    # On Windows it goes without FLAC and Vorbis; its image codecs are static MinGW builds.
    pkg_check_modules(JUCE_SYSTEM_CODECS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
    set_property(TARGET PkgConfig::JUCE_SYSTEM_CODECS APPEND PROPERTY
        INTERFACE_COMPILE_DEFINITIONS JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
endif()
