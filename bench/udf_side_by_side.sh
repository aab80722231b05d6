#!/usr/bin/env bash
# Streams the same warm trees as UDF 1.02 beside ISO 9660 and Joliet with our generator
# (format 64: on a folder without VIDEO_TS, the UDF bridge) and with genisoimage, both into
# /dev/null, and prints each one's throughput, their ratio and peak memory.
#
#   bench/udf_side_by_side.sh [TREE_DIR [BIG_FILE_DIR]]
#
# Without arguments it makes a tree of 20,000 files (2 GB) and a folder with one 3 GB file
# under $BENCH_WORK (default: a scratch folder under /tmp). QM_BENCH_SCALE=N divides both.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/side_by_side_lib.sh

scale=${QM_BENCH_SCALE:-1}
work=${BENCH_WORK:-$(mktemp -d /tmp/qm-udf-bench-XXXXXX)}
bench=build-release/bench/udf_stream_bench

tree=${1:-$work/tree}
big=${2:-$work/big}
if [ $# -lt 1 ]; then make_tree "$tree" $((20000 / scale)) 104857; fi
if [ $# -lt 2 ]; then make_big "$big" $((3 * 1024 * 1024 * 1024 / scale)); fi

cmake --preset release >/dev/null
cmake --build --preset release --target udf_stream_bench >/dev/null

for dir in "$tree" "$big"; do
    compare_commands "udf $(basename "$dir")" "$dir" genisoimage "$bench 64 $dir /dev/null" \
        "genisoimage -quiet -iso-level 2 -J -joliet-long -udf -o /dev/null $dir"
done
