// Whole shows on a scripted clock and keyboard: the pass structure, the
// fixed steps, the title, the end of the show and the fade-out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver/animation.h"
#include "show_fixture.h"

namespace {

// The clock advances by `msPerPass` after each presented picture; Escape is
// reported from pass `escapeAtPass` on.
void scriptPasses(ShowRig& rig, uint32_t msPerPass, uint32_t escapeAtPass)
{
    // Held by shared_ptr because both lambdas outlive this call and must see the same count.
    auto passes = std::make_shared<uint32_t>(0);
    rig.hook.onPhase = [&rig, passes, msPerPass](PassPhase phase) {
        if (phase == PassPhase::Present) {
            // Counted only once the picture is out, so during pass n, counting from 0, the value
            // is n until its Present phase ends.
            ++*passes;
            rig.platform.now += msPerPass;
        }
    };
    rig.platform.escapeScript = [passes, escapeAtPass](uint32_t) { return *passes >= escapeAtPass; };
}

// Collects the frame rate titles in order and appends to framesBefore, for each one, how many
// pictures had been written by then.
std::vector<std::string> frameRateTitles(const RecordingConsole& console, std::vector<uint32_t>& framesBefore)
{
    std::vector<std::string> titles;
    uint32_t frames = 0;
    for (const ConsoleCallRecord& record : console.calls) {
        if (record.call == ConsoleCall::WriteCells)
            ++frames;
        // The console also records other titles, such as the window's own, so only those with this
        // prefix count.
        if (record.call == ConsoleCall::SetTitle && record.title.rfind("Framerate:", 0) == 0) {
            titles.push_back(record.title);
            framesBefore.push_back(frames);
        }
    }
    return titles;
}

TEST(Show, FrameRateTitleFirstAppearsAtPassEightyThenEverySixteen)
{
    ShowRig rig(1000000);
    scriptPasses(rig, 25, 120);
    rig.run();

    std::vector<uint32_t> framesBefore;
    const std::vector<std::string> titles = frameRateTitles(rig.console, framesBefore);
    ASSERT_EQ(titles.size(), 3u);
    // The title follows the pass's own picture: pass 80 is the 81st frame.
    EXPECT_EQ(framesBefore, (std::vector<uint32_t>{81, 97, 113}));
    // 63 passes of 25 ms apart, yet divided into 64000: about 40.63.
    const float rate = std::strtof(titles[0].c_str() + 10, nullptr);
    // The tolerance is tight enough to tell 64000 / 1575 = 40.63 from the 40 that 63 passes in
    // 1,575 ms would really give.
    EXPECT_NEAR(rate, 64000.0f / 1575.0f, 1e-4f);
    // The title reads the clock afresh, after pass 80's picture: 81 x 25 ms.
    EXPECT_NE(titles[0].find("    2.03s"), std::string::npos) << titles[0];
    EXPECT_EQ(rig.console.titles[1], "Testfensterchen");
}

// After ten passes of 40 ms the clock jumps 7 s more. The pass that follows must take a single
// fixed step and drop the missed time rather than catch up.
TEST(Show, StallOfSecondsRunsOneStepAndResumesFromNow)
{
    ShowRig rig(1000000);
    uint32_t passes = 0;
    float exposureBefore = 0, brightnessBefore = 0, exposureAfter = 0;
    uint32_t nextStepAfter = 0, nowDuringStall = 0;
    rig.hook.onPhase = [&](PassPhase phase) {
        // Render comes before Present within a pass, so passes is still 10 here: this is the first
        // pass after the stall, with its fixed step already taken.
        if (phase == PassPhase::Render && passes == 10) {
            exposureAfter = rig.state.exposure.factor;
            nextStepAfter = rig.state.clock.nextStepTick;
            nowDuringStall = rig.platform.now;
        }
        if (phase == PassPhase::Present) {
            ++passes;
            rig.platform.now += 40;
            if (passes == 10) {
                // Read after the tenth picture, since the next step works from the brightness this
                // picture left behind.
                exposureBefore = rig.state.exposure.factor;
                brightnessBefore = rig.state.exposure.brightness;
                rig.platform.now += 7000;
            }
        }
    };
    rig.platform.escapeScript = [&](uint32_t) { return passes >= 12; };
    rig.run();

    // The factor is 1 - 0.97f as float arithmetic gives it, not 0.03f, because the next check
    // compares exactly. A second step would multiply by 0.97 again and fail it.
    const float increment = (10.0f / brightnessBefore) * 0.029999971f;
    EXPECT_EQ(exposureAfter, exposureBefore * 0.97f + increment);
    EXPECT_EQ(nextStepAfter, nowDuringStall);
}

struct EscapeCase {
    const char* name;
    bool heldAfterStartUp;
};

class EscapeDuringStartUp : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeDuringStartUp, RunsNoPassAndFadesNothing)
{
    ShowRig rig(1000000);
    const bool held = GetParam().heldAfterStartUp;
    // Escape is down at the first query in both cases. With held false every later query says no,
    // so the show must remember that first answer to run no pass.
    rig.platform.escapeScript = [held](uint32_t query) { return query == 0 || held; };
    rig.run();

