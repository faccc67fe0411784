#!/usr/bin/env bash
# CPU use of the show and of the terminal it draws in: the show runs in a
# detached tmux pane of each size, and once its first frame-rate title is up,
# the processor time of the show (all its threads) and of the tmux server
# over the next SECONDS seconds is printed as a percentage of one core, with
# the show's last frame-rate title.
#
#   tools/measure_cpu.sh PROGRAM [SECONDS] [-- SHOW OPTIONS...]
#
# Sizes 80x50 and 200x60, each with the default frame cap and with
# --max-fps 0. The sound goes to SDL's dummy driver.
set -euo pipefail
program=$(realpath "${1:?usage: measure_cpu.sh PROGRAM [SECONDS] [-- SHOW OPTIONS...]}")
shift
seconds=10
if [[ $# -gt 0 && $1 != -- ]]; then
    seconds=$1
    shift
fi
[[ ${1:-} == -- ]] && shift
extra=("$@")
command -v tmux > /dev/null || { echo "measure_cpu: tmux is not installed" >&2; exit 2; }
ticks_per_second=$(getconf CLK_TCK)

# User and system time of a process and all its threads, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

measure() {
    local size=$1 cap=$2 socket=shadeshow-cpu-$$-$size-${2// /}
    local tmux=(tmux -L "$socket" -f /dev/null)
    "${tmux[@]}" new-session -d -x "${size%x*}" -y "${size#*x}" \
        "exec env SDL_AUDIODRIVER=dummy $program $cap ${extra[*]}"
    local server show title=
    server=$("${tmux[@]}" display -p '#{pid}')
    show=$("${tmux[@]}" display -p '#{pane_pid}')
    for _ in $(seq 1200); do
        title=$("${tmux[@]}" display -p '#{pane_title}')
        [[ $title == Framerate* ]] && break
        sleep 0.1
    done
    local show_before server_before
    show_before=$(cpu_ticks "$show")
    server_before=$(cpu_ticks "$server")
    sleep "$seconds"
    local show_used=$(($(cpu_ticks "$show") - show_before)) server_used=$(($(cpu_ticks "$server") - server_before))
    title=$("${tmux[@]}" display -p '#{pane_title}')
    "${tmux[@]}" kill-server
    awk -v size="$size" -v cap="${cap:-default cap}" -v show="$show_used" -v server="$server_used" \
        -v hz="$ticks_per_second" -v s="$seconds" -v title="$title" 'BEGIN {
        printf "%-8s %-13s show %6.1f %%   tmux %6.1f %%   %s\n", size, cap, 100 * show / hz / s,
            100 * server / hz / s, title }'
}

for size in 80x50 200x60; do
    measure "$size" ""
    measure "$size" "--max-fps 0"
done
