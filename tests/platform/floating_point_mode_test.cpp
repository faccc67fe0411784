// The show's floating-point mode: set, read back, and seen in arithmetic.
#include "platform/floating_point_mode.h"
#include "platform/posix_show_platform.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>

namespace {

// Restores the default mode so that no other test runs in the show's mode.
class FloatingPointModeTest : public testing::Test {
protected:
    std::fenv_t saved;
    void SetUp() override { std::fegetenv(&saved); }
    void TearDown() override { std::fesetenv(&saved); }
};

uint32_t bitsOfOneThird()
{
    volatile float one = 1.0f;
    volatile float three = 3.0f;
    return std::bit_cast<uint32_t>(one / three);
}

TEST_F(FloatingPointModeTest, DefaultModeRoundsToNearest)
{
    const FloatingPointMode mode = currentFloatingPointMode();
    EXPECT_FALSE(mode.roundTowardZero);
    EXPECT_FALSE(mode.flushesDenormalResults);
    // 1/3 = 0x3EAAAAAA.AAA...: to nearest rounds the last digit up.
    EXPECT_EQ(bitsOfOneThird(), 0x3EAAAAABu);
}

TEST_F(FloatingPointModeTest, ShowModeTruncatesAndFlushesDenormals)
{
    // Built before the mode changes: the smallest denormal float.
    volatile float denormal = std::bit_cast<float>(uint32_t{1});
    volatile float small = 1e-38f;
    volatile float tenth = 0.1f;

    setShowFloatingPointMode();
    const FloatingPointMode mode = currentFloatingPointMode();
    EXPECT_TRUE(mode.roundTowardZero);
    EXPECT_TRUE(mode.flushesDenormalResults);
    EXPECT_TRUE(mode.treatsDenormalInputsAsZero);
    EXPECT_TRUE(mode.exceptionsMasked);

    EXPECT_EQ(bitsOfOneThird(), 0x3EAAAAAAu);
    // 1e-39 would be a denormal result: flushed to zero.
    EXPECT_EQ(std::bit_cast<uint32_t>(small * tenth), 0u);
    // A denormal operand counts as zero, even where the result would be normal.
    EXPECT_EQ(std::bit_cast<uint32_t>(denormal * 16777216.0f), 0u);
    // Masked exceptions: division by zero gives infinity instead of a trap.
    volatile float zero = 0.0f;
    EXPECT_TRUE(std::isinf(1.0f / zero));
}

TEST_F(FloatingPointModeTest, PlatformSetsTheSameMode)
{
    PosixShowPlatform platform(-1);
    platform.setShowFloatingPointMode();
    const FloatingPointMode mode = currentFloatingPointMode();
    EXPECT_TRUE(mode.roundTowardZero);
    EXPECT_TRUE(mode.flushesDenormalResults);
    EXPECT_EQ(bitsOfOneThird(), 0x3EAAAAAAu);
}

}  // namespace
