#!/usr/bin/env bash
# A cross-built program against the Linux x86-64 build on the same show:
# pictures at a few show times (--snapshot) and the song (--wav), the other
# program run under its emulator (Wine for windows, qemu-user for aarch64).
# The show is deterministic, so wherever the two differ, the two C runtimes'
# sin and pow have rounded differently; the comparison says how many cells,
# render pixels and samples differ and by how much. For windows also the
# --record output in both looks and both colour modes: the escape-sequence
# encoder is one, so the bytes must be the same (but for two titles).
# Usage: cross_smoke.sh windows|aarch64 LINUX_BUILD_DIR OTHER_BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."

kind=$1
linux=$(realpath "$2")
other=$(realpath "$3")
seconds=${SHADESHOW_SMOKE_SECONDS:-30,100,180}
case $kind in
windows)
    # MinGW-w64 links its own sin and pow into the program, and they agree
    # with glibc's on every value the show computes.
    run=(cmake/wine-run.sh "$other/wine")
    program=$other/shadeshow.exe
    ;;
aarch64)
    # glibc's own sinf and powf, on the arm64 multiarch C library; GCC
    # contracts no multiply-add there either (-ffp-contract=off).
    run=(qemu-aarch64 -L /)
    program=$other/shadeshow
    ;;
*) echo "usage: cross_smoke.sh windows|aarch64 LINUX_BUILD_DIR OTHER_BUILD_DIR" >&2; exit 2 ;;
esac
# So the outputs are the same to the bit and any difference fails; it is
# small even when it matters (the show's floating-point mode left unset
# changes 5 cells at 30 s). A C runtime that rounds differently may need
# these loosened.
max_cells=${SHADESHOW_SMOKE_MAX_CELLS:-0}
max_sample_difference=${SHADESHOW_SMOKE_MAX_SAMPLE_DIFFERENCE:-0}

out=$other/smoke
rm -rf "$out"
mkdir -p "$out/linux" "$out/$kind"

"$linux/shadeshow" --snapshot "$seconds" --out "$out/linux" > /dev/null
"$linux/shadeshow" --wav "$out/linux/song.wav"
"${run[@]}" "$program" --snapshot "$seconds" --out "$out/$kind" > /dev/null
"${run[@]}" "$program" --wav "$out/$kind/song.wav"

files=()
for s in ${seconds//,/ }; do
    files+=("snapshot-$s.png" "render-$s.png")
done
files+=(song.wav)
echo "Linux x86-64 and $kind outputs of the show:"
"$linux/tests/compare_show_outputs" --max-cells="$max_cells" --max-sample-difference="$max_sample_difference" \
    "$out/linux" "$out/$kind" "${files[@]}"

if [ "$kind" = windows ]; then
    # Small and sparse, so four recordings cost seconds: 40 x 20 cells at
    # 2 frames per second of show time.
    for look in "shade 16" "shade truecolor" "half 16" "half truecolor"; do
        set -- $look
        name=record-$1-$2.cast
        options=(--size 40x20 --fps 2 --cells "$1" --colors "$2")
        "$linux/shadeshow" "${options[@]}" --record "$out/linux/$name" > /dev/null
        "${run[@]}" "$program" "${options[@]}" --record "$out/$kind/$name" > /dev/null
        # Two titles come from the C runtime, not the encoder: the temporary
        # one that finds the window from rand(), which glibc and Microsoft's
        # runtime make differently, and the frame rate from printf, which in
        # glibc rounds its last digit in the show's rounding mode (toward zero).
        for system in linux "$kind"; do
            sed -E 's/\]2;[ABQRabqr]{80}/]2;TEMPORARY-TITLE/g; s/Framerate:[0-9]+\.[0-9]+/Framerate:RATE/g' \
                "$out/$system/$name" > "$out/$system/$name.compared"
        done
        if ! cmp -s "$out/linux/$name.compared" "$out/$kind/$name.compared"; then
            echo "$kind --record $1 cells, $2 colours: the bytes differ from Linux's ($out/$kind/$name)" >&2
            exit 1
        fi
        echo "--record $1 cells, $2 colours: the same $(stat -c %s "$out/linux/$name") bytes"
    done
fi
