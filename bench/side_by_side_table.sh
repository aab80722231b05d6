#!/usr/bin/env bash
# The whole side-by-side table in one run, so that a change can be compared with the last:
# every shape against its peer measured in the same run, in interleaved rounds on pinned
# cores. Each row: the median seconds of ours and of the peer, the time ratio ours/peer
# (below 1: ours took less), and both peak memories (the largest of the rounds).
#
#   bench/side_by_side_table.sh
#
#   QM_BENCH_CPUS    cores to pin to (default 4-7)      QM_BENCH_RUNS  rounds (default 5)
#   QM_BENCH_SCALE   divides every shape (default 1)    BENCH_WORK     scratch folder, its
#                                                       trees kept for the next run
# Streams go to /dev/null; "to disk" rows write image files under BENCH_WORK and time them
# up to the end of a final sync for both sides. The load average is printed before and after:
# on a shared machine compare ratios, not seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

cpus=${QM_BENCH_CPUS:-4-7}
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

# `files` files of `min` to `max` random bytes, `per` to a folder.
make_sized() {  # folder, files, min, max, per
    [ -d "$1" ] && return
    python3 - "$@" <<'PY'
import os, random, sys
folder, files, low, high, per = sys.argv[1], *map(int, sys.argv[2:])
part = folder + ".part"
rng = random.Random(files)
for i in range(files):
    sub = os.path.join(part, "d%d" % (i // per))
    os.makedirs(sub, exist_ok=True)
    with open(os.path.join(sub, "file%d.bin" % i), "wb") as f:
        f.write(os.urandom(rng.randint(low, high)))
os.rename(part, folder)
PY
}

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

# --- measuring -----------------------------------------------------------------------------

pinned() { taskset -c "$cpus" "$@"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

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
    local out=$1 start end
    shift
    rm -f "$out"
    sync
    start=$(date +%s.%N)
    pinned "$@" >/dev/null 2>&1 || { echo failed; rm -f "$out"; return; }
    sync
    end=$(date +%s.%N)
    rm -f "$out"
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

print_row() {  # label, peer, ours s, peer s, ours KB, peer KB
    awk -v l="$1" -v p="$2" -v os="$3" -v ts="$4" -v ok="$5" -v tk="$6" 'BEGIN {
        if (os == "failed" || ts == "failed" || os == "" || ts == "") {
            printf "%-26s %-12s %s\n", l, p, "failed"; exit }
        m = "      -           -      -";
        if (ok != "-" && tk != "-" && ok != "" && tk != "")
            m = sprintf("%7.1f MB  %7.1f MB  %5.2f", ok / 1024, tk / 1024, ok / tk);
        printf "%-26s %-12s %8.3f s %8.3f s  %5.2f  | %s\n", l, p, os, ts, (ts > 0) ? os / ts : 0, m }'
}

# Streams (or any command without output file): interleaved rounds under GNU time.
row() {  # label, folder, peer, "ours", "peer"
    local label=$1 dir=$2 peer=$3 ours=() theirs=() ok=0 tk=0 line
    find "$dir" -type f -exec cat {} + >/dev/null  # warm the page cache
    for ((r = 0; r < runs; r++)); do
        read -r s kb < <(timed $4)
        ours+=("$s"); [ "$kb" != "-" ] && ((kb > ok)) && ok=$kb
        read -r s kb < <(timed $5)
        theirs+=("$s"); [ "$kb" != "-" ] && ((kb > tk)) && tk=$kb
    done
    if printf '%s\n' "${ours[@]}" "${theirs[@]}" | grep -q failed; then
        print_row "$label" "$peer" failed failed - -
        return
    fi
    print_row "$label" "$peer" "$(printf '%s\n' "${ours[@]}" | median)" \
        "$(printf '%s\n' "${theirs[@]}" | median)" "$ok" "$tk"
}

# Image files written to disk, each side up to its final sync.
disk_row() {  # label, folder
    local label=$1 dir=$2 ours=() theirs=()
    find "$dir" -type f -exec cat {} + >/dev/null
    for ((r = 0; r < runs; r++)); do
        ours+=("$(to_disk "$work/ours.iso" "$imagetool" image --format 512 "$dir" "$work/ours.iso")")
        theirs+=("$(to_disk "$work/theirs.iso" genisoimage -quiet -iso-level 2 -J -joliet-long \
            -o "$work/theirs.iso" "$dir")")
    done
    print_row "$label" genisoimage "$(printf '%s\n' "${ours[@]}" | median)" \
        "$(printf '%s\n' "${theirs[@]}" | median)" - -
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)   cores $cpus, $runs rounds, scale 1/$scale"
printf '%-26s %-12s %10s %10s  %5s  | %s\n' shape peer ours peer ratio "peak ours, peer, ratio"

# --- ISO 9660 + Joliet, UDF, HFS+ and hybrid streams ----------------------------------------

iso_peer="genisoimage -quiet -iso-level 2 -J -joliet-long -o /dev/null"
xor_peer="xorriso -as mkisofs -quiet -iso-level 2 -J -joliet-long -o /dev/null"
for dir in "$tiny" "$mid" "$large" "$one"; do
    row "iso $(basename "$dir")" "$dir" genisoimage "$b/iso_stream_bench $dir" "$iso_peer $dir"
    row "iso $(basename "$dir")" "$dir" xorriso "$b/iso_stream_bench $dir" "$xor_peer $dir"
done
for dir in "$items" "$mid"; do
    row "udf $(basename "$dir")" "$dir" genisoimage "$b/udf_stream_bench 16 $dir" \
        "genisoimage -quiet -iso-level 2 -J -joliet-long -udf -o /dev/null $dir"
done
for dir in "$mid" "$large"; do
    row "hfs+ $(basename "$dir")" "$dir" xorriso "$b/mac_stream_bench 2 $dir" \
        "xorriso -as mkisofs -quiet --norock -hfsplus -o /dev/null $dir"
    row "514 $(basename "$dir")" "$dir" xorriso "$b/mac_stream_bench 514 $dir" \
        "xorriso -as mkisofs -quiet --norock -J -joliet-long -hfsplus -o /dev/null $dir"
done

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
    printf 'dd %-5s                    median %.3f s (%s, fsync)\n' "$bs" \
        "$(printf '%s\n' "${t[@]}" | median)" "$(basename "$one")"
done

# --- the test driver's fixed start ----------------------------------------------------------

row "empty job (imagetool)" "$empty" genisoimage "$imagetool image --format 512 $empty $work/e.iso" \
    "genisoimage -quiet -o $work/g.iso $empty"
echo "imagetool maps at start: $(ldd "$imagetool" | wc -l) libraries"

# --- burn threads, the wait, audio ------------------------------------------------------------

find "$large" -type f -exec cat {} + >/dev/null
pinned "$b/cache_bench" --benchmark_filter=Memcpy --benchmark_format=csv 2>/dev/null |
    awk -F, '/BM_Memcpy/ { printf "memcpy, one thread         %6.2f GB/s (512 KB blocks, cache_bench)\n", $6 / 1e9; exit }'
# The median of the runs, taken in a random order so that a passing load weighs on all alike.
pinned "$b/burn_bench" "$large" --benchmark_format=csv --benchmark_repetitions="$runs" \
    --benchmark_enable_random_interleaving=true 2>/dev/null |
    awk -F, '/^"BurnToRecorders\/[0-9]+\/iterations:1\/real_time_median",/ {
        split($1, part, "/"); n = part[2]; rate[n] = $6 / 1e9 }
    END { for (n = 1; n <= 3; n++)
        printf "burn to %d recorder(s)      %6.2f GB/s  against one %.2f\n", n, rate[n], rate[n] / rate[1] }'
# The same scaling with nothing of ours: memory copied into a ring and hashed by 1-3 threads.
pinned "$b/cache_bench" --benchmark_filter=PlainPipeline --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"BM_PlainPipeline\/readers:[0-9]/ {
        split($1, part, "[:/]"); n = part[3]; rate[n] = $6 / 1e9 }
    END { for (n = 1; n <= 3; n++)
        printf "plain pipeline, %d reader(s) %5.2f GB/s  against one %.2f\n", n, rate[n], rate[n] / rate[1] }'
"$b/idle_wait_bench" --benchmark_format=csv 2>/dev/null |
    awk -F, '/BM_IdleWait/ { printf "idle burn thread           %6.1f wake-ups a second\n", $NF }'

minutes=$((10 / scale > 0 ? 10 / scale : 1))
audio=$work/music-${minutes}min.mp3
[ -f "$audio" ] || ffmpeg -nostdin -v error -y -f lavfi \
    -i "anoisesrc=color=pink:amplitude=0.2:sample_rate=44100:duration=$((minutes * 60))" \
    -ac 2 -c:a libmp3lame -b:a 192k "$audio"
pinned "$b/audio_decode_bench" "$audio" 2>/dev/null | awk '/^file/ { on = 1 } on && NF' || true

echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
