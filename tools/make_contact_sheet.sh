#!/bin/sh
# Makes docs/contact-sheet.png: 18 snapshots spread evenly over the show's
# flight, tiled.
# Usage: tools/make_contact_sheet.sh BUILD_DIR [CONTENT_FILE]
# (BUILD_DIR holds the shadeshow and tools/contact_sheet programs.)
set -eu
build=$1
content=${2:-}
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
"$build/tools/contact_sheet" docs/contact-sheet.png 6 4 $files
echo docs/contact-sheet.png
