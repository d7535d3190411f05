#!/usr/bin/env bash
# A real DAW: Ardour 7 from Debian renders a short MIDI file headlessly (ardour7-lua, the
# "None (Dummy)" backend, export of the master bus) through the VST2, VST3 and LV2 modules of the
# test build, each with the fixture container beside it; zp_render_check then checks the pitch of
# every note and exact silence after every release.
#   ZP_WITH_ARDOUR=1 scripts/ci.d/70-ardour.sh <test build folder>
# Opt-in (Ardour is a large install): without ZP_WITH_ARDOUR=1 the step says so and skips.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath "${1:?test build folder}")"

if [ "${ZP_WITH_ARDOUR:-0}" != 1 ]; then
    echo "70-ardour: skipped (set ZP_WITH_ARDOUR=1 to render through Ardour 7)"
    exit 0
fi

start=$(date +%s)
"$root/scripts/bootstrap.sh" ardour
echo "70-ardour: package check took $(( $(date +%s) - start )) s"

artefacts="$build/src/Zantor_Perkal_artefacts/Debug"
container="$build/tests/vst2_fixture/Zantor_Perkal.bin"
check="$build/tests/zp_render_check"
cmake --build "$build" --target zp_render_check zp_vst2_fixture_container Zantor_Perkal_VST Zantor_Perkal_VST3 Zantor_Perkal_LV2 > /dev/null
uri="$(sed -n 's/^<\(https:[^>]*\)>$/\1/p' "$artefacts/LV2/Zantor_Perkal.lv2/manifest.ttl" | head -n 1)"

out="$build/ardour"
rm -rf "$out"
mkdir -p "$out/vst" "$out/vst3" "$out/lv2"
cp "$artefacts/VST/libZantor_Perkal.so" "$container" "$out/vst/"
cp -r "$artefacts/VST3/Zantor_Perkal.vst3" "$out/vst3/"
cp "$container" "$out/vst3/Zantor_Perkal.vst3/Contents/x86_64-linux/"
cp -r "$artefacts/LV2/Zantor_Perkal.lv2" "$out/lv2/"
cp "$container" "$out/lv2/Zantor_Perkal.lv2/"
"$check" write "$out/notes.mid"

# Ardour's own settings in a home of the step's own: the dummy backend shown, plug-ins looked
# for only where the step installed them, the float export without dither.
home="$out/home"
config="$home/.config/ardour7"
mkdir -p "$config/scripts" "$config/export"
cp "$root/scripts/ardour/export/"* "$config/export/"
cat > "$config/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="plugin-path-vst3" value="$out/vst3"/>
    <Option name="plugin-path-lxvst" value="$out/vst"/>
  </Config>
</Ardour>
XML

# Headless, Ardour only reads its plug-in cache; its own scanners fill it (as its GUI would).
# Ardour takes a cache entry as stale when it is older than the module, and the scanners stamp
# their entries in whole seconds: a module copied in the same second as its scan would be
# skipped now and then. The copies are dated back a minute.
find "$out/vst" "$out/vst3" -exec touch -d '-1 minute' {} +
scanners=/usr/lib/ardour7
HOME="$home" LD_LIBRARY_PATH="$scanners" "$scanners/ardour-vst3-scanner" -f "$out/vst3/Zantor_Perkal.vst3" > "$out/scan.log" 2>&1
HOME="$home" LD_LIBRARY_PATH="$scanners" "$scanners/ardour-vst-scanner" -f "$out/vst/libZantor_Perkal.so" >> "$out/scan.log" 2>&1

# The fixture's first program releases in 0.05 s.
release=0.05
failed=0

render() {
    local name="$1" type="$2" plugin="$3" attempt status log
    for attempt in 1 2 3; do
        log="$out/$name.log"
        rm -rf "$out/$name"
        set +e
        HOME="$home" LV2_PATH="$out/lv2" VST3_PATH="$out/vst3" LXVST_PATH="$out/vst" \
        ZP_SESSION="$out/$name" ZP_MIDI="$out/notes.mid" ZP_PLUGIN="$plugin" ZP_TYPE="$type" \
        ZP_SECONDS=3.5 ZP_PLAYER="$config/scripts/zp_midi_file_player.lua" \
            timeout 600 ardour7-lua "$root/scripts/ardour/render.lua" > "$log" 2>&1
        status=$?
        set -e
        if grep -q "^render.lua: exported" "$log"; then
            # Headless Ardour 7.3 now and then aborts while it tears the session down, after the
            # export is complete; such a crash is retried, a wrong result never is.
            [ $status -eq 0 ] || echo "70-ardour: $name: Ardour exited with $status after the export"
            break
        fi
        if grep -q "^render.lua: " "$log" || [ $status -eq 124 ]; then
            break
        fi
        echo "70-ardour: $name: Ardour crashed (exit $status) before the export, try $attempt"
    done

    local wav
    wav="$(find "$out/$name" -maxdepth 1 -name 'render*.wav' 2>/dev/null | head -n 1)"
    if [ -z "$wav" ]; then
        echo "70-ardour: $name FAILED: no export; the end of $log:" >&2
        grep -v "lilv\|manifest.ttl\|Ignored format" "$log" | tail -n 20 >&2
        return 1
    fi
    echo "70-ardour: $name through Ardour:"
    if ! "$check" check "$wav" "$release"; then
        echo "70-ardour: $name FAILED: wrong notes or no silence after the release" >&2
        return 1
    fi
}

render VST2 LXVST Zantor_Perkal || failed=1
render VST3 VST3 Zantor_Perkal || failed=1
render LV2 LV2 "$uri" || failed=1
echo "70-ardour: $(( $(date +%s) - start )) s"
exit $failed
