#!/usr/bin/env bash
# A whole burn of a warm tree as ISO 9660 + Joliet: into an ISO image file beside genisoimage
# writing the same tree (both with their final sync, best of $QM_BENCH_RUNS runs taken in
# turns, default 3), then through the burn threads to 1, 2 and 3 emulated recorders at full
# speed on hash-only media (burn_bench, best of as many runs in a random order), each count
# against one recorder.
#
#   bench/burn_side_by_side.sh [TREE_DIR]
#
# Without an argument it makes a tree of 20,000 files (2 GB) under $BENCH_WORK (default: a
# scratch folder under /tmp); QM_BENCH_SCALE=N divides the file count.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/side_by_side_lib.sh

scale=${QM_BENCH_SCALE:-1}
runs=${QM_BENCH_RUNS:-3}
work=${BENCH_WORK:-$(mktemp -d /tmp/qm-burn-bench-XXXXXX)}
tree=${1:-$work/tree}
if [ $# -lt 1 ]; then make_tree "$tree" $((20000 / scale)) 104857; fi

cmake --preset release >/dev/null
cmake --build --preset release --target burn_bench imagetool >/dev/null
imagetool=build-release/tests/tools/imagetool/imagetool
bench=build-release/bench/burn_bench

find "$tree" -type f -exec cat {} + >/dev/null  # warm the page cache
bytes=$(du -sb "$tree" | cut -f1)

# Wall seconds of one command writing a fresh image file, up to the end of its sync.
one_run() {  # output, command...
    local out=$1 start end
    shift
    rm -f "$out"
    sync
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    sync
    end=$(date +%s.%N)
    rm -f "$out"
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

best() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a) ? b : a }'; }

ours=999999 theirs=999999
for ((r = 0; r < runs; r++)); do
    t=$(one_run "$work/ours.iso" "$imagetool" burn --format 512 "$tree" --to "iso:$work/ours.iso")
    ours=$(best "$ours" "$t")
    t=$(one_run "$work/theirs.iso" genisoimage -quiet -iso-level 2 -J -joliet-long \
        -o "$work/theirs.iso" "$tree")
    theirs=$(best "$theirs" "$t")
done
awk -v b="$bytes" -v o="$ours" -v t="$theirs" 'BEGIN {
    printf "iso file  %.2f GB | imagetool burn %7.3f s %6.2f GB/s | genisoimage %7.3f s %6.2f GB/s | time ratio %.2f\n",
           b / 1e9, o, b / o / 1e9, t, b / t / 1e9, o / t }'

# Recorders: the best and the median bytes per second of $runs runs each, each count against
# one recorder (a lucky run of one recorder alone, which leaves the processor more headroom,
# weighs on the best; the median shows the usual pace).
# Runs of the three counts are taken in a random order, so a passing load weighs on all alike.
"$bench" "$tree" --benchmark_format=csv --benchmark_repetitions="$runs" \
    --benchmark_enable_random_interleaving=true 2>/dev/null |
    awk -F, '/^"BurnToRecorders\/[0-9]+\/iterations:1\/real_time",/ {
        split($1, part, "/"); n = part[2];
        rates[n, ++count[n]] = $6 / 1e9
    }
    function median(n,    i, j, v, k) {
        k = count[n]
        for (i = 1; i <= k; i++) v[i] = rates[n, i]
        for (i = 2; i <= k; i++)
            for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
    }
    function best(n,    i, b) {
        for (i = 1; i <= count[n]; i++) if (rates[n, i] > b) b = rates[n, i]
        return b
    }
    END {
        for (n = 1; n <= 3; n++)
            printf "recorders %d  %6.2f GB/s  against one %.2f | median %6.2f GB/s  against one %.2f\n",
                   n, best(n), best(n) / best(1), median(n), median(n) / median(1)
    }'
