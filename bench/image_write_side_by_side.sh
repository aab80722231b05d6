#!/usr/bin/env bash
# Image files written to disk, ours beside genisoimage on the same warm folder, each timed up
# to the end of a final sync: `imagetool image` and `imagetool burn --to iso:` (the burn
# threads and the image writer, which ends with its own fsync). Rounds alternate who goes
# first; every round is printed, then the best, the median and the range of the time ratio
# ours/genisoimage (below 1: ours took less). Disk times on a shared machine vary from round
# to round: read the rounds and the range, not one figure.
#
#   bench/image_write_side_by_side.sh [FOLDER]
#
#   QM_BENCH_RUNS  rounds (default 7)     QM_BENCH_CPUS  cores to pin to (default: the cores
#   BENCH_WORK     scratch folder         this process may use, less one)
#
# Without a folder it makes one holding a single 3 GiB file under BENCH_WORK.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/side_by_side_lib.sh

runs=${QM_BENCH_RUNS:-7}
work=${BENCH_WORK:-$(mktemp -d /tmp/qm-write-bench-XXXXXX)}
cpus=${QM_BENCH_CPUS:-$(usable_cores)}
folder=${1:-$work/one-3gib}
if [ $# -lt 1 ]; then make_big "$folder" $((3 * 1024 * 1024 * 1024)); fi

cmake --preset release >/dev/null
cmake --build --preset release --target imagetool >/dev/null
imagetool=build-release/tests/tools/imagetool/imagetool
find "$folder" -type f -exec cat {} + >/dev/null  # warm the page cache

peer() { synced_seconds "$cpus" "$work/peer.iso" genisoimage -quiet -iso-level 2 -J -joliet-long -o "$work/peer.iso" "$folder"; }
image() { synced_seconds "$cpus" "$work/ours.iso" "$imagetool" image --format 512 "$folder" "$work/ours.iso"; }
burn() { synced_seconds "$cpus" "$work/ours.iso" "$imagetool" burn --format 512 "$folder" --to "iso:$work/ours.iso"; }

summary() {  # label, ratios...
    local label=$1
    shift
    printf '%s\n' "$@" | sort -g | awk -v l="$label" '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%-28s best %.2f  median %.2f  range %.2f-%.2f  (%d rounds)\n", l, v[1], m, v[1], v[NR], NR }'
}

echo "$(du -sb "$folder" | cut -f1) bytes, cores $cpus, $runs rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"
image_ratios=() burn_ratios=()
for ((r = 0; r < runs; r++)); do
    if ((r % 2 == 0)); then
        i=$(image); p=$(peer); b=$(burn)
    else
        b=$(burn); p=$(peer); i=$(image)
    fi
    if [ "$i" = failed ] || [ "$p" = failed ] || [ "$b" = failed ]; then
        echo "round $r failed (image $i, genisoimage $p, burn $b)"
        exit 1
    fi
    ri=$(awk -v a="$i" -v b="$p" 'BEGIN { printf "%.3f", a / b }')
    rb=$(awk -v a="$b" -v b="$p" 'BEGIN { printf "%.3f", a / b }')
    image_ratios+=("$ri") burn_ratios+=("$rb")
    printf 'round %d  image %6.3f s  burn to iso %6.3f s  genisoimage %6.3f s  ratios %.2f %.2f  load %s\n' \
        "$r" "$i" "$b" "$p" "$ri" "$rb" "$(cut -d' ' -f1 /proc/loadavg)"
done
summary "imagetool image / peer" "${image_ratios[@]}"
summary "imagetool burn iso / peer" "${burn_ratios[@]}"
