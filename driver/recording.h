// The show as a terminal recording (--record): the bytes the terminal back
// end writes, stamped with the show time on the simulated clock, in an
// asciicast v2 file.
#pragma once

#include <cstdint>
#include <string>

#include "driver/picture_layout.h"
#include "driver/show.h"

struct Scene;
struct Song;
struct TextDisplay;
struct ShowPlatform;
struct TerminalCapture;
class SongStream;

struct RecordingRequest {
    std::string path;
    uint32_t framesPerSecond = 25;  // of show time, 1 to 100
    PictureRequest picture = {SizeMode::Fixed, 80, 50, CellMode::Shade};
    uint32_t threads = 0;  // sharing each frame; 0: one per core
    ShowSpan span;         // --from: where the recording starts
    WarmStart warm;        // and the exposure it starts with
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
