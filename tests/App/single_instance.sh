#!/usr/bin/env bash
# One running program per user, offscreen: a second start with a file hands it to the
# running program and exits 0, leaving the running program's temporary folder alone; the
# socket of a program that was killed is taken over by the next start.
set -euo pipefail
program=$1 drives=$2
home=$(mktemp -d)
first=""
cleanup() {
    [ -n "$first" ] && kill -KILL "$first" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
chmod 700 "$home"
mkdir -p "$home/config/quillmar"
cat >"$home/config/quillmar/defaults.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Skip Splash Window Switch</key><true/></dict></plist>
PLIST
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
    XDG_CACHE_HOME=$home/cache XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime \
    QT_QPA_PLATFORM=offscreen QM_EMULATED_DRIVES=$drives ASAN_OPTIONS=detect_leaks=0
mkdir -m 700 "$home/runtime"
socket=$home/runtime/quillmar/instance.socket

fail() {
    echo "FAILED: $*"
    exit 1
}

# Looks for a step a minute at most: on a busy machine a start can take long, and only a
# program that hangs runs out of it.
looks=600

# Waits until the program holds its lock (a later start then waits for it to listen). Looked
# up in the kernel's table: taking the lock to try it would disturb the program's start.
start_first() {
    "$program" >"$home/first.log" 2>&1 &
    first=$!
    for _ in $(seq "$looks"); do
        grep -Eq "FLOCK +ADVISORY +WRITE +$first " /proc/locks && return 0
        kill -0 "$first" 2>/dev/null || fail "the first program ended: $(cat "$home/first.log")"
        sleep 0.1
    done
    fail "the first program never listened on $socket"
}

# hand_over FILE: a second start must give FILE to the running program and exit 0.
hand_over() {
    local began ended code=0
    began=$(date +%s%N)
    timeout 60 "$program" "$1" >"$home/second.log" 2>&1 || code=$?
    ended=$(date +%s%N)
    [ "$code" = 0 ] || fail "the second start ended with $code: $(cat "$home/second.log")"
    echo "hand-over took $(((ended - began) / 1000000)) ms"
}

# A folder left by an earlier run: the first program's launch deletes it, which tells that
# the launch is through and the program answers a later start at once.
tempfolder=$home/cache/quillmar/VYRPYQ_TEMPDIR_1456AHG
await_launch() {
    for _ in $(seq "$looks"); do
        [ -e "$tempfolder" ] || return 0
        sleep 0.1
    done
    fail "the launch did not clean up the temporary folder"
}
mkdir -p -m 700 "$tempfolder"
start_first
await_launch
# A temporary folder in use by the first program.
mkdir -m 700 "$tempfolder"
echo recording >"$tempfolder/pyqt1"
hand_over "$home/Holiday Photos.qrz"
kill -0 "$first" 2>/dev/null || fail "the first program ended: $(cat "$home/first.log")"
[ -f "$tempfolder/pyqt1" ] || fail "the second start deleted the first one's temporary folder"

# A program killed outright leaves its socket behind; the next start takes it over.
kill -KILL "$first"
wait "$first" 2>/dev/null || true
first=""
[ -S "$socket" ] || fail "the killed program's socket is gone; nothing to take over"
start_first
await_launch  # the killed program's temporary folder is an earlier run's now
hand_over "$home/other.iso"
kill -0 "$first" 2>/dev/null || fail "the new first program ended: $(cat "$home/first.log")"
kill -TERM "$first"
wait "$first" 2>/dev/null || true
first=""
echo passed
