#!/usr/bin/env bash
# The command line without a display: --help and --version answer and exit 0 (1 when the answer
# cannot be written), an unknown option exits 2 with a message, and a start without a display
# says so in one line and exits 1.
set -euo pipefail
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chmod 700 "$home"
failures=0

# matches FILE PATTERN: "-" wants the file empty.
matches() {
    if [ "$2" = - ]; then [ ! -s "$1" ]; else grep -Eq "$2" "$1"; fi
}

# expect STATUS STDOUT-PATTERN STDERR-PATTERN ARGUMENTS...
expect() {
    local status=$1 out_pattern=$2 err_pattern=$3
    shift 3
    local code=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" XDG_RUNTIME_DIR="$home" \
        "$program" "$@" >"$home/out" 2>"$home/err" || code=$?
    if [ "$code" != "$status" ] || ! matches "$home/out" "$out_pattern" ||
        ! matches "$home/err" "$err_pattern"; then
        echo "FAILED: quillmar $* -> status $code (wanted $status)"
        echo "  stdout: $(cat "$home/out")"
        echo "  stderr: $(cat "$home/err")"
        failures=$((failures + 1))
    fi
}

expect 0 '^Usage: quillmar \[OPTION\]\.\.\. \[FILE\]\.\.\.$' - --help
expect 0 '^Usage: quillmar' - -h
expect 0 '^quillmar [0-9]+\.[0-9]+' - --version
expect 0 '^quillmar [0-9]+\.[0-9]+' - some.qrz -v
expect 2 - "Unknown option 'frobnicate'" --frobnicate
expect 2 - "Try 'quillmar --help'" a.iso --frobnicate b.iso
# A text that cannot be written is a failure, said on stderr, as GNU tools do.
for option in --help --version; do
    code=0
    env -u DISPLAY HOME="$home" XDG_RUNTIME_DIR="$home" "$program" "$option" >/dev/full \
        2>"$home/err" || code=$?
    if [ "$code" != 1 ] || ! grep -q '^quillmar: write error: No space left on device$' "$home/err"; then
        echo "FAILED: quillmar $option >/dev/full -> status $code: $(cat "$home/err")"
        failures=$((failures + 1))
    fi
done
# No display: one line, no abort.
expect 1 - '^quillmar: cannot open a display$' some.qrz
if [ "$(wc -l <"$home/err")" != 1 ]; then
    echo "FAILED: the display message is not one line: $(cat "$home/err")"
    failures=$((failures + 1))
fi
expect 1 - '^quillmar: cannot open a display$' -display :9999 --quit-after-launch

((failures == 0)) && echo passed
exit $((failures > 0))
