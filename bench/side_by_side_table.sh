#!/usr/bin/env bash
# The whole side-by-side table in one run, so that a change can be compared with the last:
# every shape against its peer measured in the same run, in rounds on pinned cores, the two
# sides taking turns to go first. Both sides are whole processes doing the same work and
# writing their output to the same place (/dev/null for streams, files under BENCH_WORK
# for images). Each timed row: the best and the median seconds of ours and of the peer, the
# ratio of the bests (below 1: ours took less) with the range of the per-round ratios in
# brackets, and both peak memories (the largest of the rounds).
#
#   bench/side_by_side_table.sh
#
#   QM_BENCH_CPUS    cores to pin to (default: the cores this process may use, but one)
#   QM_BENCH_RUNS    rounds (default 5)         QM_BENCH_SCALE  divides every shape (default 1)
#   BENCH_WORK       scratch folder, its trees kept for the next run
# "to disk" rows time each side up to the end of a final sync. Memory per file: the peak of
# imaging trees of tiny files into an image file, ours and genisoimage's, once each (a peak
# does not depend on the load). The load average is printed before and after: on a shared
# machine compare ratios, not seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/side_by_side_lib.sh

cpus=${QM_BENCH_CPUS:-$(usable_cores)}
runs=${QM_BENCH_RUNS:-5}
scale=${QM_BENCH_SCALE:-1}
work=${BENCH_WORK:-/tmp/qm-bench-table}
mkdir -p "$work"

cmake --preset release >/dev/null
cmake --build --preset release --target iso_stream_bench udf_stream_bench mac_stream_bench \
    audio_decode_bench burn_bench cache_bench write_slice_bench idle_wait_bench imagetool \
    >/dev/null
b=build-release/bench
imagetool=build-release/tests/tools/imagetool/imagetool

# --- shapes --------------------------------------------------------------------------------

tiny=$work/tiny-50000
items=$work/tiny-100000
mid=$work/mid-5000
large=$work/large-200
one=$work/one-3gib
bars=$work/bars-8000
empty=$work/empty
make_sized "$tiny" $((50000 / scale)) 1 64 500
make_sized "$items" $((100000 / scale)) 1 1 200
make_sized "$mid" $((5000 / scale)) 10240 256000 250
make_sized "$large" $((200 / scale)) 5242880 20971520 50
make_sized "$bars" $((8000 / scale)) 50 16384 250
[ -d "$one" ] || { mkdir -p "$one" && head -c $((3 * 1024 * 1024 * 1024 / scale)) /dev/urandom >"$one/big.bin"; }
mkdir -p "$empty"
memory_files=($((10000 / scale)) $((100000 / scale)) $((300000 / scale)))
for n in "${memory_files[@]}"; do make_sized "$work/small-$n" "$n" 1 64 500; done

# --- measuring -----------------------------------------------------------------------------

pinned() { taskset -c "$cpus" "$@"; }

# Best, median and range of seconds, one a line.
spread() {
    sort -g | awk '{ v[NR] = $1 } END {
        printf "best %.3f s, median %.3f s [%.3f-%.3f]", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'
}

# Wall seconds and peak KB (GNU time) of one command, or "failed -".
timed() {
    local log start end
    log=$(mktemp)
    start=$(date +%s.%N)
    if /usr/bin/time -f "%M" -o "$log" taskset -c "$cpus" "$@" >/dev/null 2>&1; then
        end=$(date +%s.%N)
        awk -v s="$start" -v e="$end" -v kb="$(tail -n 1 "$log")" 'BEGIN { printf "%.4f %s\n", e - s, kb }'
    else
        echo "failed -"
    fi
    rm -f "$log"
}

# Seconds of one command writing a file, up to the end of a final sync; the file removed.
to_disk() {  # output, command...
    synced_seconds "$cpus" "$@"
}

