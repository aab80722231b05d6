#!/usr/bin/env bash
# The program's own emulated drives answer to the variables the test tools know:
# QM_EMULATED_COMMAND_LOG gets a line per command, QM_EMULATED_TRACE a trace line on stderr.
set -euo pipefail
program=$1 drives=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chmod 700 "$home"
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home \
    QT_QPA_PLATFORM=offscreen QM_EMULATED_DRIVES=$drives \
    QM_EMULATED_COMMAND_LOG=$home/commands.log QM_EMULATED_TRACE=1 \
    "$program" --quit-after-launch 2>"$home/stderr" || fail "--quit-after-launch ended with $?"

# The launch reads each drive's capabilities: MODE SENSE (5A) of page 2A, on both drives.
for drive in 0 1; do
    grep -Eq "^$drive 1 [0-9]+ [0-9]+ 5a 0 2a( |\$)" "$home/commands.log" 2>/dev/null ||
        fail "no MODE SENSE of drive $drive in the command log: $(head -c 400 "$home/commands.log" 2>&1)"
done
grep -q '^emulated drive: 5A 00 2A ' "$home/stderr" ||
    fail "no MODE SENSE in the trace: $(head -c 400 "$home/stderr")"

((failures == 0)) && echo passed
exit $((failures > 0))
