#!/usr/bin/env bash
# Runs the Windows VST2 and VST3 modules in the Windows test host under Wine, on a private
# display, with the modules copied into a folder of their own as a host's plug-in folder holds them.
#
# Usage: run-wine-test.sh [WINDOWS_BUILD_DIR [FIXTURE_DIR]]
#   WINDOWS_BUILD_DIR  default build/windows, as scripts/build-windows.sh leaves it; the Wine prefix
#                      lives in WINDOWS_BUILD_DIR/wineprefix and is made on the first run.
#   FIXTURE_DIR        a fixture container Zantor_Perkal.bin and its description fixture.txt (see
#                      tests/windows/FixtureChecks.h), put beside the module; without it the module
#                      runs with no container.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="${1:-${ZP_WINDOWS_BUILD_DIR:-$root/build/windows}}"
out="$(cd "$out" && pwd)"
fixture="${2:-}"

for f in Zantor_Perkal.dll zp_wine_host.exe; do
    [ -f "$out/$f" ] || { echo "run-wine-test: $out/$f missing; run scripts/build-windows.sh" >&2; exit 1; }
done

plugins="$out/wine-test"
rm -rf "$plugins"
mkdir -p "$plugins"
cp "$out/Zantor_Perkal.dll" "$out/zp_wine_host.exe" "$plugins/"
cp -R "$out/Zantor_Perkal.vst3" "$plugins/"
host_args=()
if [ -n "$fixture" ]; then
    for f in Zantor_Perkal.bin fixture.txt; do
        [ -f "$fixture/$f" ] || { echo "run-wine-test: $fixture/$f missing" >&2; exit 1; }
        cp "$fixture/$f" "$plugins/"
    done
    host_args=(--fixture fixture.txt)
fi
export ZP_WINE_HOST_ARGS="${host_args[*]:-}"

# Wine's state stays inside the build folder; no Mono or Gecko installer, no debug chatter.
export WINEPREFIX="$out/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine="$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)"
export ZP_WINE="$wine"
export ZP_WINE_TEST_DIR="$plugins"
export ZP_WINE_TIMEOUT="${ZP_WINE_TIMEOUT:-300}"

# Runs on the private display: makes the prefix on first use, runs the host, and stops this
# prefix's wineserver whatever happened.
inside_display='
    set -u
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "run-wine-test: making the Wine prefix"
        "$ZP_WINE" wineboot --init > "$WINEPREFIX.boot.log" 2>&1 || { cat "$WINEPREFIX.boot.log"; exit 1; }
        # A crash prints its backtrace and ends the host instead of waiting on a dialog.
        "$ZP_WINE" reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f >> "$WINEPREFIX.boot.log" 2>&1
        wineserver -w
    fi
    cd "$ZP_WINE_TEST_DIR"
    run_host() {
        local status=0
        timeout "$ZP_WINE_TIMEOUT" "$ZP_WINE" zp_wine_host.exe "$@" || status=$?
        if [ $status -eq 124 ]; then
            echo "run-wine-test: the host did not finish within $ZP_WINE_TIMEOUT s"
            wineserver -k || true
        fi
        return $status
    }
    vst2="$("$ZP_WINE" winepath -w "$ZP_WINE_TEST_DIR/Zantor_Perkal.dll" 2>/dev/null)"
    vst3="$("$ZP_WINE" winepath -w "$ZP_WINE_TEST_DIR/Zantor_Perkal.vst3/Contents/x86_64-win/Zantor_Perkal.vst3" 2>/dev/null)"
    status=0
    echo "-- VST2 module"
    run_host "$vst2" $ZP_WINE_HOST_ARGS || status=1
    echo "-- VST3 module"
    run_host --vst3 "$vst3" || status=1
    wineserver -w || true
    exit $status
'

start=$(date +%s)
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c "$inside_display" || status=$?
echo "run-wine-test: $(( $(date +%s) - start )) s, exit status $status"
exit $status
