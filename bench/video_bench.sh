#!/bin/bash
# The --video goals on this machine: the whole show as MP4 at 80 x 50 cells
# and 60 fps, at 240 x 67 cells and 30 fps, and as lossless MKV at 80 x 50 and
# 25 fps (8 x 16 pixels a cell). Prints the wall time, the frames encoded a
# second, the video's length and the file's size of each, next to the show's
# own length. Figures are printed, never checked: they depend on the machine
# and its load.
#   bench/video_bench.sh BUILD_DIR [--short SECONDS] [NAME...]
# --short cuts every video to its first SECONDS of show time, for a quick
# look; NAMEs (80x50-60fps.mp4, 240x67-30fps.mp4, 80x50-25fps.mkv,
# 80x50-30fps.webm, 60x30-25fps.gif) pick some of the videos.
set -euo pipefail
build=$(realpath "${1:?usage: bench/video_bench.sh BUILD_DIR [--short SECONDS]}")
clip=()
if [ "${2:-}" = --short ]; then
    clip=(--to "${3:?--short needs seconds}")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-28s %9s %9s %9s %9s %12s\n' video "wall s" "cpu s" "frames/s" "video s" "MB"
run() {
    local name=$1
    shift
    local wall cpu summary frames seconds bytes
    summary=$(/usr/bin/time -o "$work/time" -f '%e %U %S' \
        "$build/shadeshow" --video "$work/$name" "${clip[@]}" "$@" 2> /dev/null | tail -n 1)
    wall=$(awk '{print $1}' "$work/time")
    cpu=$(awk '{print $2 + $3}' "$work/time")
    # "FILE: W x H pixels, N frames at F per second, S s, B bytes, made in ..."
    frames=$(sed -E 's/.* ([0-9]+) frames at .*/\1/' <<< "$summary")
    seconds=$(sed -E 's/.* per second, ([0-9.]+) s, .*/\1/' <<< "$summary")
    bytes=$(sed -E 's/.* ([0-9]+) bytes.*/\1/' <<< "$summary")
    awk -v n="$name" -v w="$wall" -v c="$cpu" -v f="$frames" -v v="$seconds" -v b="$bytes" \
        'BEGIN { printf "%-28s %9.1f %9.1f %9.1f %9.1f %12.1f\n", n, w, c, f / w, v, b / 1e6 }'
    rm -f "$work/$name"
}
# Any of them alone: bench/video_bench.sh BUILD_DIR [--short S] NAME...
only=("${@:2}")
[ "${2:-}" = --short ] && only=("${@:4}")
for spec in "80x50-60fps.mp4 --fps 60" "240x67-30fps.mp4 --fps 30 --size 240x67" "80x50-25fps.mkv --fps 25" \
    "80x50-30fps.webm --fps 30" "60x30-25fps.gif --fps 25 --size 60x30"; do
    read -r -a words <<< "$spec"
    if [ ${#only[@]} -eq 0 ] || [[ " ${only[*]} " == *" ${words[0]} "* ]]; then
        run "${words[@]}"
    fi
done
echo "goals: 80x50 mp4 at most 30 s; 240x67 mp4 at most the show's length (188 s); mkv at most 20 s"
