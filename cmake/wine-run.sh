#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: headless, quiet, in a
# prefix of the build's own (set up on first use), with ALSA's null device as
# the sound card so that wave output really plays somewhere.
# Usage: wine-run.sh PREFIX [--console] PROGRAM [ARGUMENTS...]
#   --console  runs it on an 80 x 50 pseudo-terminal, which Wine makes a console of.
set -euo pipefail

prefix=$1
shift
console=false
if [ "${1:-}" = --console ]; then
    console=true
    shift
fi

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64  # Debian's wine64 without the wine package
export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko installers at set-up; a test may switch sound drivers off.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
unset DISPLAY WAYLAND_DISPLAY

# alsa-lib reads ~/.asoundrc; this home has nothing else.
export HOME=$prefix-home
if [ ! -f "$HOME/.asoundrc" ]; then
    mkdir -p "$HOME"
    printf 'pcm.!default { type null }\n' > "$HOME/.asoundrc"
fi

# Tests may start in parallel: the first sets the prefix up, the others wait.
(
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
        "$wine" wineboot -i > /dev/null 2>&1
    fi
) 9> "$prefix.lock"

run() {
    if $console; then
        command=$(printf '%q ' "$wine" "$@")
        script -qec "stty cols 80 rows 50 2>/dev/null; exec $command" /dev/null < /dev/null
    else
        "$wine" "$@"
    fi
}

# Now and then Wine fails to start a program at all: it ends at once with a
# loader status and no output, as WINEDEBUG=-all keeps its reason quiet. A
# program that fails that soon is started once more, saying so: a failure of
# its own comes again and stays a failure, and one that takes longer is never
# repeated.
started=$EPOCHREALTIME
status=0
run "$@" || status=$?
if [ "$status" -ne 0 ]; then
    elapsed_ms=$(( (${EPOCHREALTIME/./} - ${started/./}) / 1000 ))
    if [ "$elapsed_ms" -lt "${WINE_RUN_START_FAILURE_MS:-400}" ]; then
        echo "wine-run.sh: Wine ended $1 with status $status after $elapsed_ms ms, before it could run; starting it again" >&2
        status=0
        run "$@" || status=$?
    fi
fi
exit "$status"
