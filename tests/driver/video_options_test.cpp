// --video's options as the command line reads them: the kind from the
// extension, the rate, the cell pixels and the clip, and one line for each
// mistake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/command_line.h"
#include "video/video_format.h"

namespace {

// One command line and what must come of it. A refused case leaves the numbers at their defaults,
// as they are compared only after acceptance; -1 is the value expected for a clip end that was not
// given.
struct VideoOptionCase {
    std::vector<const char*> arguments;
    const char* errorPart;  // empty: accepted
    uint32_t framesPerSecond = 0;
    uint32_t cellWidth = 0, cellHeight = 0;
    double fromSeconds = -1.0, toSeconds = -1.0;
};

// The accepted lines come first and also pin the defaults, 60 frames per second and cells of 8x16.
// The refused ones probe edges: a name that is nothing but an extension, trailing text after a
// size, a clip of no length (30 to 30), and clip or cell options without --video.
const VideoOptionCase videoOptionCases[] = {
    {{"--video", "show.mp4"}, "", 60, 8, 16},
    {{"--video=Show.MKV", "--fps", "25", "--cell-pixels", "12x24", "--from", "10", "--to", "20.5"}, "", 25, 12, 24,
     10.0, 20.5},
    {{"--video", "clip.gif", "--to", "3"}, "", 60, 8, 16, -1.0, 3.0},
    {{"--video", "show.avi"}, ".mp4 (H.264 and AAC), .webm (VP9 and Opus), .mkv (lossless FFV1 and FLAC) or .gif"},
    {{"--video", ".mp4"}, "must end in"},
    {{"--video", "show.mp4", "--cell-pixels", "1x16"}, "--cell-pixels needs WxH"},
    {{"--video", "show.mp4", "--cell-pixels", "8x16x"}, "--cell-pixels needs WxH"},
    {{"--video", "show.mp4", "--cell-pixels", "65x16"}, "--cell-pixels needs WxH"},
    {{"--video", "show.mp4", "--from", "30", "--to", "30"}, "--to 30 must come after the start at --from 30"},
    {{"--video", "show.mp4", "--to", "0"}, "must come after the start of the show"},
    {{"--video", "show.mp4", "--to", "-2"}, "--to needs a show time"},
    {{"--video", "show.mp4", "--fps", "101"}, "--fps needs a whole number"},
    {{"--video", "show.mp4", "--size", "fit"}, "no terminal to fit"},
    {{"--video", "show.mp4", "--wav", "song.wav"}, "cannot be combined"},
    {{"--to", "5"}, "--to is only used with --video"},
    {{"--record", "show.cast", "--cell-pixels", "8x16"}, "--cell-pixels is only used with --video"},
};

// Each case gets fresh options and a fresh error text, so nothing carries over from the one
// before.
TEST(VideoOptions, KindRateCellsAndClipFromTheCommandLine)
{
    for (const VideoOptionCase& c : videoOptionCases) {
        // The parser is handed a program name first, as main would get it.
        std::vector<const char*> argv = {"shadeshow"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(argv.begin(), argv.end())));
        CommandLine options;
        std::string error;
        const bool accepted = parseCommandLine(int(argv.size()), argv.data(), options, error);
        // Only a part of the message is compared, so the wording around it may change freely.
        if (*c.errorPart != '\0') {
            EXPECT_FALSE(accepted);
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            continue;
        }
        // A line wrongly refused ends the whole test here, since its options would mean nothing;
        // the other checks let the remaining cases run.
        ASSERT_TRUE(accepted) << error;
        EXPECT_EQ(options.mode, RunMode::Video);
        EXPECT_EQ(options.picture.size, SizeMode::Fixed);
        EXPECT_EQ(options.framesPerSecond, c.framesPerSecond);
        EXPECT_EQ(options.cellPixelWidth, c.cellWidth);
        EXPECT_EQ(options.cellPixelHeight, c.cellHeight);
        EXPECT_EQ(options.fromSeconds, c.fromSeconds);
        EXPECT_EQ(options.toSeconds, c.toSeconds);
    }
}

// The path with a dot in its directory shows that the ending of the file name decides, not the
// first extension found.
TEST(VideoOptions, ExtensionPicksTheKindInAnyLetterCase)
{
    const struct {
        const char* path;
        VideoFormat format;
    } cases[] = {{"a.mp4", VideoFormat::Mp4},
                 {"dir.mkv/a.WebM", VideoFormat::WebM},
                 {"a.Mkv", VideoFormat::Mkv},
                 {"a.gif", VideoFormat::Gif}};
    for (const auto& c : cases) {
        VideoFormat format = VideoFormat::Mp4;
        EXPECT_TRUE(videoFormatOf(c.path, format)) << c.path;
        EXPECT_EQ(format, c.format) << c.path;
    }
    // A known extension further inside the name does not count, nor do its letters without a dot.
    VideoFormat format;
    EXPECT_FALSE(videoFormatOf("a.mp4.part", format));
    EXPECT_FALSE(videoFormatOf("mp4", format));
}

}  // namespace
