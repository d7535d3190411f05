#!/usr/bin/env bash
# Saves a PNG picture of the plug-in's editor, opened in a real window on a virtual display:
#   scripts/screenshot.sh <container.bin | --demo> <out.png> [--about] [--scale 2]
# The container is used as Zantor_Perkal.bin; --demo writes a small demo container instead.
# --about also presses the About button, so the picture shows the About box over the editor.
# --scale sizes the window to the layout times that (0.5 to 2, default 1), as its corner would;
# above 1.5 the container's double-size (@2x) pictures are drawn.
# Builds the viewer into build/dev when it is not there (or $ZP_BUILD_DIR).
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 <container.bin | --demo> <out.png> [--about] [--scale 2]" >&2
    exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZP_BUILD_DIR:-$root/build/dev}"
tool="$build/tests/zp_editor_shot"

if [ ! -x "$tool" ]; then
    export CCACHE_NOHASHDIR=1 CCACHE_BASEDIR="$root"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build "$build" --target zp_editor_shot -j "${ZP_JOBS:-2}"
fi

source_args=(--demo)
if [ "$1" != "--demo" ]; then
    source_args=(--container "$(realpath "$1")")
fi

out="$(realpath -m "$2")"
shift 2

"$root/scripts/xvfb-session.sh" "$tool" "${source_args[@]}" --out "$out" "$@"
