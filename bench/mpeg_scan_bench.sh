#!/usr/bin/env bash
# Walks a warm 700 MB MPEG-2 program stream with the scanner and reads it with cat in the
# same run; prints both speeds and their ratio.
#
#   bench/mpeg_scan_bench.sh [FILE]
#
# Without FILE it makes one under $BENCH_WORK (default: a scratch folder under /tmp) from
# a minute of ffmpeg's Super Video CD test picture, repeated. QM_BENCH_SCALE=N divides it.
set -euo pipefail
cd "$(dirname "$0")/.."

scale=${QM_BENCH_SCALE:-1}
work=${BENCH_WORK:-$(mktemp -d /tmp/qm-mpeg-bench-XXXXXX)}
file=${1:-$work/film.mpg}
if [ $# -lt 1 ] && [ ! -f "$file" ]; then
    ffmpeg -nostdin -v fatal -y -f lavfi -i testsrc=duration=60 -f lavfi -i sine=duration=60 \
        -target pal-svcd "$work/minute.mpg"
    repeats=$((700 * 1000 * 1000 / $(stat -c %s "$work/minute.mpg") / scale + 1))
    for ((i = 0; i < repeats; i++)); do cat "$work/minute.mpg"; done >"$file"
fi

cmake --preset release >/dev/null
cmake --build --preset release --target mpeg_scan_bench >/dev/null
build-release/bench/mpeg_scan_bench "$file"
