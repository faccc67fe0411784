// The show as a video (--video): every picture on the simulated clock at the
// video's rate, painted as the snapshots are, and the song in step with it.
#pragma once

#include <cstdint>
#include <string>

#include "colour/colour_mode.h"
#include "driver/picture_layout.h"
#include "driver/show.h"
#include "driver/simulated_run.h"
#include "video/video_format.h"

struct Scene;
struct Song;
struct TextDisplay;
struct ShowPlatform;
class SongStream;

// The picture, threads, rate (1 to 100), --from and its exposure of the run.
struct VideoRequest : SimulatedRun {
    std::string path;  // written as path.part, renamed when complete
    VideoFormat format = VideoFormat::Mkv;
    int cellWidth = 8, cellHeight = 16;  // pixels
    ColourMode mode = ColourMode::TrueColour;
    uint32_t toMs = 0;     // show time the video ends; 0: after the fade-out
    // The song, made ahead on its own stream (song.pcm complete once the
    // stream is): the show's own song is released at its end.
    const Song* song = nullptr;
    SongStream* songStream = nullptr;
    bool progressOnTerminal = false;  // one line updated in place, else a line now and then
};

struct VideoSummary {
    uint32_t frames = 0;
    uint32_t width = 0, height = 0;  // pixels
    double seconds = 0.0;            // of video
    double encodingSeconds = 0.0;    // the machine took
    uint64_t bytes = 0;
};

// Runs the show and writes the video. Throws std::runtime_error with a
// one-line message when it cannot be written; no file is left then.
VideoSummary runVideo(Scene& scene, Song& song, TextDisplay& display, ShowPlatform& floatingPointMode,
                      const VideoRequest& request);
