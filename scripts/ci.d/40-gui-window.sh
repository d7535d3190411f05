#!/usr/bin/env bash
# The editor opens in a real window on a virtual display, and a picture of it taken from the X
# server is saved and is not blank (the viewer checks that it holds more than one colour; the
# file is checked here): the viewer's own small container, with and without the About box, and
# the generated demo instrument when the build made it.
#   scripts/ci.d/40-gui-window.sh <test build folder>
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath "${1:?test build folder}")"
tool="$build/tests/zp_editor_shot"
out="$build/gui-window"
mkdir -p "$out"
rm -f "$out"/*.png

for mode in plain about; do
    extra=()
    [ "$mode" = about ] && extra=(--about)
    "$root/scripts/xvfb-session.sh" "$tool" --demo --out "$out/editor-$mode.png" "${extra[@]}"
    [ -s "$out/editor-$mode.png" ] || { echo "40-gui-window: no picture for $mode" >&2; exit 1; }
done

demo="$build/demo/Zantor_Perkal.bin"
if [ -f "$demo" ]; then
    "$root/scripts/xvfb-session.sh" "$tool" --container "$demo" --out "$out/demo-instrument.png"
    [ -s "$out/demo-instrument.png" ] || { echo "40-gui-window: no picture of the demo instrument" >&2; exit 1; }
fi

echo "40-gui-window: pictures in $out"
