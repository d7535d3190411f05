#!/usr/bin/env bash
# AddressSanitizer + UndefinedBehaviorSanitizer over the whole test suite, and ThreadSanitizer over
# the tests where threads meet (activation and reload while rendering, streaming jobs, the
# editor's timer against host writes, program changes and state restores on host threads, the
# built modules' editors opened while audio runs). Each configuration compiles JUCE's modules once and reuses
# them for all its targets.
# The address and undefined-behaviour build is clang's fuzzing build (coverage instrumentation
# besides the sanitizers), so that 50-fuzz.sh builds its targets in the same folder instead of
# compiling JUCE and the engine a third time.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
jobs="${ZP_JOBS:-$(nproc)}"

configure_and_build() {
    local dir="$1" tools="$2"; shift 2
    local options=()
    while [ "${1:-}" != -- ]; do options+=("$1"); shift; done
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
          -DZP_BUILD_TESTS=ON -DZP_BUILD_TOOLS="$tools" -DZP_UNITY_BUILD="${ZP_UNITY_BUILD:-OFF}" "${options[@]}" > /dev/null
    cmake --build "$dir" -j "$jobs" --target "$@"
}

start=$(date +%s)
# The tools and their suite too: the packer, the renderer and the demo generator run sanitized.
# A folder configured with another compiler (gcc made this build before) is started afresh.
if [ -f build/asan/CMakeCache.txt ] && ! grep -qE '^CMAKE_CXX_COMPILER:[A-Z]+=.*clang\+\+' build/asan/CMakeCache.txt; then
    rm -rf build/asan
fi
CC=clang CXX=clang++ configure_and_build build/asan ON -DZP_BUILD_FUZZ=ON -- zp_tests
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/sanitizers/ubsan.supp"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp"
ctest --test-dir build/asan --output-on-failure -j "$jobs"
echo "asan+ubsan: $(( $(date +%s) - start )) s"
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

start=$(date +%s)
# Only the suites that hold such tests (tests/<suite>/ builds tests_<suite>), found afresh each run
# so that a suite gaining its first one is not left out.
mapfile -t concurrent < <(grep -rlE '^TEST(_P|_F)? *\(.*Concurrent' tests | cut -d/ -f2 | sort -u | sed 's/^/tests_/')
echo "tsan suites: ${concurrent[*]}"
configure_and_build build/tsan OFF -DZP_SANITIZE=thread -- "${concurrent[@]}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/sanitizers/tsan.supp"
# Tests where threads meet carry "Concurrent" in their suite or test name.
for t in build/tsan/tests/tests_*; do
    [ -x "$t" ] || continue
    run=("$t")
    case "$t" in
        *tests_vst2) continue ;;
        # The modules loaded as hosts load them, with the editor on the virtual display.
        *tests_conformance) run=("$root/scripts/xvfb-session.sh" "$t") ;;
    esac
    # Not the LV2 module under TSan: JUCE's LV2 host, which stands in for the host here, races with
    # itself when a state is restored on a host thread (its symbol map, and control ports written
    # while run() reads them: LV2 hosts restore state only while run() is not called) and when its
    # embedded editor closes (an X event handled after the embedding was freed). The plug-in's side
    # is the same processor that the VST2 and VST3 cases run here; ASan and the plain suite still
    # run the LV2 cases.
    filter='*Concurrent*'
    case "$t" in *tests_conformance) filter='*Concurrent*:-*/LV2' ;; esac
    echo "-- $t"
    "${run[@]}" --gtest_brief=1 --gtest_filter="$filter"
done
echo "tsan: $(( $(date +%s) - start )) s"
