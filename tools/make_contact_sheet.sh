#!/bin/sh
# Makes docs/contact-sheet.png: a snapshot of the show every 10 s, tiled.
# Usage: tools/make_contact_sheet.sh BUILD_DIR [CONTENT_FILE]
# (BUILD_DIR holds the shadeshow and tools/contact_sheet programs.)
set -eu
build=$1
content=${2:-}
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
times=10,20,30,40,50,60,70,80,90,100,110,120,130,140,150,160,170,180
if [ -n "$content" ]; then
    "$build/shadeshow" --content "$content" --snapshot "$times" --out "$shots" --colors=16 > /dev/null
else
    "$build/shadeshow" --snapshot "$times" --out "$shots" --colors=16 > /dev/null
fi
files=""
for t in $(echo "$times" | tr ',' ' '); do
    files="$files $shots/snapshot-$t.png"
done
# 6 columns of 3 rows; each 640 x 800 picture shrunk by 4 to 160 x 200.
"$build/tools/contact_sheet" docs/contact-sheet.png 6 4 $files
echo docs/contact-sheet.png
