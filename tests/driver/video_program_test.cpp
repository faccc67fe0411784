// Videos as a player reads them back: the lossless kind holds the very
// pictures --snapshot writes and the very samples --wav writes; the kinds for
// sharing carry their codecs at the asked length; bad requests leave no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <stb/stb_image.h>  // the implementation is in recording_program_test.cpp

#include "program_runner.h"
#include "small_content.h"
#include "video/gif_palette.h"
#include "video_decoder.h"

namespace {

constexpr uint32_t SOUND_RATE = 44100;
// Levels of 255 a lossy frame may differ from its snapshot on average: 4:2:0
// gives four pixels one colour, where the shade glyphs' dots alternate two
// (about 16 levels measured for MP4 and WebM).
constexpr double MEAN_LOSSY_DIFFERENCE = 24.0;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Picture readPng(const std::string& path)
{
    Picture picture;
    int channels = 0;
    uint8_t* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (pixels) {
        picture.rgb.assign(pixels, pixels + size_t(picture.width) * size_t(picture.height) * 3);
        stbi_image_free(pixels);
    }
    return picture;
}

// The snapshots at the given times, by time as written.
std::vector<Picture> snapshots(const std::vector<std::string>& picture, const std::string& from,
                               const std::vector<std::string>& times)
{
    const std::string dir = temporaryPath("video-shots");
    std::string list;
    for (const std::string& time : times)
        list += (list.empty() ? "" : ",") + time;
    std::vector<std::string> arguments = {"--snapshot", list, "--out", dir, "--from", from, "--replay", "0"};
    arguments.insert(arguments.end(), picture.begin(), picture.end());
    const ProgramRun run = runProgram(withArguments(arguments));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::vector<Picture> pictures;
    for (const std::string& time : times)
        pictures.push_back(readPng(dir + "/snapshot-" + time + ".png"));
    std::filesystem::remove_all(dir);
    return pictures;
}

// Whether a late start replays the beginning depends on how fast the machine
// is: --replay 0 always warms up at the start, for the same pictures on every run.
ProgramRun makeVideo(const std::string& path, const std::vector<std::string>& more)
{
    std::vector<std::string> arguments = {"--video", path};
    if (std::find(more.begin(), more.end(), "--from") != more.end())
        arguments.insert(arguments.end(), {"--replay", "0"});
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runProgram(withArguments(arguments));
}

// The song's stereo frames [first, end) as --wav writes them.
std::vector<int16_t> wavSamples(uint32_t first, uint32_t end)
{
    const std::string path = temporaryPath("video-song.wav");
    const ProgramRun run = runProgram(withArguments({"--wav", path}));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::remove(path.c_str());
    std::vector<int16_t> samples;
    constexpr size_t HEADER = 44;
    for (size_t value = size_t(first) * 2; value < size_t(end) * 2 && HEADER + value * 2 + 1 < bytes.size(); ++value)
        samples.push_back(int16_t(uint16_t(uint8_t(bytes[HEADER + value * 2])) |
                                  uint16_t(uint8_t(bytes[HEADER + value * 2 + 1])) << 8));
    return samples;
}

// The largest difference of any channel of any pixel, or 256 when the sizes differ.
int largestDifference(const Picture& expected, const std::vector<uint8_t>& rgb)
{
    if (expected.rgb.empty() || expected.rgb.size() != rgb.size())
        return 256;
    int largest = 0;
    for (size_t i = 0; i < rgb.size(); ++i)
        largest = std::max(largest, std::abs(int(expected.rgb[i]) - int(rgb[i])));
    return largest;
}

struct PictureCase {
    const char* name;
    std::vector<std::string> picture;  // size, cells, colours
    int scale = 1;                     // --cell-pixels: this many times 8 x 16
};

// Every pixel a square of scale x scale: half cells twice as large in each
// direction are their snapshot so scaled, pixel for pixel.
Picture scaled(const Picture& picture, int scale)
{
    Picture result{picture.width * scale, picture.height * scale, {}};
    result.rgb.resize(size_t(result.width) * size_t(result.height) * 3);
    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x)
            for (int k = 0; k < 3; ++k)
                result.rgb[(size_t(y) * size_t(result.width) + size_t(x)) * 3 + size_t(k)] =
                    picture.rgb[(size_t(y / scale) * size_t(picture.width) + size_t(x / scale)) * 3 + size_t(k)];
    return result;
}

class LosslessVideo : public testing::TestWithParam<PictureCase> {};

