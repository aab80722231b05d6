#!/usr/bin/env bash
# Streams the same warm tree as ISO 9660 + Joliet with our generator and with genisoimage,
# and prints each one's throughput, their ratio and peak memory.
#
#   bench/iso_side_by_side.sh [TREE_DIR [BIG_FILE_DIR]]
#
# Without arguments it makes a tree of 20,000 files (2 GB) and a folder with one 3 GB file
# under $BENCH_WORK (default: a scratch folder under /tmp). QM_BENCH_SCALE=N divides both.
#
# Then the whole imagetool process (reading the folder, naming, writing the image file)
# against genisoimage, best of $QM_BENCH_RUNS runs (default 5) each, taken in turns: a tree
# of 5,000 files of 100 B to 20 KB, a folder of 50,000 tiny files whose 8.3 names clash, and
# one 1 GiB file. A ratio below 1 means imagetool took less time.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/side_by_side_lib.sh

scale=${QM_BENCH_SCALE:-1}
work=${BENCH_WORK:-$(mktemp -d /tmp/qm-iso-bench-XXXXXX)}
bench=build-release/bench/iso_stream_bench

tree=${1:-$work/tree}
big=${2:-$work/big}
if [ $# -lt 1 ]; then make_tree "$tree" $((20000 / scale)) 104857; fi
if [ $# -lt 2 ]; then make_big "$big" $((3 * 1024 * 1024 * 1024 / scale)); fi

cmake --preset release >/dev/null
cmake --build --preset release --target iso_stream_bench >/dev/null

compare() {  # label, folder
    compare_commands "$1" "$2" genisoimage "$bench $2 /dev/null" \
        "genisoimage -quiet -iso-level 2 -J -joliet-long -o /dev/null $2"
}

compare tree "$tree"
compare big "$big"

# --- whole process -------------------------------------------------------------------------

tools=build-release-tools
cmake -S . -B "$tools" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=ON \
    -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build "$tools" --target imagetool >/dev/null
imagetool=$tools/tests/tools/imagetool/imagetool
runs=${QM_BENCH_RUNS:-5}

make_small_tree() {  # folder, files: 100 B to 20 KB each, 250 to a folder
    local dir=$1 files=$2
    [ -d "$dir" ] && return
    for ((i = 0; i < files; i++)); do
        sub="$dir/d$((i / 250))"
        mkdir -p "$sub"
        head -c $((100 + RANDOM * 20380 / 32767)) /dev/urandom >"$sub/file$(printf %05d $i).dat"
    done
}

make_clash_tree() {  # folder, files: tiny files in one folder, all of one 8.3 family
    local dir=$1 files=$2
    [ -d "$dir" ] && return
    mkdir -p "$dir"
    for ((i = 0; i < files; i++)); do
        printf '%d' "$i" >"$dir/holiday_picture_$(printf %06d $i).jpg"
    done
}

seconds_now() { date +%s.%N; }

# Wall seconds of one run writing a fresh image file; the page cache is flushed before.
one_run() {  # output, command...
    local out=$1 start end
    shift
    sync
    start=$(seconds_now)
    "$@" >/dev/null 2>&1
    end=$(seconds_now)
    rm -f "$out"
    sync
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

whole() {  # label, folder
    local label=$1 dir=$2 ours=999 theirs=999 t
    find "$dir" -type f -exec cat {} + >/dev/null  # warm the page cache
    for ((r = 0; r < runs; r++)); do
        t=$(one_run "$work/ours.iso" "$imagetool" image --format 512 "$dir" "$work/ours.iso")
        ours=$(awk -v a="$ours" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
        t=$(one_run "$work/theirs.iso" genisoimage -quiet -iso-level 2 -J -joliet-long \
            -o "$work/theirs.iso" "$dir")
        theirs=$(awk -v a="$theirs" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
    done
    awk -v l="$label" -v o="$ours" -v t="$theirs" 'BEGIN {
        printf "%-8s imagetool %7.3f s | genisoimage %7.3f s | ratio %.2f\n", l, o, t, o / t }'
}

small=$work/small-files
clash=$work/clashing-names
gib=$work/one-gib
make_small_tree "$small" $((5000 / scale))
make_clash_tree "$clash" $((50000 / scale))
if [ ! -d "$gib" ]; then
    mkdir -p "$gib"
    head -c $((1024 * 1024 * 1024 / scale)) /dev/urandom >"$gib/one.bin"
fi
whole small "$small"
whole clash "$clash"
whole 1gib "$gib"
