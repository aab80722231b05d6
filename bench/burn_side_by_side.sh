#!/usr/bin/env bash
# A whole burn of a warm tree as ISO 9660 + Joliet: into an ISO image file beside genisoimage
# writing the same tree (both up to the end of their final sync), then through the burn
# threads to 1, 2 and 3 emulated recorders at full speed on hash-only media (burn_bench)
# beside the plain pipeline with none of our code (cache_bench: memory copied into a ring and
# hashed by 1-3 threads). Every round runs each side once, who goes first alternating; the
# best, the median and the range over the rounds are printed.
#
#   bench/burn_side_by_side.sh [TREE_DIR]
#
#   QM_BENCH_RUNS  rounds (default 5)     QM_BENCH_CPUS  cores to pin to (default: the cores
#   QM_BENCH_SCALE divides the file count  this process may use, less one)
#
# Without an argument it makes a tree of 20,000 files (2 GB) under $BENCH_WORK (default: a
# scratch folder under /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/side_by_side_lib.sh

scale=${QM_BENCH_SCALE:-1}
runs=${QM_BENCH_RUNS:-5}
cpus=${QM_BENCH_CPUS:-$(usable_cores)}
work=${BENCH_WORK:-$(mktemp -d /tmp/qm-burn-bench-XXXXXX)}
tree=${1:-$work/tree}
if [ $# -lt 1 ]; then make_tree "$tree" $((20000 / scale)) 104857; fi

cmake --preset release >/dev/null
cmake --build --preset release --target burn_bench cache_bench imagetool >/dev/null
imagetool=build-release/tests/tools/imagetool/imagetool
bench=build-release/bench/burn_bench
cache_bench=build-release/bench/cache_bench

find "$tree" -type f -exec cat {} + >/dev/null  # warm the page cache
bytes=$(du -sb "$tree" | cut -f1)
echo "$((bytes / 1000000)) MB in $(find "$tree" -type f | wc -l) files, cores $cpus, $runs rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"

# best, median and range of the values on stdin; `low` 1 when lower is better.
stats() {  # label, low
    sort -g | awk -v l="$1" -v low="$2" '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%-34s best %6.2f  median %6.2f  range %.2f-%.2f\n", l, low ? v[1] : v[NR], m, v[1], v[NR] }'
}

ours() { synced_seconds "$cpus" "$work/ours.iso" "$imagetool" burn --format 512 "$tree" --to "iso:$work/ours.iso"; }
theirs() { synced_seconds "$cpus" "$work/theirs.iso" genisoimage -quiet -iso-level 2 -J -joliet-long -o "$work/theirs.iso" "$tree"; }
ratios=()
for ((r = 0; r < runs; r++)); do
    if ((r % 2 == 0)); then o=$(ours); t=$(theirs); else t=$(theirs); o=$(ours); fi
    if [ "$o" = failed ] || [ "$t" = failed ]; then
        echo "iso file round $r failed (imagetool burn $o, genisoimage $t)"
        exit 1
    fi
    ratios+=("$(awk -v o="$o" -v t="$t" 'BEGIN { printf "%.3f", o / t }')")
    printf 'iso file round %d: imagetool burn %.3f s, genisoimage %.3f s\n' "$r" "$o" "$t"
done
printf '%s\n' "${ratios[@]}" | stats "iso file, time ratio ours/peer" 1

# GB/s of 1-3 recorders (burn_bench) or readers (the plain pipeline), one line "n rate" each.
recorders() {
    taskset -c "$cpus" "$bench" "$tree" --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"BurnToRecorders\/[0-9]+\/iterations:1\/real_time",/ {
            split($1, p, "/"); printf "%s %.4f\n", p[2], $6 / 1e9 }'
}
plain() {
    taskset -c "$cpus" "$cache_bench" --benchmark_filter=PlainPipeline --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"BM_PlainPipeline\/readers:[0-9]/ {
            split($1, p, "[:/]"); printf "%s %.4f\n", p[3], $6 / 1e9 }'
}
rounds=$(mktemp)
for ((r = 0; r < runs; r++)); do
    if ((r % 2 == 0)); then
        recorders | sed "s/^/$r ours /" >>"$rounds"; plain | sed "s/^/$r plain /" >>"$rounds"
    else
        plain | sed "s/^/$r plain /" >>"$rounds"; recorders | sed "s/^/$r ours /" >>"$rounds"
    fi
done
for n in 1 2 3; do
    awk -v n="$n" '$2 == "ours" && $3 == n { print $4 }' "$rounds" | stats "recorders $n, GB/s" 0
    awk -v n="$n" '$2 == "plain" && $3 == n { print $4 }' "$rounds" | stats "plain pipeline $n, GB/s" 0
done
# Each count against one in the same round, ours beside the plain pipeline's; their quotient
# is what each extra recorder costs beyond what this machine's memory costs anyway (1: none).
for n in 2 3; do
    awk -v n="$n" '{ rate[$1, $2, $3] = $4; seen[$1] = 1 }
        END { for (r in seen) if (rate[r, "ours", 1] > 0 && rate[r, "plain", 1] > 0)
            print (rate[r, "ours", n] / rate[r, "ours", 1]) / (rate[r, "plain", n] / rate[r, "plain", 1]) }' \
        "$rounds" | stats "recorders $n vs plain, per round" 0
done
rm -f "$rounds"
