#!/usr/bin/env python3
"""Time from exec to the show's first picture in a pseudo-terminal.

Usage: bench/first_frame.py [--runs N] [--cols C] [--rows R] [--no-pixels] PROGRAM [ARGS...]

Starts PROGRAM (the show) on an 80 x 50 pseudo-terminal that reports its
pixel size (--no-pixels: one that does not, so the show asks for its cell
size), answers the show's questions as xterm would, and takes the time from
just before the fork to the start of the first picture after the window
title. Each run is stopped with SIGTERM once the
picture has begun. Prints every run and the median, in milliseconds.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import signal
import statistics
import struct
import termios
import time

TITLE = b"\x1b]2;Testfensterchen\x07"
# A picture begins with a synchronized update, a clear screen or the cursor
# at the top left (the set-up that follows the title does none of these).
PICTURE = re.compile(rb"\x1b\[\?2026h|\x1b\[2J|\x1b\[1;1H")
# xterm's answers: synchronized output known and reset, cells of 8 x 16
# pixels, and its device attributes (which end the show's wait).
ANSWERS = [(b"\x1b[?2026$p", b"\x1b[?2026;2$y"), (b"\x1b[16t", b"\x1b[6;16;8t"), (b"\x1b[c", b"\x1b[?62;22c")]


def one_run(program, cols, rows, pixels, timeout=5.0):
    master, slave = pty.openpty()
    xpixels, ypixels = (cols * 8, rows * 16) if pixels else (0, 0)
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, xpixels, ypixels))
    env = dict(os.environ, TERM="xterm-256color")
    env.pop("COLORTERM", None)
    began = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.close(master)
        os.execvpe(program[0], program, env)
    os.close(slave)
    seen = b""
    first = None
    try:
        while first is None and time.monotonic() - began < timeout:
            ready, _, _ = select.select([master], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(master, 65536)
            except OSError:
                break
            now = time.monotonic()
            before = len(seen)
            seen += data
            for question, answer in ANSWERS:
                if question in seen[max(0, before - len(question)):]:
                    os.write(master, answer)
            title = seen.find(TITLE)
            if title >= 0 and PICTURE.search(seen, title):
                first = (now - began) * 1000.0
    finally:
        stop(pid, master)
    return first


def stop(pid, master):
    """SIGTERM, reading on meanwhile: the show hands the terminal back with
    writes that would block on a full pseudo-terminal; SIGKILL after 5 s."""
    os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + 5.0
    while os.waitpid(pid, os.WNOHANG)[0] == 0:
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            break
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                pass
    os.close(master)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--cols", type=int, default=80)
    parser.add_argument("--rows", type=int, default=50)
    parser.add_argument("--no-pixels", action="store_true")
    parser.add_argument("program", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    if not options.program:
        parser.error("no program to run")
    times = []
    for _ in range(options.runs):
        ms = one_run(options.program, options.cols, options.rows, not options.no_pixels)
        print("no picture" if ms is None else f"{ms:.1f} ms")
        if ms is not None:
            times.append(ms)
    if times:
        print(f"median {statistics.median(times):.1f} ms over {len(times)} runs")


if __name__ == "__main__":
    main()
