#!/usr/bin/env bash
# The Windows build against the Linux build on the same show: pictures at a
# few show times (--snapshot) and the song (--wav), the Windows program run
# under Wine. The show is deterministic, so wherever the two differ, the two
# C runtimes' sin and pow have rounded differently; the comparison says how
# many cells, render pixels and samples differ and by how much.
# Usage: windows_smoke.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."

linux=$(realpath "$1")
windows=$(realpath "$2")
seconds=${SHADESHOW_SMOKE_SECONDS:-30,100,180}
# MinGW-w64 links its own sin and pow into the program, and they agree with
# glibc's on every value the show computes: the outputs are the same to the
# bit. So any difference fails; it is small even when it matters (the show's
# floating-point mode left unset changes 5 cells at 30 s). A newer runtime
# that rounds differently may need these loosened.
max_cells=${SHADESHOW_SMOKE_MAX_CELLS:-0}
max_sample_difference=${SHADESHOW_SMOKE_MAX_SAMPLE_DIFFERENCE:-0}

out=$windows/smoke
rm -rf "$out"
mkdir -p "$out/linux" "$out/windows"
wine_run=(cmake/wine-run.sh "$windows/wine")

"$linux/shadeshow" --snapshot "$seconds" --out "$out/linux" > /dev/null
"$linux/shadeshow" --wav "$out/linux/song.wav"
"${wine_run[@]}" "$windows/shadeshow.exe" --snapshot "$seconds" --out "$out/windows" > /dev/null
"${wine_run[@]}" "$windows/shadeshow.exe" --wav "$out/windows/song.wav"

files=()
for s in ${seconds//,/ }; do
    files+=("snapshot-$s.png" "render-$s.png")
done
files+=(song.wav)
echo "Linux and Windows (Wine) outputs of the show:"
"$linux/tests/compare_show_outputs" --max-cells="$max_cells" --max-sample-difference="$max_sample_difference" \
    "$out/linux" "$out/windows" "${files[@]}"
