#!/usr/bin/env bash
# Builds the 64-bit Windows plug-in (VST2 DLL and VST3 bundle) on this Debian machine with the
# MinGW-w64 cross compiler, from the same sources as the Linux build: installs what is missing,
# cross-builds the static image libraries once, then the modules and the Wine test host. Prints
# where the modules are and the DLLs they import, and fails if any import is not a Windows
# system DLL (the module must load without MinGW's runtime or any other library beside it).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/bootstrap-windows.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR="$root"
# juce_core.cpp expands __DATE__ and __TIME__ (for a compilation date the plug-in never asks for):
# without this the slowest file of the build would never come from the cache.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"

out="${ZP_WINDOWS_BUILD_DIR:-build/windows}"
out="$(mkdir -p "$out" && cd "$out" && pwd)"
jobs="${ZP_JOBS:-$(nproc)}"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

phase_start=$(date +%s)
scripts/windows/build-image-libs.sh "$out/deps" "$toolchain"
deps_seconds=$(( $(date +%s) - phase_start ))

phase_start=$(date +%s)

cmake -S . -B "$out/cmake" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DZP_WINDOWS_DEPS="$out/deps/prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DZP_BUILD_TESTS=OFF -DZP_BUILD_TOOLS=OFF -DZP_BUILD_BENCH=OFF \
    -DZP_UNITY_BUILD="${ZP_UNITY_BUILD:-OFF}" \
    ${ZP_CMAKE_ARGS:-}
cmake --build "$out/cmake" -j "$jobs"
modules_seconds=$(( $(date +%s) - phase_start ))

# The shipped modules without symbols (the static C++ runtime brings its debug information along);
# the ones under cmake/ keep them for debugging.
artefacts="$out/cmake/src/Zantor_Perkal_artefacts/Release"
x86_64-w64-mingw32-strip -o "$out/Zantor_Perkal.dll" "$artefacts/VST/Zantor_Perkal.dll"
rm -rf "$out/Zantor_Perkal.vst3"
cp -R "$artefacts/VST3/Zantor_Perkal.vst3" "$out/"
x86_64-w64-mingw32-strip "$out/Zantor_Perkal.vst3/Contents/x86_64-win/Zantor_Perkal.vst3"
cp -f "$out/cmake/tests/windows/zp_wine_host.exe" "$out/"

# What a clean Windows machine has: the system's own DLLs, msvcrt included.
system_dlls=(
    advapi32 comctl32 comdlg32 crypt32 d2d1 dwrite dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32
    opengl32 rpcrt4 shell32 shlwapi user32 uxtheme version winmm wininet ws2_32 wsock32
)
system_list=" ${system_dlls[*]} "

check_imports() {
    local module="$1" dll bad=0
    echo "  imports of $(basename "$module"):"
    for dll in $(x86_64-w64-mingw32-objdump -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
        if [[ "$system_list" == *" $(basename "${dll,,}" .dll) "* ]]; then
            echo "    $dll"
        else
            echo "    $dll   <- not a Windows system DLL"
            bad=1
        fi
    done
    return $bad
}

echo
echo "Windows build: image libraries ${deps_seconds} s, modules and host ${modules_seconds} s"
echo "Windows artefacts:"
echo "  VST2  $out/Zantor_Perkal.dll"
echo "  VST3  $out/Zantor_Perkal.vst3"
echo "  Wine test host  $out/zp_wine_host.exe"
status=0
check_imports "$out/Zantor_Perkal.dll" || status=1
check_imports "$out/Zantor_Perkal.vst3/Contents/x86_64-win/Zantor_Perkal.vst3" || status=1
if [ $status -ne 0 ]; then
    echo "build-windows: a module imports a DLL that Windows does not ship" >&2
fi
exit $status
