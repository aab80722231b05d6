#!/usr/bin/env bash
# Decodes a 60-minute MP3, AAC (in .m4a) and FLAC file to CD-DA blocks with our decoder and
# with ffmpeg (one thread) in the same run, and prints both speeds, their ratio and the
# multiple of the 52x CD rate (7.8 MB/s).
#
#   bench/audio_side_by_side.sh [FILE...]
#
# Without arguments it makes the three files under $BENCH_WORK (default: a scratch folder
# under /tmp) from music-like noise and tones. QM_BENCH_MINUTES changes their length.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${QM_BENCH_MINUTES:-60}
work=${BENCH_WORK:-$(mktemp -d /tmp/qm-audio-bench-XXXXXX)}
bench=build-release/bench/audio_decode_bench

make_file() {  # output, codec arguments...
    local out=$1
    shift
    [ -f "$out" ] && return
    ffmpeg -nostdin -v error -y -f lavfi \
        -i "anoisesrc=color=pink:amplitude=0.2:sample_rate=44100:duration=$((minutes * 60))" \
        -f lavfi -i "sine=frequency=441:sample_rate=44100:duration=$((minutes * 60))" \
        -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo" "$@" "$out"
}

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
    make_file "$work/music.mp3" -c:a libmp3lame -b:a 192k
    make_file "$work/music.m4a" -c:a aac -b:a 192k
    make_file "$work/music.flac" -c:a flac
    files=("$work/music.mp3" "$work/music.m4a" "$work/music.flac")
fi

cmake --preset release >/dev/null
cmake --build --preset release --target audio_decode_bench >/dev/null
cat "${files[@]}" >/dev/null  # warm the page cache
"$bench" "${files[@]}"
