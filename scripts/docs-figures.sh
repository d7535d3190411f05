#!/usr/bin/env bash
# Redraws the documentation's pictures (docs/images/*.svg) from the code they describe: the layer
# weights from the engine's velocity rule, the container layout from the container writer.
# Usage: scripts/docs-figures.sh [build folder, default build/test]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/test}"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZP_BUILD_TOOLS=ON
fi

cmake --build "$build" --target zp-doc-figures
"$build/tools/zp-doc-figures" "$root/docs/images"
