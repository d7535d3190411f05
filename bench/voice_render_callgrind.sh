#!/bin/sh
# Instructions per voice-sample of every voice_render workload, counted by valgrind's callgrind
# over a fixed number of blocks (repeatable on a busy machine, unlike timings).
#   bench/voice_render_callgrind.sh <build dir with bench_voice_render> [blocks]
set -eu

bin="$1/bench/bench_voice_render"
blocks="${2:-40}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-36s %12s %16s\n' workload instructions "per voice-sample"

for workload in \
    ours/1layer/64voices/64frames ours/4layer/64voices/64frames stock/1layer/64voices/64frames \
    ours/1layer/64voices/512frames ours/4layer/64voices/512frames stock/1layer/64voices/512frames \
    ours/1layer/256voices/64frames ours/4layer/256voices/64frames stock/1layer/256voices/64frames \
    ours/1layer/256voices/512frames ours/4layer/256voices/512frames stock/1layer/256voices/512frames \
    ours/1layer-loop/64voices/64frames ours/1layer-loop/64voices/512frames \
    ours/1layer-16bit/64voices/64frames ours/4layer-16bit/64voices/64frames \
    ours/1layer-16bit/64voices/512frames ours/4layer-16bit/64voices/512frames \
    ours/4layer-layerenv/64voices/64frames ours/4layer-layerenv/64voices/512frames \
    ours/1layer-filter2p/64voices/64frames ours/1layer-filter2p/64voices/512frames \
    ours/1layer-filter4p/64voices/64frames ours/1layer-filter4p/64voices/512frames
do
    samples=$(valgrind --tool=callgrind --callgrind-out-file="$out/cg" --toggle-collect=renderCountedBlocks \
        "$bin" --workload="$workload" --blocks="$blocks" 2>/dev/null | sed -n 's/^voice-samples //p')
    total=$(callgrind_annotate "$out/cg" 2>/dev/null | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)
    printf '%-36s %12s %16s\n' "$workload" "$total" "$(awk -v t="$total" -v s="$samples" 'BEGIN { printf "%.2f", t / s }')"
done
