// Depth of field: disc radii from the relative distance to the focus, the
// depth test that keeps far pixels off near ones, and the averaging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "image_fixture.h"
#include "post/depth_of_field.h"
#include "post/image.h"
#include "platform/cpu_features.h"

namespace {

using namespace postfixture;

constexpr float FACTOR = 0.08f;
constexpr float FOCUS = 10.0f;

// The scatter as plainly as it can be written: every position of the clipped
// square, the disc and depth tests on each.
void referenceDepthOfField(Image& destination, const Image& source, float factor, float focus)
{
    const int w = int(source.width), h = int(source.height);
    std::fill(destination.pixels, destination.pixels + destination.pixelCount() * 4, 0.0f);
    const int a = int(float(w) * factor + 0.5f), b = int(float(h) * factor + 0.5f);
    const float r = std::sqrt(float(a * a + b * b) + 0.0001f);
    const float invFocus = 1.0f / focus;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float* s = source.pixel(x, y);
            const float c = std::min(std::fabs(s[3] - focus) * invFocus, 1.5f);
            const int radius = int(c * r);
            for (int yy = std::max(0, y - radius); yy <= std::min(h - 1, y + radius); ++yy) {
                for (int xx = std::max(0, x - radius); xx <= std::min(w - 1, x + radius); ++xx) {
                    if (source.pixel(xx, yy)[3] >= s[3] &&
                        (xx - x) * (xx - x) + (yy - y) * (yy - y) <= radius * radius) {
                        float* d = destination.pixel(xx, yy);
                        d[0] += s[0], d[1] += s[1], d[2] += s[2], d[3] += 1.0f;
                    }
                }
            }
        }
    }
    for (uint32_t i = 0; i < destination.pixelCount(); ++i)
        for (int k = 0; k < 3; ++k)
            destination.pixels[i * 4 + k] *= 1.0f / destination.pixels[i * 4 + 3];
}

// One bright pixel at (40, 25) on a black background that lies at least as
// far away: the pixels it reaches form a disc whose radius follows its depth.
TEST(DepthOfField, DiscRadiusFollowsTheRelativeDistanceFromTheFocus)
{
    const struct {
        const char* name;
        float depth, backgroundDepth;
        int radius;
    } cases[] = {
        {"in focus", FOCUS, FOCUS, 0},
        {"at depth 0", 0, FOCUS, 7},
        {"at twice the focus", 2 * FOCUS, 2 * FOCUS, 7},
        {"at 2.5 times the focus", 2.5f * FOCUS, 2.5f * FOCUS, 10},
        {"far beyond", 40 * FOCUS, 40 * FOCUS, 10},
        {"a little off focus", 1.2f * FOCUS, 1.2f * FOCUS, 1},
    };
    for (const auto& c : cases) {
        Image source(80, 50), destination(80, 50);
        fill(source, {0, 0, 0, c.backgroundDepth});
        setPixel(source, 40, 25, {1, 2, 3, c.depth});
        depthOfField(destination, source, FACTOR, FOCUS);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 80; ++x) {
                const int dx = x - 40, dy = y - 25;
                const bool reached = dx * dx + dy * dy <= c.radius * c.radius;
                ASSERT_EQ(destination.pixel(x, y)[0] > 0.0f, reached) << c.name << " at " << x << "," << y;
            }
        }
    }
}

// With a background in focus (radius 0) the pixel at depth 0 reaches each
// background pixel of its disc once: the average of black and it.
TEST(DepthOfField, AveragesTheContributionsThatReachAPixel)
{
    Image source(80, 50), destination(1, 1);
    fill(source, {0, 0, 0, FOCUS});
    setPixel(source, 40, 25, {1, 2, 3, 0});
    depthOfField(destination, source, FACTOR, FOCUS);
    ASSERT_EQ(destination.width, 80u);
    ASSERT_EQ(destination.height, 50u);
    const struct {
        int x, y;
        float expected;
    } cases[] = {{40, 25, 1.0f}, {47, 25, 0.5f}, {40, 32, 0.5f}, {44, 30, 0.5f}, {45, 30, 0}, {48, 25, 0}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(destination.pixel(c.x, c.y)[0], c.expected) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(destination.pixel(c.x, c.y)[2], 3 * c.expected) << c.x << "," << c.y;
    }
}

