#!/usr/bin/env bash
# Command 1 of the README: installs what is missing, builds the plug-ins in all four formats and
# the tools (release), and prints where every artefact is.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/bootstrap.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR="$root"

build="${ZP_BUILD_DIR:-build/release}"
jobs="${ZP_JOBS:-$(nproc)}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZP_BUILD_TESTS=OFF -DZP_BUILD_TOOLS=ON ${ZP_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"

artefacts="$build/src/Zantor_Perkal_artefacts/Release"
echo
echo "Artefacts:"
echo "  VST2        $root/$artefacts/VST/libZantor_Perkal.so"
echo "  VST3        $root/$artefacts/VST3/Zantor_Perkal.vst3"
echo "  LV2         $root/$artefacts/LV2/Zantor_Perkal.lv2"
echo "  Standalone  $root/$artefacts/Standalone/Zantor_Perkal"
