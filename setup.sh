#!/usr/bin/env bash
# Installs what a Debian 12 machine is missing, builds, and then either starts
# the show (./setup.sh show [OPTIONS]) or runs the whole test suite
# (./setup.sh test): the plain build, the Windows build under Wine, the
# sanitizer build and the fuzzer.
set -euo pipefail
cd "$(dirname "$0")"

task=${1:-}
shift || true
case $task in
show | test) ;;
*) echo "usage: ./setup.sh show [shadeshow options] | ./setup.sh test" >&2; exit 2 ;;
esac

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libstb-dev)
if [ "$task" = test ]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev sox clang libclang-rt-14-dev tmux asciinema)
    # The Windows build: MinGW-w64 (posix threads), GoogleTest's sources, Wine to run it.
    packages+=(g++-mingw-w64-x86-64-posix googletest wine64)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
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

# The tests: a release build, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a bounded fuzzing run of the content loader.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

# The same tests cross-built for Windows with MinGW-w64 and run under Wine
# (headless, in a prefix inside the build folder), then the Windows program's
# pictures and song compared with the Linux program's.
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows --output-on-failure -j "$jobs"
tests/smoke/windows_smoke.sh build-test build-windows

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHADESHOW_SANITIZE=ON -DSHADESHOW_BENCHMARKS=OFF
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

if [ -x tests/fuzz/run_fuzzer.sh ]; then
    tests/fuzz/run_fuzzer.sh 60
fi
echo "All tests passed."
