#!/usr/bin/env bash
# Runs the whole launch offscreen with emulated drives and a scratch home, then quits.
set -euo pipefail
program=$1 drives=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chmod 700 "$home"
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home \
    QT_QPA_PLATFORM=offscreen QM_EMULATED_DRIVES=$drives \
    "$program" --quit-after-launch
