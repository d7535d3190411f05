#!/usr/bin/env bash
# CI step: the 64-bit Windows VST2 module, cross-built from the same sources and loaded by a
# Windows host program under Wine: once with no container beside it (it must come up, answer as
# the instrument and stay silent), and once beside a fixture container made by the native test
# build given as $1 (programs, pitch of notes, state chunk into a second instance).
# Runs when ZP_WITH_WINDOWS=1; ZP_SKIP_WINDOWS=1 leaves it out.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
native_build="$(cd "${1:-$root/build/test}" && pwd)"
out="${ZP_WINDOWS_BUILD_DIR:-$root/build/windows}"

# Opt-in until the whole of .ci/run has been timed with it on the 2-core machine.
if [ "${ZP_WITH_WINDOWS:-0}" != 1 ] || [ "${ZP_SKIP_WINDOWS:-0}" = 1 ]; then
    echo "60-windows: skipped (set ZP_WITH_WINDOWS=1 to cross-build and run the Wine test)"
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
