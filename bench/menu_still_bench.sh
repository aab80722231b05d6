#!/usr/bin/env bash
# Draws and encodes one menu still per disc kind and runs the ffmpeg command line on the same
# page in the same run; prints seconds per still and the ratio.
#
#   bench/menu_still_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j3 --target menu_still_bench >/dev/null
QUILLMAR_RESOURCES=${QUILLMAR_RESOURCES:-$PWD/Resources} build-release/bench/menu_still_bench
