// The command line: with no arguments the show runs as designed; the options
// serve people who author content or want the picture or the music elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/frame_cap.h"
#include "driver/picture_layout.h"

constexpr uint32_t DEFAULT_VIDEO_FPS = 60;

enum class RunMode { Show, Help, Version, Snapshot, Bench, Wav, Record, Video, Chapters, Shows };

struct CommandLine {
    RunMode mode = RunMode::Show;
    std::string colours = "auto";         // auto, 16 or truecolor
    std::string console = "auto";         // auto, vt or classic: how the show draws on Windows
    std::string contentFile;              // empty: the built-in show showName names
    std::string showName;                 // --show: a built-in show; empty: the first
    // --snapshot: the times given in seconds, ascending; the chapter names
    // given join them, ascending still, once resolveChapterTimes has their times.
    std::vector<double> snapshotSeconds;
    std::vector<std::string> snapshotChapters;
    std::string outputDirectory;          // for --snapshot
    std::string wavFile;
    std::string recordFile;               // for --record
    std::string videoFile;                // for --video
    uint32_t framesPerSecond = 25;        // of the recording (25) or the video (60), 1 to 100
    // --cell-pixels: the pixels of one cell in a video, 2x2 to 64x128.
    uint32_t cellPixelWidth = 8;
    uint32_t cellPixelHeight = 16;
    uint32_t threads = 0;                 // that share each frame; 0: one per core
    // Frames a second the show in a terminal draws at most, 0 to
    // MAX_FRAME_CAP; 0: no cap.
    uint32_t maxFramesPerSecond = DEFAULT_FRAME_CAP;
    // The picture: auto size and shade cells unless asked; headless runs
    // (--snapshot, --bench, --record) take a fixed size, 80 x 50 unless asked.
    PictureRequest picture;
    // --from: show time of the first picture, seconds; negative: the start.
    double fromSeconds = -1.0;
    // --to: show time a video ends, seconds; negative: the show's end.
    double toSeconds = -1.0;
    // --loop A,B: the stretch the show plays over and over, seconds; both
    // negative without it.
    double loopStartSeconds = -1.0;
    double loopEndSeconds = -1.0;
    // Times given as chapter names, whose seconds are negative until
    // resolveChapterTimes has the show's chapters; empty: given in seconds
    // or not at all. --loop NAME fills loopStartChapter alone and plays that
    // chapter to the next one's start.
    std::string fromChapter, toChapter, loopStartChapter, loopEndChapter;
    bool loopOneChapter = false;  // --loop NAME
    bool watch = false;  // --watch: reload contentFile whenever it changes
    bool quiet = false;  // --quiet: no start-up progress lines
    // --replay: how long a later start may replay the show's beginning to find
    // its exposure, seconds.
    double replaySeconds = 1.0;
};

// False with a one-line reason in error when the arguments make no sense.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& result, std::string& error);

// Whether --from, --to, --loop and --snapshot name any chapter.
bool namesChapters(const CommandLine& options);

// The order of the times once all are seconds: --snapshot times not before
// --from, --loop's stretch ending after it starts and holding --from, --to
// after the start. False with a one-line reason in error.
bool checkTimeOrder(const CommandLine& options, std::string& error);

extern const char* const USAGE_TEXT;
