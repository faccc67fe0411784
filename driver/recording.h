// The show as a terminal recording (--record): the bytes the terminal back
// end writes, stamped with the show time on the simulated clock, in an
// asciicast v2 file.
#pragma once

#include <cstdint>
#include <string>

#include "driver/picture_layout.h"
#include "driver/show.h"
#include "driver/simulated_run.h"

struct Scene;
struct Song;
struct TextDisplay;
struct ShowPlatform;
struct TerminalCapture;
class SongStream;

// The picture, threads, rate (1 to 100), --from and its exposure of the run.
struct RecordingRequest : SimulatedRun {
    std::string path;
    SongStream* songStream = nullptr;  // still making the song, if it is
};

struct RecordingSummary {
    uint64_t bytes = 0;            // of the whole file
    uint32_t events = 0;           // output lines
    uint32_t lastMilliseconds = 0; // the last event's time
};

constexpr const char* RECORDING_TITLE = "shadeshow";

// Runs the whole show on the simulated clock at the requested rate, on the
// capture's terminal of the picture's size, and writes everything the
// terminal is sent, set-up and restore included: the bytes of one moment of
// show time make one event. Throws std::runtime_error when the file cannot
// be written.
RecordingSummary runRecording(Scene& scene, Song& song, TextDisplay& display, TerminalCapture& capture,
                              ShowPlatform& floatingPointMode, const RecordingRequest& request);
