#!/bin/bash
# Builds the source fuzzer (the scene and score compilers) with clang
# (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs it for a
# bounded time, seeded with the shipped sources and the example of
# docs/authoring.md, each as scene, NUL byte, score.
# Usage: tests/fuzz/run_source_fuzzer.sh [SECONDS (default 60)] [BUILD_DIR (default build-fuzz)]
# New inputs go to BUILD_DIR/source-corpus, crashes to BUILD_DIR/crash-*.
set -euo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${2:-$root/build-fuzz}
corpus=$build/source-corpus
seeds=$build/source-seeds
mkdir -p "$corpus" "$seeds"
# Seeds made from the sources as they are now, without copies to keep in step.
{ cat "$root/assets/show/scene.txt"; printf '\0'; cat "$root/assets/show/score.txt"; } > "$seeds/shipped"
{
    sed -n '/^```scene$/,/^```$/p' "$root/docs/authoring.md" | sed '1d;$d'
    printf '\0'
    sed -n '/^```score$/,/^```$/p' "$root/docs/authoring.md" | sed '1d;$d'
} > "$seeds/docs_example"

authoring=(curves light_reach mix_check scene_geometry scene_source score_source segment_hits shapes show_checks
           show_compiler source_text textures)
authoring=("${authoring[@]/#/$root/tools/authoring/}")
sources=("${authoring[@]/%/.cpp}" "$root"/content/content_reader.cpp "$root"/content/content_writer.cpp
         "$root"/content/scene.cpp "$root"/content/scene_loader.cpp "$root"/content/chapters.cpp
         "$root"/content/chapter_section.cpp "$root"/post/image.cpp
         "$root"/music/song.cpp "$root"/music/song_loader.cpp "$root"/music/song_writer.cpp
         "$root"/music/synthesiser.cpp "$root"/music/parallel_synthesis.cpp "$root"/music/pitch_groups.cpp
         "$root"/platform/floating_point_mode.cpp)
clang++ -std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root" "${sources[@]}" "$here/source_fuzzer.cpp" -o "$build/source_fuzzer" -lpthread

# Inputs up to the size of the shipped sources, so that mutations of them are tried whole.
max_len=$(($(wc -c < "$seeds/shipped") + 1024))
cd "$build"
./source_fuzzer -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -max_len="$max_len" -dict="$here/sources.dict" "$corpus" "$seeds"