# Best and median seconds of each side, the ratio of the bests and the range of the ratios
# of single rounds, and the peak memories.
print_row() {  # label, peer, "ours seconds...", "peer seconds...", ours KB, peer KB
    awk -v l="$1" -v p="$2" -v o="$3" -v t="$4" -v ok="$5" -v tk="$6" '
    function order(a, n,   i, j, x) {
        for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j > 0 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x } }
    function median(a, n) { return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    BEGIN {
        n = split(o, os, " "); m = split(t, ts, " ");
        if (n == 0 || n != m || o ~ /failed/ || t ~ /failed/) {
            printf "%-26s %-12s %s\n", l, p, "failed"; exit }
        lo = 1e30; hi = 0;
        for (i = 1; i <= n; i++) { r = (ts[i] > 0) ? os[i] / ts[i] : 0; if (r < lo) lo = r; if (r > hi) hi = r }
        order(os, n); order(ts, n);
        mem = "      -           -      -";
        if (ok != "-" && tk != "-" && ok != "" && tk != "" && tk > 0)
            mem = sprintf("%7.1f MB  %7.1f MB  %5.2f", ok / 1024, tk / 1024, ok / tk);
        printf "%-26s %-12s %7.3f %7.3f  %7.3f %7.3f  %5.2f [%4.2f-%4.2f] | %s\n",
            l, p, os[1], median(os, n), ts[1], median(ts, n), (ts[1] > 0) ? os[1] / ts[1] : 0, lo, hi, mem }'
}

# Whole processes in rounds under GNU time, the side going first flipped each round.
row() {  # label, folder or file, peer, "ours", "peer"
    local label=$1 dir=$2 peer=$3 ours=() theirs=() ok=0 tk=0 s kb r side
    find "$dir" -type f -exec cat {} + >/dev/null  # warm the page cache
    for ((r = 0; r < runs; r++)); do
        for side in $((r % 2)) $((1 - r % 2)); do
            if [ "$side" -eq 0 ]; then
                read -r s kb < <(timed $4)
                ours+=("$s"); [ "$kb" != "-" ] && ((kb > ok)) && ok=$kb
            else
                read -r s kb < <(timed $5)
                theirs+=("$s"); [ "$kb" != "-" ] && ((kb > tk)) && tk=$kb
            fi
        done
    done
    print_row "$label" "$peer" "${ours[*]}" "${theirs[*]}" "$ok" "$tk"
}

# Image files written to disk, each side up to its final sync, taking turns to go first.
disk_row() {  # label, folder
    local label=$1 dir=$2 ours=() theirs=() r side
    find "$dir" -type f -exec cat {} + >/dev/null
    for ((r = 0; r < runs; r++)); do
        for side in $((r % 2)) $((1 - r % 2)); do
            if [ "$side" -eq 0 ]; then
                ours+=("$(to_disk "$work/ours.iso" "$imagetool" image --format 512 "$dir" "$work/ours.iso")")
            else
                theirs+=("$(to_disk "$work/theirs.iso" genisoimage -quiet -iso-level 2 -J -joliet-long \
                    -o "$work/theirs.iso" "$dir")")
            fi
        done
    done
    print_row "$label" genisoimage "${ours[*]}" "${theirs[*]}" - -
}

# Peak memory per file of imaging a tree of `files` tiny files into an image file.
memory_row() {  # files
    local dir=$work/small-$1 s ok tk
    find "$dir" -type f -exec cat {} + >/dev/null
    read -r s ok < <(timed "$imagetool" image --format 512 "$dir" "$work/ours.iso")
    rm -f "$work/ours.iso"
    read -r s tk < <(timed genisoimage -quiet -iso-level 2 -J -joliet-long -o "$work/theirs.iso" "$dir")
    rm -f "$work/theirs.iso"
    awk -v n="$1" -v ok="$ok" -v tk="$tk" 'BEGIN {
        if (ok == "-" || tk == "-") { printf "memory per file, %6d files  failed\n", n; exit }
        printf "memory per file, %6d files  ours %5.3f KB  genisoimage %5.3f KB  ratio %4.2f  (peak %.1f MB, %.1f MB)\n",
            n, ok / n, tk / n, ok / tk, ok / 1024, tk / 1024 }'
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)   cores $cpus, $runs rounds, scale 1/$scale"
printf '%-26s %-12s %-15s  %-15s  %-17s | %s\n' shape peer "ours best  med" "peer best  med" \
    "ratio [rounds]" "peak ours, peer, ratio"

# --- ISO 9660 + Joliet, UDF, HFS+ and hybrid streams ----------------------------------------

# Rock Ridge is on in xorriso unless it is turned off; our images have none.
iso_peer="genisoimage -quiet -iso-level 2 -J -joliet-long -o /dev/null"
xor_peer="xorriso -as mkisofs -quiet --norock -iso-level 2 -J -joliet-long -o /dev/null"
for dir in "$tiny" "$mid" "$large" "$one"; do
    row "iso $(basename "$dir")" "$dir" genisoimage "$b/iso_stream_bench $dir /dev/null" "$iso_peer $dir"
    row "iso $(basename "$dir")" "$dir" xorriso "$b/iso_stream_bench $dir /dev/null" "$xor_peer $dir"
