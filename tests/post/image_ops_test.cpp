// Copying, bright pass, addition, scaling and the brightness measure.
#include <gtest/gtest.h>

#include "image_fixture.h"
#include "post/image.h"
#include "post/image_ops.h"

namespace {

using namespace postfixture;

// An equal size must leave both the pixel pointer and the pixel values alone. The sizes that
// follow are applied to the same image one after another, so each resize starts from the previous
// size.
TEST(ResizeImage, KeepsStorageAndContentsOnlyWhenTheSizeMatches)
{
    Image image(3, 2);
    fill(image, {1, 2, 3, 4});
    const float* before = image.pixels;
    resizeImage(image, 3, 2);
    EXPECT_EQ(image.pixels, before);
    EXPECT_EQ(image.pixel(2, 1)[3], 4.0f);

    // 2x3 holds six pixels just as 3x2 does, so a resize that compared only pixel counts would
    // leave width and height wrong. The rest grow to nine pixels, shrink to one and end at none,
    // where the fill writes nothing.
    const struct {
        uint32_t width, height;
    } sizes[] = {{2, 3}, {3, 3}, {1, 1}, {0, 0}};
    for (const auto& s : sizes) {
        resizeImage(image, s.width, s.height);
        EXPECT_EQ(image.width, s.width);
        EXPECT_EQ(image.height, s.height);
        fill(image, {5, 6, 7, 8});  // the new storage holds the new size (checked under the sanitizers)
    }
}

TEST(CopyImage, KeepsTheDestinationsStorageOnlyWhenTheSizeMatches)
{
    Image source(4, 3);
    fillRandom(source, 1, 5, 0, 100);
    const struct {
        const char* name;
        // 3x4 has the same twelve pixels as the 4x3 source but still counts as another size.
        uint32_t width, height;
        bool keepsStorage;
    } cases[] = {{"same size", 4, 3, true}, {"other size", 3, 4, false}, {"1 x 1", 1, 1, false}};
    for (const auto& c : cases) {
        Image destination(c.width, c.height);
        const float* before = destination.pixels;
        copyImage(source, destination);
        EXPECT_EQ(destination.pixels == before, c.keepsStorage) << c.name;
        ASSERT_EQ(destination.width, 4u);
        ASSERT_EQ(destination.height, 3u);
        // Twelve pixels of four floats, so the depth in channel 3 has to be copied too.
        for (uint32_t i = 0; i < 12 * 4; ++i)
            ASSERT_EQ(destination.pixels[i], source.pixels[i]) << c.name << ", float " << i;
    }
}

TEST(CopyImageScaled, RepeatsEachPixelFactorTimesBothWays)
{
    Image source(2, 1), destination(1, 1);
    setPixel(source, 0, 0, {1, 2, 3, 4});  // A
    setPixel(source, 1, 0, {5, 6, 7, 8});  // B
    copyImageScaled(source, destination, 2);
    ASSERT_EQ(destination.width, 4u);
    ASSERT_EQ(destination.height, 2u);
    // One row of expectations serves both destination rows, because the source has a single row: x
    // 0 and 1 come from A, x 2 and 3 from B.
    const float expected[4][4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {5, 6, 7, 8}, {5, 6, 7, 8}};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(destination.pixel(x, y)[k], expected[x][k]) << x << "," << y;

    // Factor 1 is a plain copy.
    Image bigger(7, 5), copied(1, 1), plain(1, 1);
    fillRandom(bigger, 2, 3, 0, 50);
    copyImageScaled(bigger, copied, 1);
    copyImage(bigger, plain);
    // Stops the test on a mismatch, since the loop below indexes both images by the one count.
    ASSERT_EQ(copied.pixelCount(), plain.pixelCount());
    for (uint32_t i = 0; i < plain.pixelCount() * 4; ++i)
        ASSERT_EQ(copied.pixels[i], plain.pixels[i]);
}

// Colours lose one before the clamp, so 1.5 gives 0.5 and exactly 1.0 gives 0. Channel 3 is
// clamped but not reduced: 12 stays 12, -3 becomes 0.
TEST(BrightPass, KeepsWhatLiesAboveOneAndClampsAllFourChannelsAtZero)
{
    const struct {
        float in[4], out[4];
    } cases[] = {
        {{1.5f, 0.5f, 2.0f, 12.0f}, {0.5f, 0, 1.0f, 12.0f}},
        {{0.2f, 0.2f, 0.2f, -3.0f}, {0, 0, 0, 0}},
        {{1.0f, -4.0f, 3.25f, 0.0f}, {0, 0, 2.25f, 0}},
    };
    Image image(3, 1);
    for (uint32_t i = 0; i < 3; ++i)
        setPixel(image, i, 0, {cases[i].in[0], cases[i].in[1], cases[i].in[2], cases[i].in[3]});
    brightPass(image);
    for (uint32_t i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(image.pixel(i, 0)[k], cases[i].out[k]) << "case " << i << ", channel " << k;
}

TEST(AddAndScale, WorkOnAllFourChannels)
{
    Image destination(3, 2), source(3, 2);
    fill(destination, {1, 2, 3, 4});
    fill(source, {0.5f, -1, 10, 100});
    // A last pixel unlike the others shows that the addition pairs pixels by position and runs to
    // the end.
    setPixel(source, 2, 1, {1, 1, 1, 1});
    addImage(destination, source);
    scaleImage(destination, 2);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 3; ++x) {
            const bool last = x == 2 && y == 1;
            // The sum comes first, then the doubling: (1 + 0.5) x 2 = 3 and (4 + 100) x 2 = 208,
            // at the last pixel (1 + 1) x 2 = 4.
            const float expected[4] = {last ? 4.0f : 3.0f, last ? 6.0f : 2.0f, last ? 8.0f : 26.0f,
                                       last ? 10.0f : 208.0f};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(destination.pixel(x, y)[k], expected[k]) << x << "," << y << " channel " << k;
        }
    }
}

