// Glow: the window size from the factor, the cone weights, the clamping at
// the edges, and the split row sweep against the plain gather.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "image_fixture.h"
#include "post/glow.h"
#include "post/image.h"
#include "platform/cpu_features.h"

namespace {

using namespace postfixture;

constexpr float FACTOR = 0.14f;
constexpr float STRENGTH = 0.02f;

// The gather as plainly as it can be written, with the same per-pixel order of additions.
void referenceGlow(Image& destination, const Image& source, float factor, float strength)
{
    const int w = int(source.width), h = int(source.height);
    std::fill(destination.pixels, destination.pixels + destination.pixelCount() * 4, 0.0f);
    const int a = int(float(w) * factor + 0.5f), b = int(float(h) * factor + 0.5f);
    const float r = std::sqrt(float(a * a + b * b) + 0.0001f), invR = 1.0f / r;
    for (int oy = -b; oy <= b; ++oy) {
        for (int ox = -a; ox <= a; ++ox) {
            const float weight = ((r - std::sqrt(float(ox * ox + oy * oy))) * invR) * strength;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const float* s = source.pixel(std::clamp(x + ox, 0, w - 1), std::clamp(y + oy, 0, h - 1));
                    float* d = destination.pixel(x, y);
                    for (int k = 0; k < 3; ++k)
                        d[k] += weight * s[k];
                }
            }
        }
    }
}

// Channels 0-2 of every pixel the same to the bit (channel 3 carries no meaning).
testing::AssertionResult sameColours(const Image& got, const Image& expected)
{
    if (got.width != expected.width || got.height != expected.height)
        return testing::AssertionFailure() << "size " << got.width << "x" << got.height;
    for (uint32_t i = 0; i < expected.pixelCount(); ++i)
        for (int k = 0; k < 3; ++k)
            if (std::bit_cast<uint32_t>(got.pixels[i * 4 + k]) != std::bit_cast<uint32_t>(expected.pixels[i * 4 + k]))
                return testing::AssertionFailure() << "pixel " << i << " channel " << k << ": " << got.pixels[i * 4 + k]
                                                   << " against " << expected.pixels[i * 4 + k];
    return testing::AssertionSuccess();
}

TEST(Glow, ZeroSourceGivesZero)
{
    Image source(80, 50), destination(80, 50);
    fill(source, {0, 0, 0, 5});
    fill(destination, {std::numeric_limits<float>::quiet_NaN(), 1, 1, 1});
    applyGlow(destination, source, FACTOR, STRENGTH);
    for (uint32_t i = 0; i < destination.pixelCount(); ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(destination.pixels[i * 4 + k], 0.0f) << "pixel " << i;
}

// A single pixel of value v in the middle reaches exactly the window around
// it, with v * strength * (1 - d / R) at distance d.
TEST(Glow, SinglePixelSpreadsOverTheWindowWithAConeWeight)
{
    const struct {
        float factor;
        int a, b;
    } cases[] = {{0.14f, 11, 7}, {0.2f, 16, 10}};
    for (const auto& c : cases) {
        Image source(80, 50), destination(1, 1);
        fill(source, {0, 0, 0, 0});
        setPixel(source, 40, 25, {2.0f, 4.0f, 8.0f, 0});
        applyGlow(destination, source, c.factor, STRENGTH);
        ASSERT_EQ(destination.width, 80u);
        ASSERT_EQ(destination.height, 50u);
        const float r = std::sqrt(float(c.a * c.a + c.b * c.b) + 0.0001f);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 80; ++x) {
                const int dx = x - 40, dy = y - 25;
                const bool inside = std::abs(dx) <= c.a && std::abs(dy) <= c.b;
                const float cone = inside ? STRENGTH * (1.0f - std::sqrt(float(dx * dx + dy * dy)) / r) : 0.0f;
                const float* p = destination.pixel(x, y);
                ASSERT_NEAR(p[0], 2.0f * cone, 1e-7f) << c.factor << " at " << x << "," << y;
                ASSERT_NEAR(p[2], 8.0f * cone, 4e-7f) << c.factor << " at " << x << "," << y;
                ASSERT_EQ(p[1] > 0.0f, inside) << c.factor << " at " << x << "," << y;
            }
        }
    }
}

// The corner pixel gathers a corner source once for every offset with
// ox <= 0 and oy <= 0, against once in all for a pixel in the middle.
TEST(Glow, CornerGathersItsOwnPixelForAQuarterOfTheWindow)
{
    const struct {
        const char* name;
        uint32_t x, y;
        float expected;
    } cases[] = {{"top left corner", 0, 0, 0.874f}, {"middle", 40, 25, 0.02f}, {"bottom right", 79, 49, 0.874f}};
    for (const auto& c : cases) {
        Image source(80, 50), destination(80, 50);
        fill(source, {0, 0, 0, 0});
        setPixel(source, c.x, c.y, {1, 1, 1, 0});
        applyGlow(destination, source, FACTOR, STRENGTH);
        EXPECT_NEAR(destination.pixel(c.x, c.y)[0], c.expected, 5e-4f) << c.name;
    }
}

// Clamping repeats the edge pixels outward: every pixel gets the whole
// window's weight, about 150.29 x 0.02.
TEST(Glow, UniformSourceGivesTheSameGlowUpToTheBorders)
{
    Image source(80, 50), destination(80, 50);
    fill(source, {1, 0.5f, 2, 0});
    applyGlow(destination, source, FACTOR, STRENGTH);
    for (uint32_t i = 0; i < destination.pixelCount(); ++i) {
        ASSERT_NEAR(destination.pixels[i * 4], 3.006f, 1e-3f) << "pixel " << i;
        ASSERT_NEAR(destination.pixels[i * 4 + 1], 1.503f, 1e-3f) << "pixel " << i;
        ASSERT_NEAR(destination.pixels[i * 4 + 2], 6.012f, 2e-3f) << "pixel " << i;
    }
}

