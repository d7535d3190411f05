#!/usr/bin/env bash
# pluginval at strictness 10, editor tests included on a virtual display, over the VST2, VST3 and
# LV2 modules of the test build, each installed with the fixture container beside it.
#   scripts/ci.d/30-pluginval.sh <test build folder>
# pluginval is not in Debian: it is used from ../shared/tools/pluginval beside the repository
# when it is there (or from ZP_PLUGINVAL), and the step says so and skips when it is not (a fresh
# clone has none).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath "${1:?test build folder}")"
pluginval="${ZP_PLUGINVAL:-$root/../shared/tools/pluginval}"

if [ ! -x "$pluginval" ]; then
    echo "30-pluginval: skipped: no pluginval at $pluginval (see ../shared/tools/README.md)"
    exit 0
fi

artefacts="$build/src/Zantor_Perkal_artefacts/Debug"
container="$build/tests/vst2_fixture/Zantor_Perkal.bin"
for f in "$artefacts/VST/libZantor_Perkal.so" "$artefacts/VST3/Zantor_Perkal.vst3" "$artefacts/LV2/Zantor_Perkal.lv2" "$container"; do
    [ -e "$f" ] || { echo "30-pluginval: $f is missing: build the test build first" >&2; exit 1; }
done
uri="$(sed -n 's/^<\(https:[^>]*\)>$/\1/p' "$artefacts/LV2/Zantor_Perkal.lv2/manifest.ttl" | head -n 1)"
[ -n "$uri" ] || { echo "30-pluginval: no plug-in URI in the LV2 manifest" >&2; exit 1; }

# Installed as a user installs them, in a folder of the step's own. pluginval finds LV2 bundles in
# the standard folders only (LV2_PATH is not read), so the step gives it a home of its own with
# the bundle in ~/.lv2; that also keeps a copy installed in the user's own home (same URI) out.
out="$build/pluginval"
rm -rf "$out"
mkdir -p "$out/home/.lv2" "$out/vst" "$out/vst3"
cp "$artefacts/VST/libZantor_Perkal.so" "$container" "$out/vst/"
cp -r "$artefacts/VST3/Zantor_Perkal.vst3" "$out/vst3/"
cp "$container" "$out/vst3/Zantor_Perkal.vst3/Contents/x86_64-linux/"
cp -r "$artefacts/LV2/Zantor_Perkal.lv2" "$out/home/.lv2/"
cp "$container" "$out/home/.lv2/Zantor_Perkal.lv2/"

validate() {
    local name="$1" target="$2" log="$out/$1.log" start status
    start=$(date +%s)
    set +e
    HOME="$out/home" "$root/scripts/xvfb-session.sh" \
        "$pluginval" --strictness-level 10 --validate "$target" > "$log" 2>&1
    status=$?
    set -e
    if [ $status -ne 0 ] || [ "$(tail -n 1 "$log")" != "SUCCESS" ]; then
        echo "30-pluginval: $name FAILED (exit $status, $(( $(date +%s) - start )) s); the end of $log:" >&2
        tail -n 40 "$log" >&2
        return 1
    fi
    echo "30-pluginval: $name passed, strictness 10 with the editor ($(( $(date +%s) - start )) s)"
}

failed=0
validate VST2 "$out/vst/libZantor_Perkal.so" || failed=1
validate VST3 "$out/vst3/Zantor_Perkal.vst3" || failed=1
validate LV2 "$uri" || failed=1
exit $failed
