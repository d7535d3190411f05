#!/usr/bin/env bash
# zp-render's speed against FluidSynth on the same song and the same preset of the same sound font:
# imports the preset from FluidR3 (fluid-soundfont-gm, installed when missing), renders the demo
# piece through it with zp-render and through `fluidsynth -F` (reverb and chorus off, one core),
# and prints audio seconds per CPU second of each and their ratio.
#
#   bench/import_vs_fluidsynth.sh [build folder with release tools] [preset] [repeats]
#
# Defaults: build/bench, preset 0:0 (the grand piano), 3 repeats (the best of each is kept, as the
# machine is shared). Configure the build as the README's benchmark section says.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${1:-build/bench}"
preset="${2:-0:0}"
repeats="${3:-3}"

scripts/bootstrap.sh fluid-soundfont-gm >/dev/null
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
song=tools/demo/DemoPiece.mid
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$build/tools/zp-bin" import "$font" "$work/gm.bin" --preset="$preset" --quiet --report="$work/report.txt" >/dev/null 2>&1
echo "imported preset $preset of $(basename "$font"): $(grep -c '^- ' "$work/report.txt" || true) report lines"

cpu_seconds() {   # user + system CPU seconds of one command
    local TIMEFORMAT='%3U %3S'
    { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}

audio_seconds() {
    python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print(w.getnframes() / w.getframerate())' "$1" 2>/dev/null \
        || python3 -c 'import sys, struct
d = open(sys.argv[1], "rb").read()
i = d.find(b"fmt "); ch, rate = struct.unpack("<HI", d[i+10:i+16]); bits = struct.unpack("<H", d[i+22:i+24])[0]
j = d.find(b"data"); n = struct.unpack("<I", d[j+4:j+8])[0]
print(n / (ch * bits // 8) / rate)' "$1"
}

best_zp=999999 best_fs=999999
for _ in $(seq "$repeats"); do
    t=$(cpu_seconds "$build/tools/zp-render" "$work/gm.bin" "$song" "$work/zp.wav" --rate=44100 --bits=16 --tail=2 --quiet)
    best_zp=$(awk -v a="$t" -v b="$best_zp" 'BEGIN { print (a < b ? a : b) }')
    # Dynamic sample loading: FluidSynth reads only the samples of the presets the song uses, as the
    # container holds only the imported preset.
    t=$(cpu_seconds fluidsynth -n -i -q -R 0 -C 0 -r 44100 -o synth.cpu-cores=1 -o synth.dynamic-sample-loading=1 -o audio.file.format=s16 \
        -F "$work/fs.wav" "$font" "$song")
    best_fs=$(awk -v a="$t" -v b="$best_fs" 'BEGIN { print (a < b ? a : b) }')
done

zp_audio=$(audio_seconds "$work/zp.wav")
fs_audio=$(audio_seconds "$work/fs.wav")
awk -v za="$zp_audio" -v zc="$best_zp" -v fa="$fs_audio" -v fc="$best_fs" 'BEGIN {
    zs = za / zc; fs = fa / fc
    printf "zp-render:  %.1f s of audio in %.3f CPU s: %.0f audio seconds per CPU second\n", za, zc, zs
    printf "fluidsynth: %.1f s of audio in %.3f CPU s: %.0f audio seconds per CPU second\n", fa, fc, fs
    printf "ratio: zp-render plays %.2f times as fast as fluidsynth (goal: 3)\n", zs / fs
}'