// Left half an object, right half a background. A blurred far background does
// not spread over a sharp near object; a blurred near object spreads over the
// background behind it.
TEST(DepthOfField, NearPixelsSpreadOverFarOnesNotTheOtherWayRound)
{
    const struct {
        const char* name;
        float objectDepth, backgroundDepth;
    } cases[] = {
        {"sharp object, blurred background", FOCUS, 3 * FOCUS},
        {"blurred near object, sharp background", 0, FOCUS},
        {"both blurred", 0, 3 * FOCUS},
    };
    for (const auto& c : cases) {
        Image source(80, 50), destination(80, 50);
        for (uint32_t y = 0; y < 50; ++y)
            for (uint32_t x = 0; x < 80; ++x)
                setPixel(source, x, y, x < 40 ? std::initializer_list<float>{1, 0, 0, c.objectDepth}
                                              : std::initializer_list<float>{0, 0, 1, c.backgroundDepth});
        depthOfField(destination, source, FACTOR, FOCUS);
        for (uint32_t y = 0; y < 50; ++y) {
            // No blue reaches the object: the background is farther.
            EXPECT_EQ(destination.pixel(39, y)[2], 0.0f) << c.name << " row " << y;
            // The background next to the edge shows the object's red only
            // when the object is blurred.
            EXPECT_EQ(destination.pixel(40, y)[0] > 0.0f, c.objectDepth != FOCUS) << c.name << " row " << y;
            // Far from the edge the background is untouched by red either way.
            EXPECT_EQ(destination.pixel(79, y)[0], 0.0f) << c.name << " row " << y;
        }
    }
}

TEST(DepthOfField, UniformImageComesBackUnchangedUpToTheBorders)
{
    for (float depth : {FOCUS, 0.0f, 1.7f * FOCUS, 5 * FOCUS}) {
        Image source(80, 50), destination(3, 3);
        const float colour[3] = {0.3f, 1.7f, 12.5f};
        fill(source, {colour[0], colour[1], colour[2], depth});
        depthOfField(destination, source, FACTOR, FOCUS);
        for (uint32_t i = 0; i < destination.pixelCount(); ++i) {
            // Sums of up to 317 equal values, then one multiply: a few units in the last place.
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(destination.pixels[i * 4 + k], colour[k], colour[k] * 4e-6f)
                    << "depth " << depth << ", pixel " << i << ", channel " << k;
        }
    }
}

// The row-wise disc walk must give the plain scatter's floats exactly, on
// images smaller and larger than the disc, compiled for every instruction set
// this machine runs, with rows of pixels that fill no whole vector.
TEST(DepthOfField, MatchesThePlainScatterBitForBit)
{
    const struct {
        uint32_t width, height;
        float factor;
    } cases[] = {{80, 50, 0.08f}, {7, 3, 0.08f}, {3, 2, 0.9f}, {33, 21, 0.3f}, {37, 5, 0.2f}, {1, 9, 0.5f}};
    for (int isa = 0; isa < VECTOR_ISA_COUNT; ++isa) {
        if (!vectorIsaUsable(VectorIsa(isa)))
            continue;
        uint32_t seed = 10;
        for (const auto& c : cases) {
            Image source(c.width, c.height), got(1, 1), expected(c.width, c.height);
            fillRandom(source, ++seed, 4.0f, 0.0f, 4 * FOCUS);
            depthOfFieldOn(VectorIsa(isa), got, source, c.factor, FOCUS);
            referenceDepthOfField(expected, source, c.factor, FOCUS);
            for (uint32_t i = 0; i < expected.pixelCount() * 4; ++i)
                ASSERT_EQ(got.pixels[i], expected.pixels[i])
                    << "instruction set " << isa << ", " << c.width << "x" << c.height << ", float " << i;
        }
    }
}

