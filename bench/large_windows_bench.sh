#!/usr/bin/env bash
# The window suite's scale cases at the program's own sizes, in the release build, where their
# speed and the stall budget (100 ms) are measured; the sanitizer suite runs them at sizes that
# prove their behaviour. Each case prints how long its work took and the longest main-thread
# stall, and fails past the budget, as in the suite.
#
#   bench/large_windows_bench.sh [CASE...]
#       cases: data-add-cap data-drop-cap (a folder whose links make more than the 2^20 items
#       a layout holds, added through the panel, cancelled on the way and burnt; and dropped),
#       data-project-300000 (a project of 300,000 files opened, saved, closed and reopened)
#       (default: these three); and by name: data-burn-measure (Save As of an empty project,
#       then a layout close to the cap: Burn's measure cancelled, Burn Options cancelled, Quit
#       while measuring), audio-drop-99 (99 tracks dropped, all 99 rows dragged to a second
#       audio window), play-list-import (the play-list imports in a new profile),
#       open-panel-20000 add-panel-20000 (the file panel over a home of 20,000 files, opened 7
#       times through File > Open... and through a data project's Add..., with each opening's
#       figures; tests/gui-e2e/large_panel_cases.py --openings N for another count, --files N
#       for another home), left-out-alerts (the left-out alert of an audio drop, an MP3 drop
#       and an MP3 Add... of a folder, each the first adding of a fresh program, with a
#       damaged sound file of gigabytes among the files), first-uses (the launch, a data
#       project's New Folder, the first key typed and the quit's question, with the files the
#       window system's libraries read at those first uses out of the page cache)
# Steps print their own time and longest stall ("step: ..."). The panel cases run in the
# locale a user has (LANG, en_US.UTF-8 when unset or C): the panels sort a folder's names in
# its collation.
set -euo pipefail
cd "$(dirname "$0")/.."

cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(data-add-cap data-drop-cap data-project-300000)
artifacts=${BENCH_WORK:-$(mktemp -d /tmp/qm-windows-bench-XXXXXX)}

cmake --preset release >/dev/null
cmake --build --preset release --target quillmar quillmar_media quillmar_sound >/dev/null

script_of() {
    case $1 in
        data-project-*) echo tests/gui-e2e/large_project_cases.py ;;
        *-panel-*) echo tests/gui-e2e/large_panel_cases.py ;;
        play-list-import) echo tests/gui-e2e/play_list_import_cases.py ;;
        left-out-alerts) echo tests/gui-e2e/left_out_alert_cases.py ;;
        first-uses) echo tests/gui-e2e/first_use_cases.py ;;
        *) echo tests/gui-e2e/large_adding_cases.py ;;
    esac
}

locale_of() {
    case $1 in
        *-panel-*) case ${LANG:-C} in C|C.*|POSIX) echo en_US.UTF-8 ;; *) echo "$LANG" ;; esac ;;
        *) echo "${LANG:-C}" ;;
    esac
}

# The suite drags 40 rows; the benchmark all 99.
arguments_of() {
    case $1 in
        audio-drop-99) echo --dragged-rows 99 ;;
    esac
}

status=0
for case in "${cases[@]}"; do
    echo "== $case"
    start=$SECONDS
    LANG=$(locale_of "$case") dbus-run-session -- /usr/bin/python3 "$(script_of "$case")" \
        --app build-release/App/quillmar --resources Resources --artifacts "$artifacts" \
        --build build-release --case "$case" --limit 900 $(arguments_of "$case") || status=$?
    echo "$case: $((SECONDS - start)) s in all"
done
exit $status
