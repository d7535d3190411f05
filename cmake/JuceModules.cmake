# JUCE's modules are compiled once, into one static library that the plug-in, the tests, the
# benchmarks and the tools all link. Debian removed JUCE's bundled FLAC and Ogg code, so the
# system codecs are linked here, where the basic audio formats are registered.

if(WIN32)
    # The Windows cross-build links static image libraries (scripts/windows/build-image-libs.sh)
    # and MinGW's static zlib, so the module needs no DLL beyond the system's. It registers no
    # FLAC or Ogg reader: the container holds its own encoding.
    set(ZLIB_USE_STATIC_LIBS ON)
    find_package(ZLIB REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    set(ZP_CODEC_LIBS)
    set(ZP_IMAGE_LIBS PNG::PNG JPEG::JPEG ZLIB::ZLIB)
    set(ZP_USE_CODECS 0)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ZP_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
    # Debian's JUCE uses the system image libraries; they must follow the module library on the link line.
    pkg_check_modules(ZP_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
    set(ZP_CODEC_LIBS PkgConfig::ZP_CODECS)
    set(ZP_IMAGE_LIBS PkgConfig::ZP_IMAGE_LIBS)
    set(ZP_USE_CODECS 1)
endif()

add_library(zp_juce STATIC)

target_link_libraries(zp_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_basics
        juce::juce_gui_extra
        juce::juce_gui_basics
        juce::juce_graphics
        juce::juce_data_structures
        juce::juce_events
        juce::juce_core
    PUBLIC
        juce::juce_recommended_config_flags
        ${ZP_CODEC_LIBS}
        ${ZP_IMAGE_LIBS})

target_compile_definitions(zp_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=${ZP_USE_CODECS}
        JUCE_USE_OGGVORBIS=${ZP_USE_CODECS}
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_MODAL_LOOPS_PERMITTED=0
    INTERFACE
        $<TARGET_PROPERTY:zp_juce,COMPILE_DEFINITIONS>)

target_include_directories(zp_juce
    INTERFACE
        $<TARGET_PROPERTY:zp_juce,INCLUDE_DIRECTORIES>)

set_target_properties(zp_juce PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
