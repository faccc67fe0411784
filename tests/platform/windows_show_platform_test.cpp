// The Windows clock, sleep, Ctrl-C and the show's floating-point mode through _controlfp.
#include "platform/windows_show_platform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <thread>
#include <atomic>
#include <float.h>

#include "platform/floating_point_mode.h"

namespace {

// Puts the default mode back so that no other test runs in the show's mode.
class ShowFloatingPointMode : public testing::Test {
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

TEST_F(ShowFloatingPointMode, ControlfpTruncatesFlushesDenormalsAndMasksEveryException)
{
    volatile float denormal = std::bit_cast<float>(uint32_t{1});
    volatile float small = 1e-38f;
    volatile float tenth = 0.1f;
    ASSERT_EQ(bitsOfOneThird(), 0x3EAAAAABu) << "the test starts in the default mode";

    WindowsShowPlatform platform(false);
    platform.setShowFloatingPointMode();

    // The runtime's own view: every control the mask named holds the show's value.
    EXPECT_EQ(_controlfp(0, 0) & showControlMask(), SHOW_CONTROL_WORD & showControlMask());
    const FloatingPointMode mode = currentFloatingPointMode();
    EXPECT_TRUE(mode.roundTowardZero);
    EXPECT_TRUE(mode.flushesDenormalResults);
    EXPECT_TRUE(mode.treatsDenormalInputsAsZero);
    EXPECT_TRUE(mode.exceptionsMasked);

    EXPECT_EQ(bitsOfOneThird(), 0x3EAAAAAAu);
    EXPECT_EQ(std::bit_cast<uint32_t>(small * tenth), 0u) << "a denormal result is flushed";
    EXPECT_EQ(std::bit_cast<uint32_t>(denormal * 16777216.0f), 0u) << "a denormal operand counts as zero";
    volatile float zero = 0.0f;
    EXPECT_TRUE(std::isinf(1.0f / zero)) << "division by zero does not trap";
}

#if defined(_WIN64)
TEST(ShowControlMask, NamesNoPrecisionOrInfinityControlOnX64)
{
    // Those bits would make Microsoft's runtime report an invalid parameter.
    EXPECT_EQ(showControlMask() & (_MCW_PC | _MCW_IC), 0u);
    EXPECT_EQ(showControlMask() & (_MCW_EM | _MCW_RC | _MCW_DN), unsigned(_MCW_EM | _MCW_RC | _MCW_DN));
}
#endif

TEST(WindowsShowPlatform, SleepLastsAtLeastItsTimeOnTheTickCount)
{
    WindowsShowPlatform platform(false);
    const uint32_t before = platform.tickCount();
    platform.sleep(100);
    const uint32_t elapsed = platform.tickCount() - before;  // unsigned, survives a wrap
    // The tick count moves in steps of up to 16 ms.
    EXPECT_GE(elapsed, 100u - 16u);
    EXPECT_LT(elapsed, 10000u);
}

TEST(WindowsShowPlatform, CtrlCCountsAsEscapeOnlyWhereTheShowAskedForIt)
{
    WindowsShowPlatform headless(false);
    WindowsShowPlatform show(true);
    EXPECT_FALSE(show.escapePressed());
    // What the console does on Ctrl-C: call the handlers on a thread of its own.
    EXPECT_TRUE(handleConsoleControl(CTRL_C_EVENT));
    EXPECT_TRUE(show.escapePressed());
    EXPECT_TRUE(show.escapePressed()) << "an interrupted show stays interrupted";
    EXPECT_FALSE(headless.escapePressed());
    WindowsShowPlatform nextShow(true);
    EXPECT_FALSE(nextShow.escapePressed()) << "an earlier interrupt is not this show's";
}

// Windows ends the process as soon as the handler returns: by then the show
// must have ended and handed the console back.
TEST(WindowsShowPlatform, ClosingTheWindowEndsTheShowAndWaitsForTheConsoleToComeBack)
{
    for (const DWORD event : {DWORD(CTRL_CLOSE_EVENT), DWORD(CTRL_LOGOFF_EVENT), DWORD(CTRL_SHUTDOWN_EVENT)}) {
        SCOPED_TRACE(event);
        WindowsShowPlatform show(true);
        noteConsoleSwitched(true);
        std::atomic<bool> handedBack{false};
        std::thread mainThread([&] {
            while (!show.escapePressed())
                Sleep(5);
            Sleep(100);  // the rest of the pass, the sound stopped, the console restored
            handedBack.store(true);
            noteConsoleSwitched(false);
        });
        EXPECT_TRUE(handleConsoleControl(event));
        EXPECT_TRUE(handedBack.load());
        mainThread.join();
    }
    // With no console switched there is nothing to wait for.
    WindowsShowPlatform headless(false);
    const uint32_t before = headless.tickCount();
    EXPECT_TRUE(handleConsoleControl(CTRL_CLOSE_EVENT));
    EXPECT_LT(headless.tickCount() - before, CLOSE_WAIT_MS);
}

}  // namespace
