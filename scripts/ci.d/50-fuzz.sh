#!/usr/bin/env bash
# libFuzzer over the container reader, the instrument configuration parser, the editor's layout
# parser, the state chunk, the plug-in's XML gate against the tools' error locator and the
# importer's SoundFont 2 and SFZ readers: a clang build with address and undefined-behaviour
# sanitizers everywhere (20-sanitizers.sh's, or one in a folder of its own), seeds written by the
# container writer and the demo generator, then a short bounded run of each target (as many at
# once as there are jobs). A crash, a sanitizer report, a timeout or running out of memory fails
# the step and leaves the input in <build folder>/artifacts.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
jobs="${ZP_JOBS:-$(nproc)}"
seconds="${ZP_FUZZ_SECONDS:-60}"
# 20-sanitizers.sh leaves a fuzzing build of the whole project in build/asan (its address and
# undefined-behaviour run); the targets are built there when it is present, and in a folder of
# their own otherwise (ZP_FUZZ_BUILD_DIR chooses the folder either way).
shared=build/asan
if [ -z "${ZP_FUZZ_BUILD_DIR:-}" ] && grep -qx 'ZP_BUILD_FUZZ:BOOL=ON' "$shared/CMakeCache.txt" 2>/dev/null; then
    dir="$shared"
else
    dir="${ZP_FUZZ_BUILD_DIR:-build/fuzz}"
fi

start=$(date +%s)
if grep -qx 'ZP_BUILD_FUZZ:BOOL=ON' "$dir/CMakeCache.txt" 2>/dev/null; then
    echo "fuzz: building in $dir"
else
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZP_BUILD_FUZZ=ON -DZP_BUILD_TESTS=OFF -DZP_BUILD_TOOLS=OFF -DZP_BUILD_PLUGIN=OFF -DZP_UNITY_BUILD="${ZP_UNITY_BUILD:-OFF}" > /dev/null
fi
cmake --build "$dir" -j "$jobs" --target fuzz_container fuzz_instrument_config fuzz_ui_config fuzz_state_chunk fuzz_xml_policies \
    fuzz_sf2 fuzz_sfz fuzz_seeds

corpus="$dir/corpus"
artifacts="$dir/artifacts"
rm -rf "$corpus"
mkdir -p "$artifacts"
"$dir/fuzz/fuzz_seeds" "$corpus"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Each target is a single process: as many run side by side as there are jobs, each for its full
# time, each into a log of its own that is printed when all are done.
logs="$dir/fuzz-logs"
rm -rf "$logs"
mkdir -p "$logs"
targets=()
pids=()

run() {
    local target="$1"; shift
    # New inputs go to a scratch folder; the seeds stay as written.
    mkdir -p "$corpus/$target.new"
    "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/$target-" -print_final_stats=1 "$@" \
        "$corpus/$target.new" "$corpus/$target" > "$logs/$target.log" 2>&1 &
    targets+=("$target")
    pids+=($!)
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
}

run container -max_len=8192
run instrument_config -max_len=16384 -dict=fuzz/instrument_config.dict
run ui_config -max_len=16384 -dict=fuzz/ui_config.dict
run state_chunk -max_len=16384
run xml_policies -max_len=16384 -dict=fuzz/xml.dict
run sf2 -max_len=16384
run sfz -max_len=8192 -dict=fuzz/sfz.dict

failed=()
for i in "${!targets[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    echo "-- fuzz_${targets[$i]} (exit $status)"
    cat "$logs/${targets[$i]}.log"
    [ $status -eq 0 ] || failed+=("${targets[$i]}")
done
echo "fuzz: $(( $(date +%s) - start )) s"
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: FAILED: ${failed[*]} (inputs in $artifacts)" >&2
    exit 1
fi
