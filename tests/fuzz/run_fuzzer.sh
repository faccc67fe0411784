#!/bin/bash
# Builds the content fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it from the seed corpus for a bounded time.
# Usage: tests/fuzz/run_fuzzer.sh [SECONDS (default 60)] [BUILD_DIR (default build-fuzz)]
# New inputs go to BUILD_DIR/corpus, crashes to BUILD_DIR/crash-*; the seed corpus stays as committed.
set -euo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${2:-$root/build-fuzz}
mkdir -p "$build/corpus"
# The shipped blob seeds the run as it is now, without a copy to keep in step.
cp "$root/assets/content.bin" "$build/corpus/shipped_content.bin"

sources=(content/content_reader.cpp content/scene.cpp content/scene_loader.cpp content/chapters.cpp
         content/chapter_section.cpp post/image.cpp
         driver/animation.cpp music/song.cpp music/song_loader.cpp)
clang++ -std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root" "${sources[@]/#/$root/}" "$here/content_fuzzer.cpp" -o "$build/content_fuzzer"

# Leak detection is on: a refused blob must release what it allocated.
cd "$build"
./content_fuzzer -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    "$build/corpus" "$here/corpus"
