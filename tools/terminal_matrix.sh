#!/usr/bin/env bash
# Runs the show in every terminal emulator this machine can start on a
# private X server (Xvfb, software rendering), and in tmux and GNU screen
# inside xterm, the way a user would: from an interactive bash, typed and
# driven with xdotool. For each terminal it records what the checks found
# (title set and restored, Escape, Ctrl-C, Ctrl-Z then fg, keyboard mode
# handed back) and screenshots (truecolour half cells, after a resize,
# suspended, after fg, handed back, 16-colour shade cells), and makes a
# contact sheet of them.
#
#   tools/terminal_matrix.sh BUILD_DIR OUT_DIR [TERMINAL...]
#
# TERMINAL: xterm urxvt st mlterm lxterminal kitty alacritty foot tmux screen
# (default: all). foot speaks only Wayland; it runs in weston's X11 back end.
# Installs the terminals it lacks (Debian packages) when run as root.
# Writes OUT_DIR/NAME/*.png, OUT_DIR/NAME/checks.txt, OUT_DIR/matrix.tsv and
# OUT_DIR/sheet.png (one row per terminal).
set -u
build=$(cd "${1:?usage: terminal_matrix.sh BUILD_DIR OUT_DIR [TERMINAL...]}" && pwd) || exit 2
mkdir -p "${2:?usage: terminal_matrix.sh BUILD_DIR OUT_DIR [TERMINAL...]}" && out=$(cd "$2" && pwd) || exit 2
shift 2
terminals=("$@")
((${#terminals[@]})) || terminals=(xterm urxvt st mlterm lxterminal kitty alacritty foot tmux screen)
show=$build/shadeshow
sheet=$build/tools/contact_sheet
[[ -x $show && -x $sheet ]] || { echo "terminal_matrix: build shadeshow and contact_sheet in $build first" >&2; exit 2; }

packages=(xvfb xdotool x11-utils x11-apps imagemagick fonts-dejavu-core xterm rxvt-unicode stterm mlterm
    lxterminal kitty alacritty foot weston tmux screen)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    ((EUID == 0)) || { echo "terminal_matrix: missing ${missing[*]}" >&2; exit 2; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2 || exit 2
fi

# Short paths keep the typed commands short.
work=$(mktemp -d /tmp/matrix.XXXXXX)
ln -s "$show" "$work/s"
cat >"$work/rc" <<'EOF'
PS1='$ '
PROMPT_COMMAND=
unset HISTFILE
printf '\033]2;matrix-shell\007'
EOF
# Whether the terminal has synchronized output: its answer to DECRQM for
# mode 2026, read raw before the device attributes' answer ends the wait.
cat >"$work/probe" <<'EOF'
saved=$(stty -g)
stty -icanon -echo min 0 time 5
printf '\033[?2026$p\033[c'
sleep 0.5
dd bs=512 count=1 2>/dev/null | cat -v >decrqm
stty "$saved"
EOF
cat >"$work/tmux.conf" <<'EOF'
set -g default-terminal tmux-256color
set -ga terminal-overrides ',xterm*:Tc'
set -g set-titles on
set -g set-titles-string '#T'
set -g status off
EOF
cat >"$work/screenrc" <<'EOF'
startup_message off
altscreen on
truecolor on
termcapinfo xterm* 'hs:ts=\E]2;:fs=\007:ds=\E]2;\007'
defhstatus '^Et'
EOF

xvfb='' term='' weston=''
stop() { [[ -n $1 ]] && kill "$1" 2>/dev/null && sleep 0.3 && kill -9 "$1" 2>/dev/null; }
cleanup() {
    stop "$term"; stop "$weston"; stop "$xvfb"
    tmux -L matrix kill-server 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

font=DejaVu\ Sans\ Mono
shell=(bash --rcfile "$work/rc" -i)
# The command that opens terminal $1 at 100 x 36 cells running the shell.
launch() {
    case $1 in
    xterm) xterm -fa "$font" -fs 9 -u8 -geometry 100x36+0+0 -tn xterm-256color -xrm '*directColor: true' \
        +sb -e "${shell[@]}" ;;
    urxvt) urxvt -fn "xft:$font:size=9" -geometry 100x36+0+0 +sb -e "${shell[@]}" ;;
    st) stterm -f "$font:size=9" -g 100x36+0+0 -e "${shell[@]}" ;;
    mlterm) mlterm --fontsize=12 -g 100x36+0+0 -e "${shell[@]}" ;;
    lxterminal) lxterminal --geometry=100x36 --no-remote -e "${shell[*]}" ;;
    kitty) kitty -o font_family="$font" -o font_size=9 -o remember_window_size=no -o shell_integration=disabled -o initial_window_width=100c \
        -o initial_window_height=36c "${shell[@]}" ;;
    alacritty) alacritty -o font.size=9 -o window.dimensions.columns=100 -o window.dimensions.lines=36 \
        -e "${shell[@]}" ;;
    foot) WAYLAND_DISPLAY=matrix-wayland foot -f "$font:size=9" -W 100x36 "${shell[@]}" ;;
    tmux) xterm -fa "$font" -fs 9 -u8 -geometry 100x36+0+0 -tn xterm-256color -xrm '*directColor: true' +sb \
        -e tmux -L matrix -f "$work/tmux.conf" new-session "${shell[*]}" ;;
    screen) xterm -fa "$font" -fs 9 -u8 -geometry 100x36+0+0 -tn xterm-256color -xrm '*directColor: true' +sb \
        -e screen -c "$work/screenrc" "${shell[@]}" ;;
    esac
}

