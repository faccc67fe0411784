#!/usr/bin/env python3
"""The authoring loop's latency: from saving a scene to the first picture that
shows the change in the terminal.

    tools/measure_preview_latency.py BUILD_DIR [--rounds N] [--loop A,B]
        [--scene FILE --score FILE --edit OLD=NEW]

Copies the scene and the score (the shipped show's unless named) into a
temporary folder, runs `compile_show --watch` on them and `shadeshow
--content out.bin --watch --loop A,B --colors 16` on an 80 x 50
pseudo-terminal (the loop keeps the camera where the edit shows), and then, N times, saves the scene with OLD replaced by NEW
and times three moments from the save: the compiler's rename of the blob,
and the first write the terminal receives that draws many cells in bright green
(a colour the unedited show must not hold between A and B; the default
edit turns the start hall's walls into glowing green ones). After each round the scene is
saved back and the script waits until the green has left the screen.
Prints each round and the medians in milliseconds.
"""

import argparse
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

# Bright green as the 16-colour terminal back end writes it: foreground 92,
# background 102, alone or among other parameters.
GREEN = re.compile(rb"\x1b\[(?:[0-9;]*;)?(?:92|102)(?:;[0-9;]*)?m")
# The unedited hall mixes a cell's colour from bright green now and then (at
# most 2 a write, seen on 80 x 50); the green walls bring 20 and more to
# nearly every write.
GREEN_WRITES = 10


def green(data):
    return len(GREEN.findall(data)) >= GREEN_WRITES

DEFAULT_EDIT = "material hallwall shadow 0,0,1 lit 4,2,7=material hallwall shadow 0,0,1 lit 0,15,0 glow 3"


class Terminal:
    """A program on a pseudo-terminal of 80 x 50 cells; every byte it writes is kept with its time."""

    def __init__(self, command, environment):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe(command[0], command, environment)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 80, 0, 0))
        self.chunks = []  # (time, bytes)

    def read(self, seconds):
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            ready, _, _ = select.select([self.fd], [], [], min(left, 0.01))
            if ready:
                try:
                    data = os.read(self.fd, 1 << 16)
                except OSError:
                    return
                self.chunks.append((time.monotonic(), data))

    def green_after(self, start):
        """Time of the first chunk after `start` that draws in bright green, or None."""
        for stamp, data in self.chunks:
            if stamp >= start and green(data):
                return stamp
        return None

    def green_in_last(self, seconds):
        now = time.monotonic()
        return any(green(data) for stamp, data in self.chunks if stamp >= now - seconds)

    def drawing_without_green(self, seconds):
        """Frames came in the last `seconds`, none of them in bright green."""
        now = time.monotonic()
        recent = [data for stamp, data in self.chunks if stamp >= now - seconds]
        return sum(map(len, recent)) > 20000 and not any(green(data) for data in recent)

    def stop(self):
        os.write(self.fd, b"\x1b")
        self.read(2.0)
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)


def wait_for_change(path, old_stamp, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            stat = os.stat(path)
            stamp = (stat.st_ino, stat.st_mtime_ns, stat.st_size)
            if stamp != old_stamp:
                return time.monotonic(), stamp
        except FileNotFoundError:
            pass
        time.sleep(0.001)
    return None, old_stamp


def file_stamp(path):
    stat = os.stat(path)
    return (stat.st_ino, stat.st_mtime_ns, stat.st_size)


def save(path, text):
    # As an editor saves: the file written in place.
    with open(path, "w") as file:
        file.write(text)


def main():
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="save-to-picture latency of the live preview")
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--loop", default="2,9")
    parser.add_argument("--scene", default=os.path.join(source, "assets/show/scene.txt"))
    parser.add_argument("--score", default=os.path.join(source, "assets/show/score.txt"))
    parser.add_argument("--edit", default=DEFAULT_EDIT)
    options = parser.parse_args()
    old, new = options.edit.split("=", 1)
    build = os.path.abspath(options.build)

    folder = tempfile.mkdtemp(prefix="preview-latency-")
    scene, score, blob = (os.path.join(folder, name) for name in ("scene.txt", "score.txt", "out.bin"))
    shutil.copy(options.scene, scene)
    shutil.copy(options.score, score)
    original = open(scene).read()
    if old not in original:
        sys.exit(f"measure_preview_latency: '{old}' is not in {options.scene}")
    edited = original.replace(old, new)

    compiler = subprocess.Popen([os.path.join(build, "tools/compile_show"), "--watch", scene, score, blob],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    environment = dict(os.environ, SDL_AUDIODRIVER="dummy", TERM="xterm-256color")
    environment.pop("COLORTERM", None)
    terminal = None
    try:
        wait_for_change(blob, None, 30)
        terminal = Terminal([os.path.join(build, "shadeshow"), "--content", blob, "--watch", "--loop", options.loop,
                             "--colors", "16", "--size", "80x50"], environment)
        # A whole round of the loop, after the start-up, must be free of the colour.
        first, last = (float(t) for t in options.loop.split(","))
        terminal.read(2.0 + last - first)
        if terminal.green_in_last(last - first):
            sys.exit("measure_preview_latency: the unedited show already draws bright green")
        rounds = []
        for round_number in range(options.rounds):
            stamp = file_stamp(blob)
            saved = time.monotonic()
            save(scene, edited)
            compiled, stamp = wait_for_change(blob, stamp, 10)
            terminal.read(3.0)
            shown = terminal.green_after(saved)
            if compiled is None or shown is None:
                print(f"round {round_number + 1}: no {'blob' if compiled is None else 'green picture'} within 10 s")
                continue
            rounds.append(((compiled - saved) * 1000, (shown - compiled) * 1000, (shown - saved) * 1000))
            print("round %d: compiled %4.0f ms, then on screen %4.0f ms later: %4.0f ms from the save" %
                  ((round_number + 1,) + rounds[-1]))
            save(scene, original)
            wait_for_change(blob, stamp, 10)
            for _ in range(40):
                terminal.read(0.5)
                if terminal.drawing_without_green(0.5):
                    break
        if rounds:
            medians = [statistics.median(column) for column in zip(*rounds)]
            print("median of %d: compiled %.0f ms, then on screen %.0f ms later: %.0f ms from the save" %
                  ((len(rounds),) + tuple(medians)))
    finally:
        if terminal:
            terminal.stop()
        compiler.terminate()
        compiler.wait()
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