// The padded rows and the sweep per offset must give the plain gather's
// floats exactly, also on images narrower than the window, compiled for every
// instruction set this machine runs, with rows of pixels that fill no whole vector.
TEST(Glow, MatchesThePlainGatherBitForBit)
{
    const struct {
        uint32_t width, height;
        float factor;
    } cases[] = {{80, 50, 0.14f}, {80, 50, 0.2f}, {5, 3, 0.14f}, {3, 2, 2.5f}, {1, 1, 0.14f}, {17, 40, 0.6f},
                 {150, 3, 0.9f},  // 271 offsets per row: more than one run of weights
                 {23, 7, 0.3f}, {203, 61, 0.14f}};
    for (int isa = 0; isa < VECTOR_ISA_COUNT; ++isa) {
        if (!vectorIsaUsable(VectorIsa(isa)))
            continue;
        uint32_t seed = 20;
        for (const auto& c : cases) {
            Image source(c.width, c.height), got(2, 2), expected(c.width, c.height);
            fillRandom(source, ++seed, 3.0f, 0.0f, 100.0f);
            applyGlowOn(VectorIsa(isa), got, source, c.factor, STRENGTH);
            referenceGlow(expected, source, c.factor, STRENGTH);
            ASSERT_TRUE(sameColours(got, expected))
                << "instruction set " << isa << ", " << c.width << "x" << c.height << " factor " << c.factor;
        }
    }
}

// A bright pass leaves a few lit pixels in a black frame: spreading them must
// give the gather's floats exactly, lit pixels on edges and corners (read
// again and again through the clamp) and lone channels included, whichever
// way is cheaper for the density.
TEST(Glow, SpreadingTheLitPixelsMatchesTheGatherBitForBit)
{
    const struct {
        uint32_t width, height;
        float factor;
        float litShare;
    } cases[] = {{80, 50, 0.14f, 0.05f}, {80, 50, 0.14f, 0.5f}, {80, 50, 0.14f, 1.0f}, {200, 120, 0.14f, 0.02f},
                 {5, 3, 0.9f, 0.3f},     {1, 1, 0.14f, 1.0f},  {37, 11, 0.3f, 0.1f}, {150, 3, 0.9f, 0.2f}};
    uint32_t seed = 40;
    for (const auto& c : cases) {
        Image source(c.width, c.height);
        fillRandom(source, ++seed, 3.0f, 0.0f, 100.0f);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> share(0.0f, 1.0f);
        for (uint32_t i = 0; i < source.pixelCount(); ++i) {
            float* p = source.pixels + i * 4;
            if (share(random) >= c.litShare)
                p[0] = p[1] = p[2] = 0.0f;
            else if (i % 3 == 0)
                p[i % 2] = p[2] = 0.0f;  // one channel lit
        }
        // The corners lit, so the clamp repeats them into the padded margins.
        source.pixel(0, 0)[1] = 2.0f;
        source.pixel(c.width - 1, c.height - 1)[0] = 1.5f;
        Image expected(c.width, c.height);
        referenceGlow(expected, source, c.factor, STRENGTH);
        for (int isa = 0; isa < VECTOR_ISA_COUNT; ++isa) {
            if (!vectorIsaUsable(VectorIsa(isa)))
                continue;
            for (GlowWay way : {GlowWay::Scatter, GlowWay::Cheaper}) {
                Image got(2, 2);
                applyGlowOn(VectorIsa(isa), got, source, c.factor, STRENGTH, way);
                ASSERT_TRUE(sameColours(got, expected)) << "instruction set " << isa << ", way " << int(way) << ", "
                                                        << c.width << "x" << c.height << " lit " << c.litShare;
            }
        }
    }
}

// Bands of rows shared out to threads in whatever order they come must leave
// every row as the whole glow does: each band clears and writes its own rows
// alone, and a spread band reads the source rows around it.
TEST(Glow, BandsInAnyOrderMatchThePlainGather)
{
    const struct {
        uint32_t width, height;
        float litShare;
    } cases[] = {{200, 120, 0.02f}, {200, 120, 1.0f}, {20, 300, 0.1f}, {80, 50, 0.3f}, {7, 25, 1.0f}};
    uint32_t seed = 60;
    for (const auto& c : cases) {
        Image source(c.width, c.height);
        fillRandom(source, ++seed, 3.0f, 0.0f, 100.0f);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> share(0.0f, 1.0f);
        for (uint32_t i = 0; i < source.pixelCount(); ++i)
            if (share(random) >= c.litShare)
                std::fill_n(source.pixels + i * 4, 3, 0.0f);
        Image expected(c.width, c.height);
        referenceGlow(expected, source, FACTOR, STRENGTH);
        for (GlowWay way : {GlowWay::Cheaper, GlowWay::Gather, GlowWay::Scatter}) {
            Image got(c.width, c.height);
            fill(got, {std::numeric_limits<float>::quiet_NaN(), 7, 7, 7});
            GlowFrame frame;
            prepareGlowOn(widestVectorIsa(), frame, got, source, FACTOR, STRENGTH, way);
            ASSERT_GE(frame.bandCount, c.height >= 48 ? 2u : 1u);
            for (uint32_t band = frame.bandCount; band-- > 0;)
                glowBand(frame, band);
            ASSERT_TRUE(sameColours(got, expected)) << "way " << int(way) << ", " << c.width << "x" << c.height;
        }
    }
}

}  // namespace
