#!/usr/bin/env bash
# Times names that all shorten to one: N files whose UDF names pass 127 units and N whose HFS
# names pass 31 characters, each set sharing its first characters, imaged by imagetool
# (release) into an image file, and the same folders by genisoimage (-udf, -hfs) into another
# beside it.
#
#   bench/name_clash_bench.sh [COUNT...]     (default: 3000 6000 12000)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/side_by_side_lib.sh

work=${BENCH_WORK:-$(mktemp -d /tmp/qm-names-bench-XXXXXX)}
imagetool=build-release/tests/tools/imagetool/imagetool
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(3000 6000 12000)

cmake --preset release >/dev/null
cmake --build --preset release --target imagetool >/dev/null

# A folder of `count` empty files named `prefix` and their number.
make_clashing() {  # folder, count, prefix
    [ -d "$1" ] && return
    mkdir -p "$1"
    (cd "$1" && for ((i = 0; i < $2; i++)); do : >"$3$i.dat"; done)
}

long_udf=$(printf 'u%.0s' {1..140})
long_hfs=$(printf 'h%.0s' {1..40})
printf "%-6s %8s %12s %16s\n" form names ours_s genisoimage_s
for n in "${counts[@]}"; do
    make_clashing "$work/udf$n" "$n" "$long_udf"
    make_clashing "$work/hfs$n" "$n" "$long_hfs"
    read -r ours _ < <(measure "$imagetool" image --format 16 "$work/udf$n" "$work/ours.img")
    read -r peer _ < <(measure genisoimage -quiet -udf -o "$work/peer.img" "$work/udf$n")
    printf "%-6s %8d %12s %16s\n" udf "$n" "$ours" "$peer"
    read -r ours _ < <(measure "$imagetool" image --format 1 "$work/hfs$n" "$work/ours.img")
    read -r peer _ < <(measure genisoimage -quiet -hfs -o "$work/peer.img" "$work/hfs$n")
    printf "%-6s %8d %12s %16s\n" hfs "$n" "$ours" "$peer"
done