done
# genisoimage writes its UDF beside ISO 9660 and Joliet; so does format 64 on a folder without
# VIDEO_TS.
for dir in "$items" "$mid"; do
    row "udf+iso+joliet $(basename "$dir")" "$dir" genisoimage "$b/udf_stream_bench 64 $dir /dev/null" \
        "genisoimage -quiet -iso-level 2 -J -joliet-long -udf -o /dev/null $dir"
done
# xorriso writes its HFS+ beside ISO 9660: format 258 is that hybrid, 514 the one with Joliet.
for dir in "$mid" "$large"; do
    row "iso+hfs+ $(basename "$dir")" "$dir" xorriso "$b/mac_stream_bench 258 $dir /dev/null" \
        "xorriso -as mkisofs -quiet --norock -hfsplus -o /dev/null $dir"
    row "iso+joliet+hfs+ $(basename "$dir")" "$dir" xorriso "$b/mac_stream_bench 514 $dir /dev/null" \
        "xorriso -as mkisofs -quiet --norock -J -joliet-long -hfsplus -o /dev/null $dir"
done

# --- memory per file -------------------------------------------------------------------------

for n in "${memory_files[@]}"; do memory_row "$n"; done

# --- image files to disk, and the write size -------------------------------------------------

disk_row "iso to disk $(basename "$one")" "$one"
disk_row "iso to disk $(basename "$bars")" "$bars"
pinned "$b/write_slice_bench" "$work" $((1024 / scale)) --benchmark_repetitions="$runs" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"WriteSlices\/KB:[0-9]+\/iterations:1\/real_time_median",/ {
        split($1, p, "[:/]");
        printf "write slices %4d KB        median %.3f s, write calls %.3f s (%d MiB from memory, one fsync)\n", p[3], $3 / 1000, $11, mib }' \
        mib=$((1024 / scale))
for bs in 16K 32K 64K 256K 1M; do
    t=()
    for ((r = 0; r < runs; r++)); do
        t+=("$(to_disk "$work/dd.out" dd if="$one/big.bin" of="$work/dd.out" bs=$bs conv=fsync status=none)")
    done
    printf 'dd %-5s                    %s (%s, fsync)\n' "$bs" \
        "$(printf '%s\n' "${t[@]}" | spread)" "$(basename "$one")"
done

# --- the test driver's fixed start ----------------------------------------------------------

row "empty job (imagetool)" "$empty" genisoimage "$imagetool image --format 512 $empty $work/e.iso" \
    "genisoimage -quiet -iso-level 2 -J -joliet-long -o $work/g.iso $empty"
echo "imagetool maps at start: $(ldd "$imagetool" | wc -l) libraries"

# --- burn threads, the wait, audio ------------------------------------------------------------

find "$large" -type f -exec cat {} + >/dev/null
pinned "$b/cache_bench" --benchmark_filter=Memcpy --benchmark_format=csv 2>/dev/null |
    awk -F, '/BM_Memcpy/ { printf "memcpy, one thread         %6.2f GB/s (512 KB blocks, cache_bench)\n", $6 / 1e9; exit }'
# The burn threads to 1-3 recorders beside the same scaling with nothing of ours, round by
# round, and a burn into an ISO file beside genisoimage: the burn benchmark's own script.
QM_BENCH_CPUS=$cpus QM_BENCH_RUNS=$runs BENCH_WORK=$work bench/burn_side_by_side.sh "$large"
# The same with files of 10-250 KB, where the cost per file shows.
QM_BENCH_CPUS=$cpus QM_BENCH_RUNS=$runs BENCH_WORK=$work bench/burn_side_by_side.sh "$mid"
"$b/idle_wait_bench" --benchmark_format=csv 2>/dev/null |
    awk -F, '/BM_IdleWait/ { printf "idle burn thread           %6.1f wake-ups a second\n", $NF }'

minutes=$((10 / scale > 0 ? 10 / scale : 1))
audio=$work/music-${minutes}min.mp3
[ -f "$audio" ] || ffmpeg -nostdin -v error -y -f lavfi \
    -i "anoisesrc=color=pink:amplitude=0.2:sample_rate=44100:duration=$((minutes * 60))" \
    -ac 2 -c:a libmp3lame -b:a 192k "$audio"
# Whole processes on both sides, each decoding to the same PCM into /dev/null.
row "audio mp3 ${minutes} min" "$audio" ffmpeg "$b/audio_decode_bench --pcm $audio /dev/null" \
    "ffmpeg -nostdin -v error -threads 1 -i $audio -f s16le -ar 44100 -ac 2 -y /dev/null"

echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
