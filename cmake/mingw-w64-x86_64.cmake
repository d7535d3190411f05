# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (POSIX threads flavour: JUCE uses
# std::thread and std::mutex, which the win32 flavour lacks).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZP_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZP_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZP_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZP_MINGW_TRIPLE}-windres)

# Libraries and headers come only from the MinGW tree and from the static image libraries built
# by scripts/windows/build-image-libs.sh (ZP_WINDOWS_DEPS); programs (juceaide, pkg-config) and
# JUCE's CMake package come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZP_MINGW_TRIPLE})
if(DEFINED ZP_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH "${ZP_WINDOWS_DEPS}")
elseif(DEFINED ENV{ZP_WINDOWS_DEPS})
    list(APPEND CMAKE_FIND_ROOT_PATH "$ENV{ZP_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The module must load on a Windows machine without MinGW's runtime DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian installs JUCE's CMake package under the build machine's multiarch folder, which a
# Windows target does not search; its juceaide (a build-machine program) runs during the build.
if(NOT JUCE_DIR)
    file(GLOB _zp_juce_configs /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake)
    if(_zp_juce_configs)
        list(GET _zp_juce_configs 0 _zp_juce_config)
        get_filename_component(_zp_juce_dir "${_zp_juce_config}" DIRECTORY)
        set(JUCE_DIR "${_zp_juce_dir}" CACHE PATH "JUCE's CMake package (build machine)" FORCE)
    endif()
endif()

# fst-dev installs the VST2 interface headers into /usr/include, beside the build machine's C
# library headers, which must not reach the cross compiler: the build sees them through a folder
# of their own.
set(ZP_VST2_SDK_PATH "${CMAKE_BINARY_DIR}/vst2-sdk")
if(NOT EXISTS "${ZP_VST2_SDK_PATH}/pluginterfaces")
    file(MAKE_DIRECTORY "${ZP_VST2_SDK_PATH}")
    file(CREATE_LINK /usr/include/pluginterfaces "${ZP_VST2_SDK_PATH}/pluginterfaces" SYMBOLIC)
endif()
