#!/bin/bash
# Start-up and memory of the program on scenes far larger than the shipped
# show: one room with a sphere of 32, 48 and 64 segments, and two rooms with
# twelve 64-segment spheres (96,480 triangles). Compiles each scene
# (compile_show's tree line says which rule builds its tree), then times
# `shadeshow --content SCENE --snapshot 0` as a whole process and reads its
# peak memory. With --frames it also runs --bench at 80 x 50 and 200 x 60
# and prints the median frame, next to the shipped show's.
# Figures are printed, never checked: they depend on the machine.
#   bench/scale_scenes.sh BUILD_DIR [--frames]
set -euo pipefail
build=$(realpath "${1:?usage: bench/scale_scenes.sh BUILD_DIR [--frames]}")
frames=${2:-}
scenes=$(dirname "$(realpath "$0")")/scenes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median_frame() {
    "$build/shadeshow" "$@" --bench --size "$size" | awk '/^whole frame/ {print $4}'
}

printf '%-10s %9s  %-26s %9s %9s' scene triangles "tree rule" "start s" "peak MB"
[ "$frames" = --frames ] && printf ' %13s %13s' "80x50 ms" "200x60 ms"
printf '\n'
for name in shipped sphere32 sphere48 sphere64 rooms12; do
    content=()
    if [ "$name" = shipped ]; then
        triangles=3276
        rule="designed splitter search"
    else
        "$build/tools/compile_show" "$scenes/$name.txt" "$scenes/score.txt" "$work/$name.bin" \
            > "$work/$name.log" 2> /dev/null || true
        triangles=$(sed -n 's/.* \([0-9]*\) triangles.*/\1/p' "$work/$name.log" | head -1)
        rule=$(sed -n 's/^tree: \([^,]*\),.*/\1/p' "$work/$name.log")
        content=(--content "$work/$name.bin")
    fi
    /usr/bin/time -f '%e %M' -o "$work/time" "$build/shadeshow" "${content[@]}" --snapshot 0 --out "$work" > /dev/null
    read -r seconds kilobytes < "$work/time"
    printf '%-10s %9s  %-26s %9s %9d' "$name" "$triangles" "$rule" "$seconds" $((kilobytes / 1024))
    if [ "$frames" = --frames ]; then
        for size in 80x50 200x60; do
            printf ' %13s' "$(median_frame "${content[@]}")"
        done
    fi
    printf '\n'
done