// A 1.2 s clip at the designed 25 frames a second: frame k is the picture
// shown at 20 s + k x 40 ms, the snapshot at that time.
TEST_P(LosslessVideo, FramesAreTheSnapshotsAndTheSoundIsTheWav)
{
    const std::vector<std::string>& picture = GetParam().picture;
    const int scale = GetParam().scale;
    const std::string path = temporaryPath("clip.mkv");
    std::vector<std::string> arguments = {"--fps", "25", "--from", "20", "--to", "21.2"};
    arguments.insert(arguments.end(), picture.begin(), picture.end());
    if (scale != 1)
        arguments.insert(arguments.end(),
                         {"--cell-pixels", std::to_string(8 * scale) + "x" + std::to_string(16 * scale)});
    const ProgramRun run = makeVideo(path, arguments);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string> times = {"20", "20.4", "20.8", "21.16"};
    const std::set<uint32_t> frames = {0, 10, 20, 29};
    const DecodedVideo video = decodeVideo(path, frames);
    std::remove(path.c_str());
    ASSERT_EQ(video.error, "");
    EXPECT_EQ(video.videoCodec, "ffv1");
    EXPECT_EQ(video.soundCodec, "flac");
    EXPECT_EQ(video.frames, 30u);
    const std::vector<Picture> shots = snapshots(picture, "20", times);
    size_t shot = 0;
    for (uint32_t frame : frames) {
        ASSERT_TRUE(video.pictures.count(frame)) << frame;
        EXPECT_EQ(largestDifference(scaled(shots[shot], scale), video.pictures.at(frame)), 0)
            << "frame " << frame << " at " << times[shot];
        shot += 1;
    }
    EXPECT_EQ(video.soundRate, int(SOUND_RATE));
    const std::vector<int16_t> song = wavSamples(20 * SOUND_RATE, 21 * SOUND_RATE + SOUND_RATE / 5);
    EXPECT_EQ(video.sound.size(), song.size());
    EXPECT_TRUE(video.sound == song);
}

