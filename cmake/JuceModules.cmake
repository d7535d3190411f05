# JUCE's modules are compiled once, into one static library that the plug-in, the tests, the
# benchmarks and the tools all link. Debian removed JUCE's bundled FLAC and Ogg code, so the
# system codecs are linked here, where the basic audio formats are registered.

find_package(PkgConfig REQUIRED)
pkg_check_modules(ZP_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
# Debian's JUCE uses the system image libraries; they must follow the module library on the link line.
pkg_check_modules(ZP_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)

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
        PkgConfig::ZP_CODECS
        PkgConfig::ZP_IMAGE_LIBS)

target_compile_definitions(zp_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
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
