# Batch compilation of the project's own sources (CMAKE_UNITY_BUILD, per target), for builds that
# start from nothing, such as CI's: most of a source file's compile time goes on JUCE's headers,
# which a batch parses once. Off by default, because a batch is recompiled whenever one of its
# files changes, which slows the edit-and-rebuild cycle. JUCE's own module files are never
# batched, and neither are the targets that consist of them.
option(ZP_UNITY_BUILD "Compile the project's own sources in batches (faster cold builds, slower rebuilds)" OFF)
set(ZP_UNITY_BUILD_BATCH_SIZE 16 CACHE STRING "Sources per batch when ZP_UNITY_BUILD is on")

# Sources that cannot share a batch with others (names at file scope that clash), as paths
# relative to the repository root.
set(ZP_UNITY_BUILD_EXCLUDED
    tests/windows/WineHostMain.cpp
    tests/engine/XFadeSamplerVoiceTest.cpp
    tests/tools/RenderTest.cpp
    src/editor/PluginEditor.cpp
    tests/editor/UiConfigParserTest.cpp
    tests/processor/PlayingTest.cpp
    tests/processor/ProcessBlockAllocationTest.cpp
    tests/engine/StoredDepthTest.cpp
    tests/engine/XFadeSamplerSoundTest.cpp
    tests/processor/StreamingSwitchTest.cpp
    tests/processor/LoopTest.cpp
    tests/engine/ModEnvelopeTest.cpp
    tests/engine/SegmentEnvelopeTest.cpp
    tests/engine/VoiceModulationTest.cpp
)

function(zp_enable_unity_build)
    if(NOT ZP_UNITY_BUILD)
        return()
    endif()
    get_target_property(juce_include_dirs juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
    set(juce_sources)
    foreach(dir IN LISTS juce_include_dirs)
        file(GLOB found "${dir}/*/*.cpp" "${dir}/*/*.mm" "${dir}/*/*.c")
        list(APPEND juce_sources ${found})
    endforeach()
    set(excluded)
    foreach(path IN LISTS ZP_UNITY_BUILD_EXCLUDED)
        list(APPEND excluded "${PROJECT_SOURCE_DIR}/${path}")
    endforeach()

    # Every directory the project added, below the top one (whose own targets are JUCE's).
    set(pending "${PROJECT_SOURCE_DIR}")
    set(targets)
    while(pending)
        list(POP_FRONT pending dir)
        get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
        list(APPEND pending ${subdirs})
        if(NOT dir STREQUAL PROJECT_SOURCE_DIR)
            get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
            list(APPEND targets ${found})
        endif()
    endwhile()

    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        # JUCE's module copies and the plug-in format wrappers hold only JUCE's files.
        if(target MATCHES "^zp_juce" OR target MATCHES "^Zantor_Perkal_" OR target STREQUAL "juce_lv2_helper")
            continue()
        endif()
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${ZP_UNITY_BUILD_BATCH_SIZE})
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            # A test fixture in an anonymous namespace is in an included file now, not the main one.
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
        if(juce_sources)
            set_source_files_properties(${juce_sources} TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
        if(excluded)
            set_source_files_properties(${excluded} TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
