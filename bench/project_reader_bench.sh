#!/usr/bin/env bash
# Hand-made project files past what their windows keep, each opened on the command line in the
# release build under the stall probe (budget 100 ms) and /usr/bin/time: whether it was
# refused or opened, the alert it told, the first and last items kept, the time until they
# showed, the longest main-thread stall, the peak memory and that memory per kept item.
# What was kept is read back from a Save As of the opened project. A start over the
# temporary files a killed run left gives the time until its window showed and until the
# files were gone.
#
#   bench/project_reader_bench.sh [CASE...]
#       cases: those of tests/gui-e2e/large_reader_cases.py, CASES and LEFTOVER_CASES
#       (default: all)
# The files (up to 500 MB each) are written once into $BENCH_WORK/reader-files.
set -euo pipefail
cd "$(dirname "$0")/.."

script=tests/gui-e2e/large_reader_cases.py
cases=("$@")
[ ${#cases[@]} -eq 0 ] && mapfile -t cases < <(/usr/bin/python3 -c "
import sys; sys.path.insert(0, 'tests/gui-e2e')
from large_reader_cases import CASES, LEFTOVER_CASES
print('\n'.join(list(CASES) + list(LEFTOVER_CASES)))")
artifacts=${BENCH_WORK:-$(mktemp -d /tmp/qm-reader-bench-XXXXXX)}

cmake --preset release >/dev/null
cmake --build --preset release --target quillmar quillmar_media quillmar_sound >/dev/null

status=0
rows=()
for case in "${cases[@]}"; do
    echo "== $case"
    out=$(dbus-run-session -- /usr/bin/python3 "$script" \
        --app build-release/App/quillmar --resources Resources --artifacts "$artifacts" \
        --case "$case" --limit 900 2>&1 | grep -v '^dbus-daemon') || status=$?
    echo "$out"
    row=$(sed -n 's/^row: //p' <<<"$out" | tail -1)
    stall=$(sed -n 's/^main-thread stall of .*: longest \([0-9.]*\) ms.*/\1/p' <<<"$out" | sort -n | tail -1)
    rows+=("${row:-$case | failed | | | | |} | ${stall:-?} ms")
done

echo
echo "case | file | alert (or refusal) | files kept (a Save As read back): count, first..last | to shown | peak RSS | per kept item | longest stall"
printf '%s\n' "${rows[@]}"
exit $status
