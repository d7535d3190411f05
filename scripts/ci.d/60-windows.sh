#!/usr/bin/env bash
# CI step: the 64-bit Windows VST2 module, cross-built from the same sources and loaded by a
# Windows host program under Wine: once with no container beside it (it must come up, answer as
# the instrument and stay silent), and once beside a fixture container made by the native test
# build given as $1 (programs, pitch of notes, state chunk into a second instance).
# Set ZP_SKIP_WINDOWS=1 to leave the step out of a local run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
native_build="$(cd "${1:-$root/build/test}" && pwd)"
out="${ZP_WINDOWS_BUILD_DIR:-$root/build/windows}"

if [ "${ZP_SKIP_WINDOWS:-0}" = 1 ]; then
    echo "60-windows: skipped (ZP_SKIP_WINDOWS=1)"
    exit 0
fi

start=$(date +%s)
"$root/scripts/build-windows.sh"
echo "60-windows: cross-build took $(( $(date +%s) - start )) s"

"$root/scripts/windows/run-wine-test.sh" "$out"

# The fixture is made (and read back) on the build machine.
cmake --build "$native_build" --target zp_make_wine_fixture > /dev/null
rm -rf "$out/fixture"
"$native_build/tests/zp_make_wine_fixture" "$out/fixture" > /dev/null
"$root/scripts/windows/run-wine-test.sh" "$out" "$out/fixture"
