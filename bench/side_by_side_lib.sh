# Helpers shared by the side-by-side benchmark scripts (sourced, not run).

# Makes a folder of `files` files of `size` random bytes, 200 to a subfolder.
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

# Makes a folder holding one file of `bytes` random bytes.
make_big() {  # folder, bytes
    [ -d "$1" ] && return
    mkdir -p "$1"
    head -c "$2" /dev/urandom >"$1/big.bin"
}

# Runs a command under GNU time; prints "seconds peak_kb".
measure() {
    local log status=0
    log=$(mktemp)
    /usr/bin/time -f "%e %M" -o "$log" "$@" >/dev/null 2>&1 || status=$?
    # A command that failed has no time worth comparing.
    if [ "$status" -eq 0 ]; then cat "$log"; else echo "failed(exit:$status) -"; fi
    rm -f "$log"
}

# Prints one line comparing our command with a peer's on the same warm folder.
compare_commands() {  # label, folder, peer name, "our command" , "peer command"
    local label=$1 dir=$2 peer=$3 bytes
    find "$dir" -type f -exec cat {} + >/dev/null  # warm the page cache
    bytes=$(du -sb "$dir" | cut -f1)
    read -r ours_s ours_kb < <(measure $4)
    read -r theirs_s theirs_kb < <(measure $5)
    awk -v l="$label" -v p="$peer" -v b="$bytes" -v os="$ours_s" -v ok="$ours_kb" -v ts="$theirs_s" -v tk="$theirs_kb" 'BEGIN {
        o = b / os / 1e9; t = b / ts / 1e9;
        printf "%-12s %8.2f GB  ours %6.2f GB/s  %6.1f MB peak | %s %6.2f GB/s  %6.1f MB peak | ratio %.2f\n",
               l, b / 1e9, o, ok / 1024, p, t, tk / 1024, o / t }'
}

# The cores this process may use, less one (at least one), as a taskset list.
usable_cores() {
    python3 -c 'import os; c = sorted(os.sched_getaffinity(0)); print(",".join(map(str, c[:max(1, len(c) - 1)])))'
}

# Seconds of one command writing the file `out` on cores `cpus`, up to the end of a final
# sync; the file removed. "failed" when the command failed.
synced_seconds() {  # cpus, out, command...
    local cpus=$1 out=$2 start end
    shift 2
    rm -f "$out"
    sync
    start=$(date +%s.%N)
    taskset -c "$cpus" "$@" >/dev/null 2>&1 || { rm -f "$out"; echo failed; return; }
    sync
    end=$(date +%s.%N)
    rm -f "$out"
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

# Makes `folder` of `files` files of `min` to `max` random bytes, `per` to a subfolder; an
# existing folder is kept, so shapes made once serve later runs.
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