// A disc row passes over stretches of pixels nearer than its source, which
// would only gain zeros, eight pixels at a time. Runs of near and far pixels
// of every length around eight, against the image's left and right borders,
// with depths at the focus (no spread), at infinity either way, and discs
// larger than the image, on every instruction set and with the bands taken
// last first: the floats must stay the plain scatter's.
TEST(DepthOfField, PassingOverNearerStretchesMatchesThePlainScatter)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        uint32_t width, height;
        float factor;
        float nearDepth, farDepth;
    } cases[] = {
        {"near and far runs", 41, 23, 0.3f, 0.5f * FOCUS, 3 * FOCUS},
        {"far runs in focus", 41, 23, 0.3f, 0.0f, FOCUS},
        {"all in focus", 29, 11, 0.3f, FOCUS, FOCUS},
        {"infinities", 37, 19, 0.2f, -inf, inf},
        {"discs past the borders", 13, 7, 0.9f, 0.0f, 4 * FOCUS},
        {"one column", 1, 17, 0.5f, 0.0f, 4 * FOCUS},
    };
    for (int isa = 0; isa < VECTOR_ISA_COUNT; ++isa) {
        if (!vectorIsaUsable(VectorIsa(isa)))
            continue;
        for (const auto& c : cases) {
            Image source(c.width, c.height), got(1, 1), expected(c.width, c.height);
            fillRandom(source, c.width * c.height, 4.0f, 0.0f, 1.0f);
            // Run lengths 1 ... 17 that shift from row to row, so that runs
            // start and end at every place within eight pixels.
            for (uint32_t y = 0; y < c.height; ++y) {
                uint32_t run = 1 + y % 17, left = run;
                bool near = y % 2 == 0;
                for (uint32_t x = 0; x < c.width; ++x, --left) {
                    if (left == 0)
                        near = !near, run = run % 17 + 1, left = run;
                    source.pixel(x, y)[3] = near ? c.nearDepth : c.farDepth;
                }
            }
            referenceDepthOfField(expected, source, c.factor, FOCUS);
            depthOfFieldOn(VectorIsa(isa), got, source, c.factor, FOCUS);
            for (uint32_t i = 0; i < expected.pixelCount() * 4; ++i)
                ASSERT_EQ(got.pixels[i], expected.pixels[i]) << c.name << ", instruction set " << isa << ", float " << i;
            DepthOfFieldFrame frame;
            prepareDepthOfFieldOn(VectorIsa(isa), frame, got, source, c.factor, FOCUS);
            for (uint32_t band = frame.bandCount; band-- > 0;)
                depthOfFieldBand(frame, band);
            for (uint32_t i = 0; i < expected.pixelCount() * 4; ++i)
                ASSERT_EQ(got.pixels[i], expected.pixels[i]) << c.name << ", bands, instruction set " << isa << ", float " << i;
        }
    }
}

// Bands of rows shared out to threads in whatever order they come must leave
// every row as the whole blur does: discs that cross band borders, pixels
// near the borders that reach rows of several bands.
TEST(DepthOfField, BandsOnTwoThreadsInAnyOrderMatchThePlainScatter)
{
    const struct {
        uint32_t width, height;
        float factor;
    } cases[] = {{80, 50, 0.08f}, {200, 120, 0.08f}, {31, 230, 0.08f}, {9, 13, 0.4f}};
    uint32_t seed = 30;
    for (const auto& c : cases) {
        Image source(c.width, c.height), got(1, 1), expected(c.width, c.height);
        fillRandom(source, ++seed, 4.0f, 0.0f, 4 * FOCUS);
        referenceDepthOfField(expected, source, c.factor, FOCUS);
        DepthOfFieldFrame frame;
        prepareDepthOfField(frame, got, source, c.factor, FOCUS);
        ASSERT_GT(frame.bandCount, 1u);
        // One thread takes the odd bands from the bottom up, the other the even ones from the top down.
        std::thread odd([&frame] {
            for (uint32_t band = frame.bandCount; band-- > 0;)
                if (band % 2 == 1)
                    depthOfFieldBand(frame, band);
        });
        for (uint32_t band = 0; band < frame.bandCount; band += 2)
            depthOfFieldBand(frame, band);
        odd.join();
        for (uint32_t i = 0; i < expected.pixelCount() * 4; ++i)
            ASSERT_EQ(got.pixels[i], expected.pixels[i]) << c.width << "x" << c.height << ", float " << i;
    }
}

}  // namespace
