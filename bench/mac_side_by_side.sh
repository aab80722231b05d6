#!/usr/bin/env bash
# Streams the same warm trees as the hybrids 258 and 514 (ISO 9660 and HFS+, the second with
# Joliet) and 257 and 513 (ISO 9660 and HFS, likewise) with our generators, beside xorriso
# (HFS+) and genisoimage (HFS), which write the same volumes, and prints each one's
# throughput, their ratio and peak memory.
#
#   bench/mac_side_by_side.sh [TREE_DIR [BIG_FILE_DIR [HFS_TREE_DIR [HFS_BIG_FILE_DIR]]]]
#
# Without arguments it makes a tree of 20,000 files (2 GB) and a folder with one 3 GB file
# for HFS+, and for HFS, which holds no fork of 2 GiB and at most 65,535 allocation blocks
# (53,248 in a hybrid), a tree of 10,000 such files and a 1.9 GB file, all under $BENCH_WORK
# (default: a scratch folder under /tmp). QM_BENCH_SCALE=N divides them.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/side_by_side_lib.sh

scale=${QM_BENCH_SCALE:-1}
work=${BENCH_WORK:-$(mktemp -d /tmp/qm-mac-bench-XXXXXX)}
bench=build-release/bench/mac_stream_bench

tree=${1:-$work/tree}
big=${2:-$work/big}
hfs_tree=${3:-$work/hfs-tree}
hfs_big=${4:-$work/hfs-big}
if [ $# -lt 1 ]; then make_tree "$tree" $((20000 / scale)) 104857; fi
if [ $# -lt 2 ]; then make_big "$big" $((3 * 1024 * 1024 * 1024 / scale)); fi
if [ $# -lt 3 ]; then make_tree "$hfs_tree" $((10000 / scale)) 104857; fi
if [ $# -lt 4 ]; then make_big "$hfs_big" $((1900 * 1024 * 1024 / scale)); fi

cmake --preset release >/dev/null
cmake --build --preset release --target mac_stream_bench >/dev/null

# The peers write their HFS or HFS+ beside ISO 9660 (and Joliet when asked): the hybrids do
# the same work (258 ISO + HFS+, 514 with Joliet, 257 ISO + HFS, 513 with Joliet), and every
# side writes its image to /dev/null.
for dir in "$tree" "$big"; do
    name=$(basename "$dir")
    compare_commands "258 $name" "$dir" xorriso "$bench 258 $dir /dev/null" \
        "xorriso -as mkisofs -quiet --norock -hfsplus -o /dev/null $dir"
    compare_commands "514 $name" "$dir" xorriso "$bench 514 $dir /dev/null" \
        "xorriso -as mkisofs -quiet --norock -J -joliet-long -hfsplus -o /dev/null $dir"
done
for dir in "$hfs_tree" "$hfs_big"; do
    name=$(basename "$dir")
    compare_commands "257 $name" "$dir" genisoimage "$bench 257 $dir /dev/null" \
        "genisoimage -quiet -hfs -o /dev/null $dir"
    compare_commands "513 $name" "$dir" genisoimage "$bench 513 $dir /dev/null" \
        "genisoimage -quiet -J -joliet-long -hfs -o /dev/null $dir"
done
