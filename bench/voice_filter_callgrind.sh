#!/bin/sh
# Instructions per sample of every voice_filter workload, counted by valgrind's callgrind over a
# fixed number of samples (repeatable on a busy machine, unlike timings). Use a Release build.
#   bench/voice_filter_callgrind.sh <build dir with bench_voice_filter> [samples]
set -eu

bin="$1/bench/bench_voice_filter"
samples="${2:-262144}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-14s %12s %12s\n' workload instructions "per sample"

for workload in 2pole-fixed 4pole-fixed 2pole 4pole 2pole-mod 4pole-mod
do
    counted=$(valgrind --tool=callgrind --callgrind-out-file="$out/cg" --toggle-collect=renderCounted \
        "$bin" --workload="$workload" --samples="$samples" 2>/dev/null | sed -n 's/^samples //p')
    total=$(callgrind_annotate "$out/cg" 2>/dev/null | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)
    printf '%-14s %12s %12s\n' "$workload" "$total" "$(awk -v t="$total" -v s="$counted" 'BEGIN { printf "%.2f", t / s }')"
done
