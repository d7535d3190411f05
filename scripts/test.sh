#!/usr/bin/env bash
# Command 2 of the README: installs what is missing, builds the plug-ins, tools and tests
# (debug, no link-time optimisation) and runs the whole test suite.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/bootstrap.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR="$root"

build="${ZP_TEST_BUILD_DIR:-build/test}"
jobs="${ZP_JOBS:-$(nproc)}"

# The benchmarks are built (not run) so they keep compiling; their figures come from release builds.
# The project's own sources are compiled in batches (faster from nothing, which is how CI starts;
# slower to rebuild after an edit): ZP_UNITY_BUILD=OFF compiles them one by one. The later steps'
# builds follow the same choice.
export ZP_UNITY_BUILD="${ZP_UNITY_BUILD:-ON}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZP_BUILD_TESTS=ON -DZP_BUILD_TOOLS=ON -DZP_BUILD_BENCH=ON \
    -DZP_UNITY_BUILD="$ZP_UNITY_BUILD"
cmake --build "$build" -j "$jobs"

ctest --test-dir "$build" --output-on-failure -j "$jobs"

# Further steps (sanitizer builds, fuzzing, GUI and cross-platform checks): every executable
# scripts/ci.d/NN-name.sh, in order, with the test build's folder as its argument.
for step in scripts/ci.d/*.sh; do
    [ -x "$step" ] || continue
    echo "== $step"
    "$step" "$build"
done
