#!/usr/bin/env bash
# Command 1 of the README: installs what is missing, builds the plug-ins in all four formats and
# the tools (release), generates the demo instrument, installs every format with the demo
# container beside its module into ~/.vst, ~/.vst3 and ~/.lv2, renders the demo piece through the
# demo instrument to a WAV file, and prints where everything is.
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

build="$(cd "$build" && pwd)"
artefacts="$build/src/Zantor_Perkal_artefacts/Release"
tools="$build/tools"
demo="$build/demo"
container="$demo/Zantor_Perkal.bin"

echo
echo "== Checking the demo instrument"
"$tools/zp-bin" verify "$container" --no-play

echo
echo "== Installing the plug-ins with the demo instrument beside each module"
vst="$HOME/.vst" vst3="$HOME/.vst3" lv2="$HOME/.lv2"
mkdir -p "$vst" "$vst3" "$lv2"

cp "$artefacts/VST/libZantor_Perkal.so" "$vst/"
cp "$container" "$vst/"

rm -rf "$vst3/Zantor_Perkal.vst3"
cp -r "$artefacts/VST3/Zantor_Perkal.vst3" "$vst3/"
cp "$container" "$vst3/Zantor_Perkal.vst3/Contents/x86_64-linux/"

rm -rf "$lv2/Zantor_Perkal.lv2"
cp -r "$artefacts/LV2/Zantor_Perkal.lv2" "$lv2/"
cp "$container" "$lv2/Zantor_Perkal.lv2/"

# The standalone application looks beside itself too.
cp "$container" "$artefacts/Standalone/"

echo
echo "== Rendering the demo piece"
piece="$root/tools/demo/DemoPiece.mid"
wav="$demo/DemoPiece.wav"
"$tools/zp-render" "$container" "$piece" "$wav" --patch=0 --bits=24 --tail=3

cat <<INFO

Built (release):
  VST2        $artefacts/VST/libZantor_Perkal.so
  VST3        $artefacts/VST3/Zantor_Perkal.vst3
  LV2         $artefacts/LV2/Zantor_Perkal.lv2
  Standalone  $artefacts/Standalone/Zantor_Perkal  (demo container beside it)
  Tools       $tools/zp-bin (pack, list, verify, extract)
              $tools/zp-render (MIDI file to WAV through the instrument)
              $tools/zp-make-demo (the demo instrument, its source folder, the demo piece)

Installed, each with the demo instrument Zantor_Perkal.bin beside its module:
  VST2        $vst/libZantor_Perkal.so
  VST3        $vst3/Zantor_Perkal.vst3  (container in Contents/x86_64-linux/)
  LV2         $lv2/Zantor_Perkal.lv2

Demo:
  instrument  $container
  piece       $piece
  rendered    $wav
INFO
