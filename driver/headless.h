// Runs of the show without a terminal, on the simulated 25 frames-per-second
// clock: pictures at chosen times (--snapshot) and a timing breakdown (--bench).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "colour/colour_mode.h"
#include "driver/picture_layout.h"
#include "driver/show.h"
#include "driver/simulated_run.h"

struct Scene;
struct Song;
struct TextDisplay;
struct ShowPlatform;
class SongStream;

// The picture, threads, --from and its exposure of the run; the designed rate.
struct SnapshotRequest : SimulatedRun {
    std::vector<double> seconds;  // show times, ascending
    std::string outputDirectory;
    ColourMode mode = ColourMode::TrueColour;
};

// Writes snapshot-<seconds>.png (the cells as a terminal of the picture's
// size shows them) and render-<seconds>.png (the raw render, each sample the
// size it has on the screen) for every requested time, creating the output
// directory when it does not exist: the first picture shown at or after the
// time, the fade-out's pictures included (their render is the last one).
// <seconds> is the time as written, "10.01". Returns the file names written;
// throws std::runtime_error on a time after the show's last picture or a
// file that cannot be written.
std::vector<std::string> runSnapshots(Scene& scene, Song& song, TextDisplay& display,
                                      ShowPlatform& floatingPointMode, const SnapshotRequest& request);

// Runs the whole show headless with the picture asked for (a fixed size) on
// that many threads (0: one per core) and returns the timing report: the
// picture and threads, one line per phase with median and 95th percentile,
// then frames per second. songStream: the filler still making the song, if
// any. firstPresented, where given, is set to when the first picture was
// presented.
std::string runBench(Scene& scene, Song& song, TextDisplay& display, ShowPlatform& floatingPointMode,
                     const PictureRequest& picture, uint32_t threads = 0, SongStream* songStream = nullptr,
                     std::chrono::steady_clock::time_point* firstPresented = nullptr);