INSTANTIATE_TEST_SUITE_P(Pictures, LosslessVideo,
                         testing::Values(PictureCase{"designed", {"--colors", "truecolor"}},
                                         PictureCase{"wideHalfCells",
                                                     {"--size", "120x40", "--cells", "half", "--colors", "16"}},
                                         PictureCase{"doubleHalfCells",
                                                     {"--size", "40x20", "--cells", "half", "--colors", "truecolor"},
                                                     2}),
                         [](const testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

struct SharedCase {
    const char* name;
    const char* extension;
    const char* videoCodec;
    const char* soundCodec;
    int soundRate;
    std::vector<std::string> picture;
    int width, height;  // the file's pixels
};

class SharedVideo : public testing::TestWithParam<SharedCase> {};

// The mean difference of all channels of all pixels, or 256 when the sizes differ.
double meanDifference(const Picture& expected, const std::vector<uint8_t>& rgb)
{
    if (expected.rgb.empty() || expected.rgb.size() != rgb.size())
        return 256.0;
    double sum = 0.0;
    for (size_t i = 0; i < rgb.size(); ++i)
        sum += std::abs(int(expected.rgb[i]) - int(rgb[i]));
    return sum / double(rgb.size());
}

// Two seconds at 30 frames a second: 60 frames, two seconds long within a
// frame, sound as long; the first frame the first snapshot, as near as
// 4:2:0 colour on single-pixel dots allows.
TEST_P(SharedVideo, CarriesItsCodecsForTheClipsLength)
{
    const SharedCase& c = GetParam();
    const std::string path = temporaryPath(std::string("clip") + c.extension);
    std::vector<std::string> arguments = {"--fps", "30", "--from", "20", "--to", "22"};
    arguments.insert(arguments.end(), c.picture.begin(), c.picture.end());
    const ProgramRun run = makeVideo(path, arguments);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const DecodedVideo video = decodeVideo(path, {0});
    std::remove(path.c_str());
    ASSERT_EQ(video.error, "");
    EXPECT_EQ(video.videoCodec, c.videoCodec);
    EXPECT_EQ(video.pixelFormat, "yuv420p");
    EXPECT_EQ(video.width, c.width);
    EXPECT_EQ(video.height, c.height);
    EXPECT_EQ(video.frames, 60u);
    EXPECT_NEAR(video.durationSeconds, 2.0, 1.0 / 30);
    EXPECT_EQ(video.soundCodec, c.soundCodec);
    EXPECT_EQ(video.soundRate, c.soundRate);
    EXPECT_NEAR(double(video.sound.size() / 2) / c.soundRate, 2.0, 1.0 / 30);
    const bool padded = c.width % 2 == 0 && run.errors.find("needs even sides") != std::string::npos;
    EXPECT_EQ(padded, c.picture.size() > 2) << run.errors;
    if (c.picture.empty()) {
        ASSERT_TRUE(video.pictures.count(0));
        const std::vector<Picture> shots = snapshots({}, "20", {"20", "21.5"});
        const double difference = meanDifference(shots[0], video.pictures.at(0));
        const double fromAnother = meanDifference(shots[1], video.pictures.at(0));
        std::printf("%s: the first frame differs from its snapshot by %.2f levels on average, from one 1.5 s "
                    "later by %.2f\n", c.name, difference, fromAnother);
        EXPECT_LT(difference, MEAN_LOSSY_DIFFERENCE);
        EXPECT_LT(difference, fromAnother);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SharedVideo,
    testing::Values(SharedCase{"mp4", ".mp4", "h264", "aac", 44100, {}, 640, 800},
                    SharedCase{"webm", ".webm", "vp9", "opus", 48000, {}, 640, 800},
                    // 41 x 25 cells of 7 x 15 pixels: 287 x 375, padded to even sides.
                    SharedCase{"oddSides", ".mp4", "h264", "aac", 44100,
                               {"--size", "41x25", "--cell-pixels", "7x15"}, 288, 376}),
    [](const testing::TestParamInfo<SharedCase>& info) { return info.param.name; });

struct GifCase {
    const char* name;
    std::vector<std::string> picture;
    int tolerance;  // shade cells show at most 16 colours, which a GIF palette holds exactly
};

class GifVideo : public testing::TestWithParam<GifCase> {};

TEST_P(GifVideo, FrameIsTheSnapshotWithinThePalettesRounding)
{
    const GifCase& c = GetParam();
    const std::string path = temporaryPath("clip.gif");
    std::vector<std::string> arguments = {"--fps", "25", "--from", "20", "--to", "20.4", "--size", "40x25"};
    arguments.insert(arguments.end(), c.picture.begin(), c.picture.end());
    const ProgramRun run = makeVideo(path, arguments);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const DecodedVideo video = decodeVideo(path, {5});
    std::remove(path.c_str());
    ASSERT_EQ(video.error, "");
    EXPECT_EQ(video.videoCodec, "gif");
    EXPECT_EQ(video.soundCodec, "");
    EXPECT_EQ(video.frames, 10u);
    std::vector<std::string> picture = {"--size", "40x25"};
    picture.insert(picture.end(), c.picture.begin(), c.picture.end());
    const Picture shot = snapshots(picture, "20", {"20.2"})[0];
    ASSERT_TRUE(video.pictures.count(5));
    EXPECT_LE(largestDifference(shot, video.pictures.at(5)), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, GifVideo,
    testing::Values(GifCase{"shadeCells", {"--colors", "truecolor"}, 0},
                    GifCase{"halfCells", {"--cells", "half", "--colors", "truecolor"}, GIF_GRID_ROUNDING}),
    [](const testing::TestParamInfo<GifCase>& info) { return info.param.name; });

struct BadCase {
    const char* name;
    std::string file;  // in the temporary folder unless absolute
    std::vector<std::string> more;
    int exitCode;
    const char* says;
};

class BadVideo : public testing::TestWithParam<BadCase> {};

TEST_P(BadVideo, LeavesNoFileAndSaysWhy)
{
    const BadCase& c = GetParam();
    const std::string folder = temporaryPath("bad-video");
    std::filesystem::create_directory(folder);
    writeFile(folder + "/file", {1});
    std::vector<std::string> more = c.more;
    for (std::string& argument : more)
        if (argument == "BROKEN") {
            argument = folder + "/broken.bin";
            std::vector<uint8_t> blob = smallContent(40, 4);
            blob.resize(blob.size() / 2);
            writeFile(argument, blob);
        }
    const std::string path = folder + "/" + c.file;
    const ProgramRun run = makeVideo(path, more);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename() != "broken.bin" && entry.path().filename() != "file")
            left.push_back(entry.path().filename().string());
    std::filesystem::remove_all(folder);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), c.exitCode == 2 ? 2 : 1) << run.errors;
    EXPECT_TRUE(left.empty()) << left.front();
}

INSTANTIATE_TEST_SUITE_P(
    Requests, BadVideo,
    testing::Values(BadCase{"unknownExtension", "show.avi", {}, 2, ".mp4 (H.264 and AAC), .webm"},
                    BadCase{"toBeforeFrom", "show.mkv", {"--from", "30", "--to", "20"}, 2, "must come after"},
                    BadCase{"brokenContent", "show.mkv", {"--content", "BROKEN"}, 1, "shadeshow: "},
                    // A folder that is a file: no user, root included, can write there.
                    BadCase{"unwritableFolder", "file/show.mp4", {}, 1, "cannot write"}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

// Stopped part-way, by Ctrl-C or a full disk: one line after the progress
// lines, exit status 1, and neither the video nor its part file left behind.
TEST(VideoStoppedPartWay, LeavesNoFileAndSaysWhy)
{
    const struct {
        const char* name;
        bool interrupt;
        unsigned long fileSizeLimit;
        const char* says;
    } cases[] = {{"Ctrl-C", true, 0, "interrupted"}, {"full disk", false, 256 * 1024, "cannot write"}};
    for (const auto& c : cases) {
        const std::string folder = temporaryPath("stopped-video");
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/show.mkv";
        ProgramOptions options = withArguments({"--video", path});
        if (c.interrupt)
            options.interruptOnceExists = path + ".part";
        options.fileSizeLimit = c.fileSizeLimit;
        const ProgramRun run = runProgram(options);
        const bool empty = std::filesystem::is_empty(folder);
        std::filesystem::remove_all(folder);
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.errors;
        const size_t lastLine = run.errors.rfind('\n', run.errors.size() - 2) + 1;
        EXPECT_EQ(run.errors.find("shadeshow: "), lastLine) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.says, lastLine), std::string::npos) << c.name << ": " << run.errors;
        EXPECT_TRUE(empty) << c.name;
    }
}

}  // namespace
