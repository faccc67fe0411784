#!/usr/bin/env bash
# Installs what a Debian 12 machine is missing, builds, and then either starts
# the show (./setup.sh show [OPTIONS]), serves the web page
# (./setup.sh web, at http://127.0.0.1:8000), builds the Debian package
# (./setup.sh package) or runs the whole test suite (./setup.sh test): the
# plain build, the package installed and removed again, the web page in
# headless Chromium, the Windows build under Wine, the sanitizer build, the
# fuzzers and the aarch64 build under qemu-user.
set -euo pipefail
cd "$(dirname "$0")"

task=${1:-}
shift || true
case $task in
show | web | package | test) ;;
*) echo "usage: ./setup.sh show [shadeshow options] | ./setup.sh web | ./setup.sh package | ./setup.sh test" >&2; exit 2 ;;
esac

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libstb-dev)
if [ "$task" != web ]; then
    # --video: FFmpeg's libraries (the tests read the videos back with them too).
    packages+=(libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev)
fi
if [ "$task" = web ] || [ "$task" = test ]; then
    packages+=(emscripten)
fi
if [ "$task" = package ] || [ "$task" = test ]; then
    # The manual pages, the package build and its check.
    packages+=(help2man build-essential debhelper dpkg-dev lintian man-db)
fi
if [ "$task" = test ]; then
    # The page's tests: Chromium driven by puppeteer-core from npm.
    packages+=(chromium)
    command -v npm > /dev/null || packages+=(npm)
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev sox clang libclang-rt-14-dev tmux asciinema libembree-dev)
    # The Windows build: MinGW-w64 (posix threads), GoogleTest's sources, Wine to run it.
    packages+=(g++-mingw-w64-x86-64-posix googletest wine64)
    # The aarch64 build: the cross compiler, qemu-user to run it, SDL2 for arm64 (multiarch, below).
    packages+=(g++-aarch64-linux-gnu qemu-user libsdl2-dev:arm64 libc6:arm64 libstdc++6:arm64)