# The terminal's top-level window: the first visible one with a name, or
# weston's output window, in which foot runs.
window() {
    { xdotool search --onlyvisible --name . 2>/dev/null; xdotool search --onlyvisible --class weston 2>/dev/null; } |
        head -n1
}
title() { xdotool getwindowname "$wid" 2>/dev/null; }
type_line() {
    xdotool windowfocus "$wid" 2>/dev/null
    xdotool type --delay 15 "$1"
    xdotool key Return
}
key() { xdotool windowfocus "$wid" 2>/dev/null; xdotool key --clearmodifiers "$1"; }
# A shot that cannot be taken is black, so that the sheet's rows stay in step.
shot() {
    xwd -silent -id "$wid" | convert xwd:- -resize '640x520>' -background black -gravity northwest \
        -extent 640x520 "png:$dir/$1.png" 2>/dev/null || convert -size 640x520 xc:black "png:$dir/$1.png"
}
# Waits up to $2 seconds for file $1 to have content.
await_file() { for _ in $(seq $(($2 * 10))); do [[ -s $1 ]] && return 0; sleep 0.1; done; return 1; }
yes_no() { if "$@"; then echo yes; else echo NO; fi; }

run_terminal() {
    local name=$1
    dir=$out/$name
    rm -rf "$dir"; mkdir -p "$dir"
    local w=$work/$name
    mkdir -p "$w"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$w/display" 2>"$w/xvfb.log" &
    xvfb=$!
    await_file "$w/display" 5 || { echo "Xvfb did not start" >"$dir/checks.txt"; return; }
    export DISPLAY=:$(head -n1 "$w/display")
    if [[ $name == foot ]]; then
        export XDG_RUNTIME_DIR=$w/run
        mkdir -p -m 700 "$XDG_RUNTIME_DIR"
        weston --backend=x11-backend.so --socket=matrix-wayland --width=1000 --height=700 >"$w/weston.log" 2>&1 &
        weston=$!
        sleep 3
    fi
    launch "$name" >"$w/terminal.log" 2>&1 &
    term=$!
    wid=
    for _ in $(seq 200); do wid=$(window); [[ -n $wid ]] && break; sleep 0.1; done
    if [[ -z $wid ]] || ! kill -0 "$term" 2>/dev/null; then
        { echo "started: NO"; tail -n 3 "$w/terminal.log" "$w/weston.log" 2>/dev/null; } >"$dir/checks.txt"
        stop "$term"; stop "$weston"; stop "$xvfb"; term='' weston='' xvfb=''
        return
    fi
    sleep 2
    type_line "cd $w; sh ../probe; clear; stty -g >stty.before"
    sleep 1.5  # the probe reads the keyboard for half a second
    # Truecolour half cells filling the terminal; the title; a resize.
    # In a shell of its own: bash goes on with a list when its job stops. (bash,
    # not dash: after a Ctrl-C the show handled, bash goes on with the list.)
    type_line "bash -c '../s --cells half --colors truecolor --size fit; echo \$? >exit.escape'"
    sleep 4
    shot 1-truecolour-half
    local during; during=$(title)
    local size1; size1=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
    xdotool windowsize "$wid" 900 700
    sleep 2.5
    shot 2-resized
    local size2; size2=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
    # Ctrl-Z: the shell's screen and title, the keyboard mode as before; then fg.
    key ctrl+z
    sleep 1.5
    local stopped_title; stopped_title=$(title)
    type_line "stty -g >stty.stopped; jobs >jobs"
    sleep 1
    shot 3-suspended
    type_line "fg"
    sleep 2.5
    shot 4-fg
    # The fade-out after Escape draws 200 whole frames: slow terminals take a while.
    key Escape
    await_file "$w/exit.escape" 40
    sleep 0.5
    type_line "stty -g >stty.after"
    sleep 1
    local after_title; after_title=$(title)
    shot 5-handed-back
    # 16 colours, shade cells; Ctrl-C.
    type_line "bash -c '../s --colors 16 --size fit; echo \$? >exit.ctrlc'"
    sleep 4
    shot 6-sixteen-shade
    key ctrl+c
    await_file "$w/exit.ctrlc" 5
    sleep 0.5
    {
        echo "started: yes"
        echo "window: $size1, resized to $size2"
        echo "DECRQM 2026 answer: $(cat "$w/decrqm" 2>/dev/null)"
        local sync; sync=$(grep -o '2026;[0-9]' "$w/decrqm" 2>/dev/null)
        echo "synchronized output: $(yes_no [ "$sync" = '2026;1' -o "$sync" = '2026;2' ])"
        echo "title during the show: $during"
        echo "title while suspended: $stopped_title"
        echo "title after: $after_title"
        echo "title set: $(yes_no [ "${during#Framerate}" != "$during" -o "$during" = Testfensterchen ])"
        echo "title restored: $(yes_no [ "$stopped_title" = matrix-shell -a "$after_title" = matrix-shell ])"
        echo "escape ends the show: $(yes_no [ "$(cat "$w/exit.escape" 2>/dev/null)" = 0 ])"
        echo "ctrl-c ends the show: $(yes_no [ "$(cat "$w/exit.ctrlc" 2>/dev/null)" = 0 ])"
        echo "ctrl-z stops the job: $(yes_no grep -q Stopped "$w/jobs")"
        echo "keyboard mode while stopped as before: $(yes_no cmp -s "$w/stty.before" "$w/stty.stopped")"
        echo "keyboard mode after as before: $(yes_no cmp -s "$w/stty.before" "$w/stty.after")"
    } >"$dir/checks.txt"
    stop "$term"; stop "$weston"; stop "$xvfb"; term='' weston='' xvfb=''
    tmux -L matrix kill-server 2>/dev/null
}

for name in "${terminals[@]}"; do
    echo "terminal_matrix: $name" >&2
    run_terminal "$name"
    # A private X server now and then fails to come up: one more try.
    grep -q '^started: NO' "$out/$name/checks.txt" && sleep 1 && run_terminal "$name"
done

# The table: one line per terminal, the checks as columns.
{
    printf 'terminal'
    for name in "${terminals[@]}"; do
        [[ -s $out/$name/checks.txt ]] || continue
        sed -n 's/^\([^:]*\): \(yes\|NO\)$/\t\1/p' "$out/$name/checks.txt" | tr -d '\n'
        break
    done
    echo
    for name in "${terminals[@]}"; do
        printf '%s' "$name"
        if grep -q '^started: yes' "$out/$name/checks.txt" 2>/dev/null; then
            sed -n 's/^\([^:]*\): \(yes\|NO\)$/\t\2/p' "$out/$name/checks.txt" | tr -d '\n'
        else
            printf '\tdoes not start'
        fi
        echo
    done
} >"$out/matrix.tsv"

# The contact sheet: one row per terminal that started, its shots in order.
shots=()
for name in "${terminals[@]}"; do
    for f in "$out/$name"/[0-9]-*.png; do [[ -e $f ]] && shots+=("$f"); done
done
((${#shots[@]})) && "$sheet" "$out/sheet.png" 6 3 "${shots[@]}"
cat "$out/matrix.tsv"
