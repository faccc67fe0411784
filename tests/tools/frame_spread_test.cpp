// The uniformity measure of presented frames: one colour or black counts as
// flat, a picture does not; runs and windows are counted in 40 ms frames.
#include <gtest/gtest.h>

#include <vector>

#include "platform/console.h"
#include "tools/authoring/frame_spread.h"

namespace {

std::vector<ConsoleCell> filled(uint8_t character, uint16_t attributes)
{
    return std::vector<ConsoleCell>(80 * 50, ConsoleCell{character, attributes});
}

TEST(FrameSpread, OneColourAndBlackAreFlatAPictureIsNot)
{
    const std::vector<ConsoleCell> grey = filled(0xB1, 0x87);
    const FrameSpread g = measureFrame(grey.data(), uint32_t(grey.size()));
    EXPECT_EQ(g.distinctCells, 1u);
    EXPECT_NEAR(g.luminanceSpread, 0.0f, 1e-5f);
    EXPECT_GT(g.meanLuminance, 0.3f);
    EXPECT_TRUE(isFlat(g));

    const std::vector<ConsoleCell> black = filled(' ', 0x00);
    EXPECT_TRUE(isFlat(measureFrame(black.data(), uint32_t(black.size()))));

    // Left half white, right half black: two cells, a wide spread.
    std::vector<ConsoleCell> split = filled(' ', 0x00);
    for (size_t i = 0; i < split.size(); ++i)
        if (i % 80 < 40)
            split[i] = {' ', 0xF0};
    const FrameSpread s = measureFrame(split.data(), uint32_t(split.size()));
    EXPECT_EQ(s.distinctCells, 2u);
    EXPECT_NEAR(s.luminanceSpread, 0.5f, 0.01f);
    EXPECT_TRUE(isFlat(s)) << "two cells are too few to be a picture";

    // Every cell different in glyph or colour.
    std::vector<ConsoleCell> busy(80 * 50);
    const uint8_t glyphs[] = {' ', 0xB0, 0xB1, 0xB2};
    for (size_t i = 0; i < busy.size(); ++i)
        busy[i] = {glyphs[i % 4], uint16_t((i / 4) % 256)};
    EXPECT_FALSE(isFlat(measureFrame(busy.data(), uint32_t(busy.size()))));
}

TEST(FrameSpread, WindowsAndTheLongestFlatRun)
{
    const FrameSpread flat{1, 0.2f, 0.0f};
    const FrameSpread picture{40, 0.3f, 0.2f};
    std::vector<FrameSpread> frames(120, picture);
    for (size_t i = 30; i < 90; ++i)
        frames[i] = flat;  // 60 frames: 2.4 s
    frames[95] = flat;
    EXPECT_DOUBLE_EQ(longestFlatRun(frames), 2.4);

    const std::vector<WindowSpread> windows = groupWindows(frames, 50);
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0].flatFrames, 20u);
    EXPECT_EQ(windows[1].flatFrames, 41u);
    EXPECT_EQ(windows[2].frames, 20u);
    EXPECT_EQ(windows[2].flatFrames, 0u);
    EXPECT_DOUBLE_EQ(windows[1].startSeconds, 2.0);
    EXPECT_EQ(windows[1].fewestDistinct, 1u);
    EXPECT_FLOAT_EQ(windows[2].smallestSpread, 0.2f);
}

}  // namespace