fi
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
if [ "$task" = test ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing ${missing[*]}" >&2
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$task" = show ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSHADESHOW_TESTS=OFF -DSHADESHOW_BENCHMARKS=OFF >&2
    cmake --build build --target shadeshow -j "$jobs" >&2
    exec ./build/shadeshow "$@"
fi

# The web page: the show compiled with Emscripten into build-web/site, a
# folder of static files.
build_web() {
    # Debian's Emscripten finds its acorn module only through NODE_PATH when
    # a newer Node.js comes first on PATH.
    export NODE_PATH=/usr/share/nodejs
    # Its library cache must be writable: a copy of Debian's where it is not.
    if [ ! -w /usr/share/emscripten/cache ]; then
        [ -d build-web-cache ] || cp -r /usr/share/emscripten/cache build-web-cache 2> /dev/null || mkdir -p build-web-cache
        export EM_CACHE=$PWD/build-web-cache
    fi
    emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DSHADESHOW_TESTS=OFF \
        -DSHADESHOW_BENCHMARKS=OFF >&2
    cmake --build build-web -j "$jobs" >&2
    # The threaded module, into the same folder.
    emcmake cmake -S . -B build-web-threads -G Ninja -DCMAKE_BUILD_TYPE=Release -DSHADESHOW_TESTS=OFF \
        -DSHADESHOW_BENCHMARKS=OFF -DSHADESHOW_WEB_THREADS=ON -DSHADESHOW_SITE_DIR="$PWD/build-web/site" >&2
    cmake --build build-web-threads -j "$jobs" >&2
}
if [ "$task" = web ]; then
    build_web
    echo "Serving the show at http://127.0.0.1:8000 (Ctrl-C stops)" >&2
    exec python3 web/serve.py build-web/site 8000
fi

# The Debian package, built from a copy of the sources in build-deb/, where
# the .deb lands (dpkg-buildpackage writes beside the source folder), and
# checked by lintian, which must find no error and no warning. Prints the
# .deb's path. Only the two programs are built, on every core; no tests.
build_package() {
    local version source
    version=$(dpkg-parsechangelog -S Version)
    source=build-deb/shadeshow-$version
    rm -rf build-deb
    mkdir -p "$source"
    tar --exclude-vcs --exclude='./build*' --exclude=./out --exclude=node_modules -cf - . | tar -xf - -C "$source"
    # Called as $(build_package), where bash drops set -e: each step says so itself.
    (cd "$source" && DEB_BUILD_OPTIONS="nocheck noautodbgsym parallel=$jobs" dpkg-buildpackage -us -uc -b) >&2 ||
        return 1
    lintian --fail-on error,warning --display-info "build-deb/shadeshow_${version}_$(dpkg --print-architecture).changes" >&2 ||
        return 1
    echo "build-deb/shadeshow_${version}_$(dpkg --print-architecture).deb"
}
if [ "$task" = package ]; then
    deb=$(build_package)
    echo "The package is $PWD/$deb"
    echo "Install it with: sudo apt-get install $PWD/$deb"
    exit 0
fi

# The tests: a release build, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then bounded fuzzing runs of the content loader
# and of the authoring compilers.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"
# Start-up and memory on scenes of up to 96,480 triangles, printed.
bench/scale_scenes.sh build-test

# The package as a user meets it: installed with apt-get, its programs on the
# PATH, its pictures the build's to the byte, its manual pages found, the
# authoring guide's example compiled and shown; then removed, leaving nothing.
package_start=$SECONDS
deb=$(build_package)
tests/install/package_round_trip.sh "$deb" build-test
echo "Package build, check, install and removal: $((SECONDS - package_start)) s" >&2

# The web page in headless Chromium against the native program: the song and
# the pictures at two show times, audio, resizing, Escape, console errors;
# then the videos the program makes, played by the same browser.
build_web
(cd tests/web && npm ci --no-audit --no-fund)
node --test tests/web/grid_test.mjs tests/web/player_bar_test.mjs tests/web/show_choice_test.mjs
node tests/web/page_test.mjs build-web/site build-test/shadeshow build-web/page-test
# A short .mp4 and .webm clip made by the program play to their end in Chromium's <video>.
node tests/web/video_playback_test.mjs build-test/shadeshow build-web/video-test

# The same tests cross-built for Windows with MinGW-w64 and run under Wine
# (headless, in a prefix inside the build folder), then the Windows program's
# pictures and song compared with the Linux program's.
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows --output-on-failure -j "$jobs"
tests/smoke/cross_smoke.sh windows build-test build-windows

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHADESHOW_SANITIZE=ON -DSHADESHOW_BENCHMARKS=OFF
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

if [ -x tests/fuzz/run_fuzzer.sh ]; then
    tests/fuzz/run_fuzzer.sh 60
fi
# The scene and score compilers under the same sanitizers, a minute too.
tests/fuzz/run_source_fuzzer.sh 60

# The tests cross-built for aarch64 and run under qemu-user, then the aarch64
# program's pictures and song compared with the x86-64 program's. Not run
# there: the tests that start the program or the authoring tools as child
# processes (without binfmt_misc the kernel cannot start an aarch64 program),
# the whole designed show, which takes qemu ten minutes, and the death by
# SIGQUIT, after which qemu prints a line of its own; no sanitizer build either.
aarch64_start=$SECONDS
cmake -S . -B build-aarch64 -G Ninja -DCMAKE_BUILD_TYPE=Release -DSHADESHOW_BENCHMARKS=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
cmake --build build-aarch64 -j "$jobs"
ctest --test-dir build-aarch64 --output-on-failure -j "$jobs" --timeout 600 \
    -E '^(FirstContent|FirstContentScene|ProgramSize|Program|RecordingProgram|SnapshotProgram|PreviewProgram|AuthorMistakes|DocsExample|DesignedShow|CompileWatch|ContactSheetScript)\.|^ShowContent\.ToolWrites|^QuietMistakes\.TheProgram|^Signals/FatalSignal\..*/QUIT'
SHADESHOW_SMOKE_SECONDS=10,25 tests/smoke/cross_smoke.sh aarch64 build-test build-aarch64
echo "aarch64 build, tests and comparison: $((SECONDS - aarch64_start)) s" >&2
echo "All tests passed."
