// The 4:2:0 conversion of the MP4 and WebM pictures.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "video/yuv_picture.h"

namespace {

struct Planes {
    std::vector<uint8_t> y, u, v;
};

// A picture of width x height pixels, 2 x 2 blocks: the colour of block
// (x, y) is colourAt(x, y).
template <typename ColourAt>
Planes convert(uint32_t width, uint32_t height, ColourAt colourAt)
{
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const std::array<uint8_t, 3> c = colourAt(x, y);
            for (int i = 0; i < 3; ++i)
                rgb[(size_t(y) * width + x) * 3 + size_t(i)] = c[size_t(i)];
        }
    // Strides wider than the rows, as FFmpeg's frames have them.
    const int strides[3] = {int(width) + 5, int(width / 2) + 3, int(width / 2) + 7};
    Planes p;
    p.y.assign(size_t(strides[0]) * height, 0);
    p.u.assign(size_t(strides[1]) * height / 2, 0);
    p.v.assign(size_t(strides[2]) * height / 2, 0);
    uint8_t* const planes[3] = {p.y.data(), p.u.data(), p.v.data()};
    convertToYuv420(rgb.data(), width, height, planes, strides);
    return p;
}

struct ColourCase {
    std::array<uint8_t, 3> rgb;
    uint8_t y, u, v;  // BT.601 in the studio range, as the standard's tables give them
};

class FlatColour : public testing::TestWithParam<ColourCase> {};

TEST_P(FlatColour, IsTheStandardsValue)
{
    const ColourCase c = GetParam();
    const Planes p = convert(4, 2, [&](uint32_t, uint32_t) { return c.rgb; });
    EXPECT_EQ(p.y[0], c.y);
    EXPECT_EQ(p.y[3], c.y);
    EXPECT_EQ(p.y[9 + 3], c.y);  // second row
    EXPECT_EQ(p.u[1], c.u);
    EXPECT_EQ(p.v[1], c.v);
}

INSTANTIATE_TEST_SUITE_P(Colours, FlatColour,
                         testing::Values(ColourCase{{0, 0, 0}, 16, 128, 128}, ColourCase{{255, 255, 255}, 235, 128, 128},
                                         ColourCase{{128, 128, 128}, 126, 128, 128},
                                         ColourCase{{255, 0, 0}, 81, 90, 240}, ColourCase{{0, 255, 0}, 145, 54, 34},
                                         ColourCase{{0, 0, 255}, 41, 240, 110}));

TEST(YuvPicture, ColourOfABlockIsTheMeanOfItsFourPixelsAndBrightnessStaysSharp)
{
    // Black and white columns: every 2 x 2 block is half white, a mid grey
    // in colour, while each pixel keeps its own brightness.
    const Planes p = convert(4, 4, [](uint32_t x, uint32_t) {
        const uint8_t level = x % 2 ? 255 : 0;
        return std::array<uint8_t, 3>{level, level, level};
    });
    EXPECT_EQ(p.y[0], 16);
    EXPECT_EQ(p.y[1], 235);
    EXPECT_EQ(p.u[0], 128);
    EXPECT_EQ(p.v[0], 128);
    // A red block beside a blue one: each block keeps its own colour.
    const Planes q = convert(4, 2, [](uint32_t x, uint32_t) {
        return x < 2 ? std::array<uint8_t, 3>{255, 0, 0} : std::array<uint8_t, 3>{0, 0, 255};
    });
    EXPECT_EQ(q.v[0], 240);
    EXPECT_EQ(q.u[1], 240);
}

}  // namespace
