#!/usr/bin/env bash
# Hand-made project files of every kind past what their windows keep, at the cap, past the
# document limit and damaged, each opened on the command line in the release build under the
# stall probe (budget 100 ms) and /usr/bin/time: whether it was refused or opened, the alerts it
# told, what a Save of a project that opened short showed (the Save panel, never a write over
# its file), the items kept of each block with the first and last of them, the time until they
# showed, the peak memory against its bound, that memory per kept item and the longest
# main-thread stall, one row a run (a project saved as the program saves it is reopened in a
# run of its own, a row of its own). What was kept is read back from a Save As of the opened
# project. The memory's bound is over the kind's empty project, its first case. A start over
# the temporary files a killed run left gives the time until its window showed and until the
# files were gone.
#
#   bench/project_reader_bench.sh [CASE...]
#       cases: those of tests/gui-e2e/large_reader_cases.py, CASES and LEFTOVER_CASES
#       (default: all, in table order)
# The files (up to 500 MB each) are written once into $BENCH_WORK/reader-files;
# BENCH_JOBS (default 2) limits the build's jobs.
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
cmake --build --preset release -j"${BENCH_JOBS:-2}" \
    --target quillmar quillmar_media quillmar_sound >/dev/null

status=0
rows=()
for case in "${cases[@]}"; do
    echo "== $case"
    out=$(dbus-run-session -- /usr/bin/python3 "$script" \
        --app build-release/App/quillmar --resources Resources --artifacts "$artifacts" \
        --case "$case" --limit 1800 2>&1 | grep -v '^dbus-daemon') || status=$?
    echo "$out"
    # A run that stalled past the budget runs again: each run's last row.
    found=$(awk -F' [|] ' '/^row: /{ sub(/^row: /, ""); if (!($1 in row)) order[n++] = $1
                                    row[$1] = $0 }
                          END { for (i = 0; i < n; i++) print row[order[i]] }' <<<"$out")
    if [ -z "$found" ]; then
        found="$case | | $(grep -m1 '^FAILED: ' <<<"$out" || echo failed) | | | | | | |"
    fi
    mapfile -t -O ${#rows[@]} rows <<<"$found"
done

echo
echo "case | file | alerts (or refusal); what a Save showed | kept (a Save As read back):" \
     "count, first..last | to window | peak RSS | per kept item | memory bound | longest stall" \
     "| result"
printf '%s\n' "${rows[@]}"
exit $status
