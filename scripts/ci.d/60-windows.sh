#!/usr/bin/env bash
# CI step: the 64-bit Windows VST2 module, cross-built from the same sources and loaded by a
# Windows host program under Wine. Set ZP_SKIP_WINDOWS=1 to leave it out of a local run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

if [ "${ZP_SKIP_WINDOWS:-0}" = 1 ]; then
    echo "60-windows: skipped (ZP_SKIP_WINDOWS=1)"
    exit 0
fi

start=$(date +%s)
"$root/scripts/build-windows.sh"
echo "60-windows: cross-build took $(( $(date +%s) - start )) s"

"$root/scripts/windows/run-wine-test.sh" "${ZP_WINDOWS_BUILD_DIR:-$root/build/windows}"