    EXPECT_EQ(rig.state.counts.passes, 0u);
    EXPECT_EQ(rig.console.framesWritten, 0u);
    EXPECT_EQ(rig.state.counts.fadeSteps, 0u);
    EXPECT_TRUE(rig.platform.sleeps.empty());
    // The music has already been started when the show gives up, so it must still be stopped,
    // once.
    EXPECT_EQ(rig.audio.plays, 1);
    EXPECT_EQ(rig.audio.stops, 1);
}

INSTANTIATE_TEST_SUITE_P(Show, EscapeDuringStartUp,
                         testing::Values(EscapeCase{"ReleasedAgain", false}, EscapeCase{"StillHeld", true}),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

TEST(Show, EndsAtLastKeyOfEyePathAndFadesOverTwoHundredSteps)
{
    // 2,400 units is passed at pass 27 (27 x 40 ms x 2.25 = 2,430).
    ShowRig rig(2400);
    scriptPasses(rig, 40, 1000000);
    std::vector<ConsoleCell> lastShowFrame;
    // The init-capture copies the hook set by scriptPasses before this assignment replaces it. It
    // must still be called: it alone moves the clock during the passes, and without it the show
    // would never reach its last key.
    rig.hook.onPhase = [&, inner = rig.hook.onPhase](PassPhase phase) {
        inner(phase);
        if (phase == PassPhase::Present)
            lastShowFrame = rig.console.cells;
    };
    rig.run();

    // Pass 26 stands at 26 x 90 = 2,340 units, still short of 2,400; pass 27 goes beyond it but is
    // completed, and counting from pass 0 makes 28.
    EXPECT_EQ(rig.state.counts.passes, 28u);
    EXPECT_EQ(rig.state.counts.fadeSteps, 200u);
    EXPECT_EQ(rig.console.framesWritten, 28u + 200u);
    // The passes themselves never sleep; only the fade steps do, 10 ms each.
    EXPECT_EQ(rig.platform.sleeps, std::vector<uint32_t>(200, 10));
    // Row 25, column 40 of the 80-column grid, near the middle of the picture.
    const size_t centre = 25 * 80 + 40;
    const ConsoleCell before = lastShowFrame[centre], after = rig.console.cells[centre];
    EXPECT_TRUE(before.character != after.character || before.attributes != after.attributes)
        << "the faded picture should look darker than the last one of the show";
}

TEST(Show, EscapeDuringFadeOutStopsItAtOnce)
{
    ShowRig rig(2400);
    scriptPasses(rig, 40, 1000000);
    // Replaces the script from scriptPasses. No fade step is counted during the passes, so Escape
    // stays up until the show has ended at its last key.
    rig.platform.escapeScript = [&rig](uint32_t) { return rig.state.counts.fadeSteps >= 5; };
    rig.run();
    EXPECT_EQ(rig.state.counts.fadeSteps, 5u);
}

TEST(Show, SetsFloatingPointModeAfterConsoleAndBeforeFirstPicture)
{
    ShowRig rig(2400);
    size_t callsWhenModeSet = 0;
    scriptPasses(rig, 40, 3);
    rig.hook.onPhase = [&, inner = rig.hook.onPhase](PassPhase phase) {
        // Zero means not yet taken: only the first Render phase stores the count, before that pass
        // has presented anything.
        if (phase == PassPhase::Render && callsWhenModeSet == 0) {
            EXPECT_TRUE(rig.platform.floatingPointModeSet);
            callsWhenModeSet = rig.console.calls.size();
        }
        inner(phase);
    };
    rig.run();
    const auto sequence = rig.console.callSequence();
    ASSERT_GE(sequence.size(), callsWhenModeSet);
    // The last console call before the first picture is the cursor set-up, so no cells had been
    // written by then.
    EXPECT_EQ(sequence[callsWhenModeSet - 1], ConsoleCall::SetCursorInfo);
}

struct ExposureCase {
    float brightness;
    float exposure;
    float expectedAfterOneStep;
};

// The exposure heads for 10 / brightness: at brightness 20 from 1.0, 0.97 + 0.03 x 0.5 = 0.985.
// With no positive brightness the increment must be 0.03 x the present exposure, which cancels the
// decay: 1.649 + 0.051 = 1.7.
TEST(Exposure, OneStepClosesThreePercentOfTheGap)
{
    const ExposureCase cases[] = {
        {20.0f, 1.0f, 0.985f},  // toward 10 / 20 = 0.5
        {10.0f, 1.0f, 1.0f},    // already there
        {5.0f, 1.0f, 1.03f},    // toward 2
        {0.0f, 1.7f, 1.7f},     // a black picture holds the exposure
        {-3.0f, 0.4f, 0.4f},    // so do negative colours
    };
    for (const ExposureCase& c : cases) {
        const float after = c.exposure * 0.97f + exposureIncrement(c.brightness, c.exposure);
        EXPECT_NEAR(after, c.expectedAfterOneStep, 2e-6f) << "brightness " << c.brightness;
    }
}

TEST(Exposure, SettlesWhereBrightnessTimesExposureIsTen)
{
    float exposure = 1.0f;
    // Each step leaves 97% of the gap to 10 / 20 = 0.5, so after 2,000 steps only float rounding
    // remains, well within the tolerance.
    for (int step = 0; step < 2000; ++step)
        exposure = exposure * 0.97f + exposureIncrement(20.0f, exposure);
    EXPECT_NEAR(exposure, 0.5f, 1e-4f);
}

}  // namespace
