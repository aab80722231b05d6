#!/usr/bin/env bash
# Streams the same warm tree as ISO 9660 + Joliet with our generator and with genisoimage,
# and prints each one's throughput, their ratio and peak memory.
#
#   bench/iso_side_by_side.sh [TREE_DIR [BIG_FILE_DIR]]
#
# Without arguments it makes a tree of 20,000 files (2 GB) and a folder with one 3 GB file
# under $BENCH_WORK (default: a scratch folder under /tmp). QM_BENCH_SCALE=N divides both.
set -euo pipefail
cd "$(dirname "$0")/.."

scale=${QM_BENCH_SCALE:-1}
work=${BENCH_WORK:-$(mktemp -d /tmp/qm-iso-bench-XXXXXX)}
bench=build-release/bench/iso_stream_bench

make_tree() {  # folder, files, bytes per file
    local dir=$1 files=$2 size=$3
    [ -d "$dir" ] && return
    mkdir -p "$dir"
    for ((i = 0; i < files; i++)); do
        sub="$dir/d$((i / 200))"
        mkdir -p "$sub"
        head -c "$size" /dev/urandom >"$sub/file$i.bin"
    done
}

tree=${1:-$work/tree}
big=${2:-$work/big}
if [ $# -lt 1 ]; then make_tree "$tree" $((20000 / scale)) 104857; fi
if [ $# -lt 2 ] && [ ! -d "$big" ]; then
    mkdir -p "$big"
    head -c $((3 * 1024 * 1024 * 1024 / scale)) /dev/urandom >"$big/big.bin"
fi

cmake --preset release >/dev/null
cmake --build --preset release --target iso_stream_bench >/dev/null

# Runs a command under GNU time; prints "seconds peak_kb".
measure() {
    local log
    log=$(mktemp)
    /usr/bin/time -f "%e %M" -o "$log" "$@" >/dev/null 2>&1
    cat "$log"
    rm -f "$log"
}

compare() {  # label, folder
    local label=$1 dir=$2 bytes ours theirs
    find "$dir" -type f -exec cat {} + >/dev/null  # warm the page cache
    bytes=$(du -sb "$dir" | cut -f1)
    read -r ours_s ours_kb < <(measure "$bench" "$dir")
    read -r theirs_s theirs_kb < <(measure genisoimage -quiet -iso-level 2 -J -joliet-long -o /dev/null "$dir")
    awk -v l="$label" -v b="$bytes" -v os="$ours_s" -v ok="$ours_kb" -v ts="$theirs_s" -v tk="$theirs_kb" 'BEGIN {
        o = b / os / 1e9; t = b / ts / 1e9;
        printf "%-6s %8.2f GB  ours %6.2f GB/s  %6.1f MB peak | genisoimage %6.2f GB/s  %6.1f MB peak | ratio %.2f\n",
               l, b / 1e9, o, ok / 1024, t, tk / 1024, o / t }'
}

compare tree "$tree"
compare big "$big"
