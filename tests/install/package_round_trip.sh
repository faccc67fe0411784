#!/usr/bin/env bash
# The Debian package as a user meets it: installed with apt-get, both
# programs on the PATH under their names, the show's pictures the same bytes
# as the build's, the manual pages found by man, the authoring guide's
# example compiled by the installed compiler and shown; then purged, and
# nothing of it left.
#
#   tests/install/package_round_trip.sh DEB BUILD_DIR
set -euo pipefail
deb=$(realpath "${1:?usage: package_round_trip.sh DEB BUILD_DIR}")
build=$(realpath "${2:?usage: package_round_trip.sh DEB BUILD_DIR}")
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "package round trip: $*" >&2
    exit 1
}

$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >&2
files=$(dpkg -L shadeshow)

[ "$(command -v shadeshow)" = /usr/bin/shadeshow ] || fail "shadeshow is not /usr/bin/shadeshow on the PATH"
[ "$(command -v shadeshow-compile)" = /usr/bin/shadeshow-compile ] || fail "shadeshow-compile is not on the PATH"
[ "$(shadeshow --version)" = "$("$build/shadeshow" --version)" ] || fail "the installed version differs from the build's"
# debian/changelog and CMakeLists.txt each give the version.
[ "$(shadeshow --version)" = "shadeshow $(dpkg-deb -f "$deb" Version)" ] ||
    fail "the package's version differs from the program's"

# Both built-in shows, each as the build draws it.
[ "$(shadeshow --shows)" = "$("$build/shadeshow" --shows)" ] || fail "the package's built-in shows differ from the build's"
for show in tour orrery; do
    shadeshow --show $show --snapshot 10 --out "$work/installed-$show" > /dev/null
    "$build/shadeshow" --show $show --snapshot 10 --out "$work/built-$show" > /dev/null
    for picture in snapshot-10.png render-10.png; do
        cmp "$work/installed-$show/$picture" "$work/built-$show/$picture" ||
            fail "$show: $picture differs from the build's"
    done
done

for page in shadeshow shadeshow-compile; do
    man -w "$page" > /dev/null || fail "man finds no page for $page"
done

# The guide's example, taken from the installed guide as a reader would.
guide=/usr/share/doc/shadeshow/authoring.md
[ -e "$guide" ] || guide=$guide.gz
block() { zcat -f "$guide" | awk -v open='```'"$1" '$0 == open { inside = 1; next } /^```/ { inside = 0 } inside'; }
block scene > "$work/scene.txt"
block score > "$work/score.txt"
[ -s "$work/scene.txt" ] && [ -s "$work/score.txt" ] || fail "no scene or score example in $guide"
(cd "$work" && shadeshow-compile scene.txt score.txt room.bin > /dev/null) || fail "the guide's example does not compile"
shadeshow --content "$work/room.bin" --snapshot 2 --out "$work/room" > /dev/null || fail "the example does not show"

$sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q shadeshow >&2
if dpkg-query -W -f='${db:Status-Status}' shadeshow 2> /dev/null | grep -qvx not-installed; then
    fail "dpkg still knows shadeshow"
fi
left=()
while IFS= read -r path; do
    # The folders the package shares with others stay.
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        continue
    fi
    if [ -e "$path" ] || [ -L "$path" ]; then
        left+=("$path")
    fi
done <<< "$files"
if [ -e /usr/share/doc/shadeshow ]; then
    left+=(/usr/share/doc/shadeshow)
fi
[ ${#left[@]} -eq 0 ] || fail "left behind after purge: ${left[*]}"
hash -r
if command -v shadeshow > /dev/null || command -v shadeshow-compile > /dev/null; then
    fail "shadeshow or shadeshow-compile still on the PATH"
fi
echo "package round trip: $(basename "$deb") installed, run, compared and purged" >&2
