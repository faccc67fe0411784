#!/bin/sh
# Makes a contact sheet: 18 snapshots spread evenly over the show's flight,
# tiled into one picture.
# Usage: tools/make_contact_sheet.sh [--out FILE] BUILD_DIR [CONTENT_FILE]
# (BUILD_DIR holds the shadeshow and tools/contact_sheet programs.) FILE is
# contact-sheet.png in the current folder unless given; the committed
# docs/contact-sheet.png is written only when named with --out.
set -eu
usage="usage: tools/make_contact_sheet.sh [--out FILE] BUILD_DIR [CONTENT_FILE]"
out=
if [ "${1:-}" = --out ]; then
    [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
    out=$2
    shift 2
fi
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "$usage" >&2; exit 2; }
build=$1
content=${2:-}
if [ -z "$out" ]; then
    out=contact-sheet.png
    committed=$(cd "$(dirname "$0")/../docs" && pwd)/contact-sheet.png
    if [ "$(pwd)/contact-sheet.png" = "$committed" ]; then
        echo "make_contact_sheet: would overwrite the committed $committed; name it with --out to replace it" >&2
        exit 2
    fi
fi
for program in "$build/shadeshow" "$build/tools/contact_sheet"; do
    if [ ! -x "$program" ]; then
        echo "make_contact_sheet: no program $program (build it first)" >&2
        exit 1
    fi
done
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
shadeshow() {
    if [ -n "$content" ]; then
        "$build/shadeshow" --content "$content" "$@"
    else
        "$build/shadeshow" "$@"
    fi
}
# The show's length, from its answer to a time long after it: the last
# picture ends the 2 s fade-out (200 steps of 10 ms after the flight's last
# 40 ms frame).
answer=$(shadeshow --snapshot 1000000 --out "$shots" 2>&1 > /dev/null || true)
last=$(echo "$answer" | sed -n 's/.*last picture.* is at \([0-9.]*\) s, before.*/\1/p')
if [ -z "$last" ]; then
    echo "make_contact_sheet: cannot tell the show's length: $answer" >&2
    exit 1
fi
# Times in whole hundredths, written the way shadeshow names its files.
times=$(awk -v last="$last" 'BEGIN {
    flight = last - 2.03
    for (k = 1; k <= 18; ++k) {
        t = int(flight * k * 100 / 19) / 100
        printf "%s%g", (k > 1 ? "," : ""), t
    }
}')
shadeshow --snapshot "$times" --out "$shots" --colors=16 > /dev/null
files=""
for t in $(echo "$times" | tr ',' ' '); do
    files="$files $shots/snapshot-$t.png"
done
# 6 columns of 3 rows; each 640 x 800 picture shrunk by 4 to 160 x 200.
"$build/tools/contact_sheet" "$out" 6 4 $files
echo "$out"