// Walking the destination's pixel count would read past a smaller source.
TEST(AddImage, ImagesOfDifferentSizesAddOverTheRectangleBothCover)
{
    // The shared rectangle is 2x3: columns 0 and 1 become 1 + 2 = 3, columns 2 and 3 keep their 1,
    // and source rows 3 and 4 have nowhere to go.
    Image destination(4, 3), source(2, 5);
    fill(destination, {1, 1, 1, 1});
    fill(source, {2, 2, 2, 2});
    addImage(destination, source);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(destination.pixel(x, y)[0], x < 2 ? 3.0f : 1.0f) << x << "," << y;
}

TEST(MeasureBrightness, SumsTheColourOverWidthPlusHeight)
{
    Image image(80, 50);
    // The huge channel 3 would swamp the result if it were summed.
    fill(image, {0.325f, 0.325f, 0.325f, 1e6f});
    // 4000 x 0.975 x 0.333334 / 130, with float sums.
    EXPECT_NEAR(measureBrightness(image), 10.0f, 1e-3f);

    // The three channels count alike, channel 3 not at all.
    const struct {
        float pixel[4];
        // Each pixel's colours sum to 3, over 6 pixels, divided by width plus height, 2 + 3 = 5:
        // about 1.2.
        float expected;
    } cases[] = {
        {{3, 0, 0, 0}, 3 * 6 * 0.333334f / 5},
        {{0, 0, 3, 0}, 3 * 6 * 0.333334f / 5},
        {{1, 1, 1, 1e9f}, 3 * 6 * 0.333334f / 5},
        {{0, 0, 0, 7}, 0},
    };
    Image small(2, 3);
    for (const auto& c : cases) {
        fill(small, {c.pixel[0], c.pixel[1], c.pixel[2], c.pixel[3]});
        EXPECT_FLOAT_EQ(measureBrightness(small), c.expected);
    }
    // Width plus height is zero here, and a plain 0 / 0 would give NaN, which does not compare
    // equal to 0.
    Image empty(0, 0);
    EXPECT_EQ(measureBrightness(empty), 0.0f);
}

}  // namespace
