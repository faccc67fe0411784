// Runs of the show without a terminal, on the simulated 25 frames-per-second
// clock: pictures at chosen times (--snapshot) and a timing breakdown (--bench).
#pragma once

#include <string>
#include <vector>

#include "display/colour_mode.h"

struct Scene;
struct Song;
struct TextDisplay;
struct ShowPlatform;

struct SnapshotRequest {
    std::vector<double> seconds;  // show times, ascending
    std::string outputDirectory;
    ColourMode mode = ColourMode::TrueColour;
};

// Writes snapshot-<seconds>.png (the cells as the terminal shows them) and
// render-<seconds>.png (the raw render, scaled up) for every requested time:
// the first picture shown at or after it, the fade-out's pictures included
// (their render is the last one). <seconds> is the time as written, "10.01".
// Returns the file names written; throws std::runtime_error on a time after
// the show's last picture or a file that cannot be written.
std::vector<std::string> runSnapshots(Scene& scene, Song& song, TextDisplay& display,
                                      ShowPlatform& floatingPointMode, const SnapshotRequest& request);

// Runs the whole show headless and returns the timing report, one line per
// phase with median and 95th percentile, then frames per second.
std::string runBench(Scene& scene, Song& song, TextDisplay& display, ShowPlatform& floatingPointMode);
