#!/usr/bin/env bash
# The editor opens in a real window on a virtual display, and a picture of it taken from the X
# server is saved and is not blank (the viewer checks that it holds more than one colour; the
# file is checked here): the viewer's own small container, with and without the About box, and
# the generated demo instrument when the build made it; each container also at 200 %, whose
# picture must be twice as wide and high as the one at 100 %.
#   scripts/ci.d/40-gui-window.sh <test build folder>
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath "${1:?test build folder}")"
tool="$build/tests/zp_editor_shot"
out="$build/gui-window"
mkdir -p "$out"
rm -f "$out"/*.png

# Width and height of a PNG file, from its header.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

# The picture at 200 % against the one at 100 % of the same container.
check_double() {
    read -r w1 h1 < <(png_size "$1")
    read -r w2 h2 < <(png_size "$2")
    if [ "$w2" -ne $((2 * w1)) ] || [ "$h2" -ne $((2 * h1)) ]; then
        echo "40-gui-window: $2 is ${w2} x ${h2}, not twice ${w1} x ${h1}" >&2
        exit 1
    fi
}

for mode in plain about; do
    extra=()
    [ "$mode" = about ] && extra=(--about)
    "$root/scripts/xvfb-session.sh" "$tool" --demo --out "$out/editor-$mode.png" "${extra[@]}"
    [ -s "$out/editor-$mode.png" ] || { echo "40-gui-window: no picture for $mode" >&2; exit 1; }
done

"$root/scripts/xvfb-session.sh" "$tool" --demo --scale 2 --out "$out/editor-200.png"
check_double "$out/editor-plain.png" "$out/editor-200.png"

demo="$build/demo/Zantor_Perkal.bin"
if [ -f "$demo" ]; then
    "$root/scripts/xvfb-session.sh" "$tool" --container "$demo" --out "$out/demo-instrument.png"
    [ -s "$out/demo-instrument.png" ] || { echo "40-gui-window: no picture of the demo instrument" >&2; exit 1; }
    "$root/scripts/xvfb-session.sh" "$tool" --container "$demo" --scale 2 --out "$out/demo-instrument-200.png"
    check_double "$out/demo-instrument.png" "$out/demo-instrument-200.png"
fi

echo "40-gui-window: pictures in $out"
