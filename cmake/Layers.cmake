# The source tree is layered, bottom to top:
#
#   samplebin, config   the container, and the instrument configuration (each knows neither the
#                       other nor anything above, except that the configuration reads the
#                       container's loop-mode numbers)
#   engine              the sound engine and the streaming runtime
#   processor           the plug-in's processor: parameters, loading, programs, state
#   editor              the plug-in's editor
#
# A layer's code sees an include root that holds only its own folder and the folders of the
# layers below it, so that an include of a layer above does not compile. The roots are folders
# of symbolic links made in the build tree; the plain src/ folder is on no include path. A file's
# own folder is searched first for a quoted include, so the files of a layer include each other by
# bare name, as they always have.

set(ZP_LAYER_ROOTS_DIR ${CMAKE_BINARY_DIR}/layers)

# zp_layer_include_root(<layer> FOLDERS <src folder>... [FILES <src folder>/<header>...])
#
# Makes ${ZP_LAYER_ROOTS_DIR}/<layer> with a link to each named folder of src/ and, for each
# named single header, a real folder holding a link to that header alone. The folder is made
# afresh at every configure, so a link taken out of the list disappears.
function(zp_layer_include_root layer)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;FILES")
    set(root ${ZP_LAYER_ROOTS_DIR}/${layer})
    # Removes the links, never what they point to.
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})

    foreach(folder IN LISTS arg_FOLDERS)
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()

    foreach(header IN LISTS arg_FILES)
        get_filename_component(folder ${header} DIRECTORY)

        # A link made inside a linked folder would replace the source file with a link to itself.
        if(folder IN_LIST arg_FOLDERS OR IS_SYMLINK ${root}/${folder})
            message(FATAL_ERROR "Layer ${layer}: ${header} is named alone, but its folder ${folder} is in the root whole")
        endif()

        file(MAKE_DIRECTORY ${root}/${folder})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${header} ${root}/${header} SYMBOLIC)
    endforeach()
endfunction()

# The include root of a layer, for targets outside src/ (tests, tools, benchmarks, fuzzers):
# they see what the layer they link sees, and no more.
function(zp_layer_root_of layer out)
    set(${out} ${ZP_LAYER_ROOTS_DIR}/${layer} PARENT_SCOPE)
endfunction()

# zp_layer_library(<layer> SOURCES <file>... LINKS <library>...)
#
# The static library zp_<layer> from an explicit source list (paths relative to the calling
# folder), compiled against the layer's include root, which it hands on to whoever links it.
function(zp_layer_library layer)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
    add_library(zp_${layer} STATIC ${arg_SOURCES})
    target_include_directories(zp_${layer} PUBLIC ${ZP_LAYER_ROOTS_DIR}/${layer})
    target_link_libraries(zp_${layer} PUBLIC ${arg_LINKS} zp_juce)
    target_compile_options(zp_${layer} PRIVATE -Wall -Wextra -Wno-unused-parameter)

    if(ZP_LTO)
        target_link_libraries(zp_${layer} PRIVATE juce::juce_recommended_lto_flags)
    endif()

    if(ZP_CHECK_LAYER_HEADERS)
        zp_check_layer_headers(${layer})
    endif()

    zp_forbid_relative_includes(${arg_SOURCES})
endfunction()

# A quoted include is looked for in the including file's own folder before any include root, so
# "../processor/X.h" would reach past the root: the layers' sources and headers name no such path
# (checked when CMake runs).
function(zp_forbid_relative_includes)
    file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/*.h)

    foreach(file IN LISTS ARGN headers)
        get_filename_component(path ${file} ABSOLUTE)
        file(STRINGS ${path} hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")

        if(hits)
            message(FATAL_ERROR "${path}: an include by a path that leaves its folder (${hits}); include from the layer's root instead")
        endif()
    endforeach()
endfunction()

# Each header of the layer's folder compiled on its own against the layer's include root: a
# header that no file of its own layer includes still may not include a layer above.
function(zp_check_layer_headers layer)
    # Finding the headers (not a source list: nothing is built from them but this check).
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/header_check)
    set(units)

    foreach(header IN LISTS headers)
        get_filename_component(name ${header} NAME_WE)
        set(unit ${dir}/${name}.cpp)
        set(text "#include \"${layer}/${name}.h\"\n")

        if(EXISTS ${unit})
            file(READ ${unit} old)
        endif()

        if(NOT old STREQUAL text)
            file(WRITE ${unit} "${text}")
        endif()

        unset(old)
        list(APPEND units ${unit})
    endforeach()

    add_library(zp_${layer}_headers OBJECT ${units})
    target_include_directories(zp_${layer}_headers PRIVATE ${ZP_LAYER_ROOTS_DIR}/${layer})
    target_link_libraries(zp_${layer}_headers PRIVATE zp_juce)
endfunction()
