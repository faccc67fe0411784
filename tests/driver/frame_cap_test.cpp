// The frame cap on a scripted clock: passes that cost less than the cap's
// interval are spaced out to it, slower ones run as they come, a stall is
// not made up for in a burst, and the frame-rate title tells the rate drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "show_fixture.h"

namespace {

constexpr uint32_t RUN_MS = 5000;

struct CapCase {
    uint32_t cap;             // frames a second; 0: no cap
    uint32_t msPerPass;       // what each pass costs on the clock
    uint32_t stallAtPass;     // that pass costs stallMs more; 0: none
    uint32_t stallMs;
    uint32_t expectedFrames;  // drawn in the first 5 s
};

struct CapRun {
    uint32_t frames = 0;
    std::vector<uint32_t> passStarts;  // clock at each pass's render
    std::vector<std::string> titles;   // the frame-rate titles
};

CapRun runCapped(const CapCase& c)
{
    ShowRig rig(1000000);
    rig.context.picture = {SizeMode::Fixed, 20, 10, CellMode::Shade};
    rig.context.maxFramesPerSecond = c.cap;
    CapRun run;
    const uint32_t start = rig.platform.now;
    rig.hook.onPhase = [&](PassPhase phase) {
        if (phase == PassPhase::Render)
            run.passStarts.push_back(rig.platform.now - start);
        if (phase != PassPhase::Present)
            return;
        rig.platform.now += c.msPerPass;
        if (run.passStarts.size() == c.stallAtPass)
            rig.platform.now += c.stallMs;
    };
    // Escape once 5 s have passed: the passes begun before then are the frames.
    rig.platform.escapeScript = [&](uint32_t) { return rig.platform.now - start >= RUN_MS; };
    rig.run();
    for (const std::string& title : rig.console.titles)
        if (title.rfind("Framerate:", 0) == 0)
            run.titles.push_back(title);
    run.frames = rig.state.counts.passes;
    return run;
}

TEST(FrameCap, DrawsTheCappedRateAndNeverHurries)
{
    const CapCase cases[] = {
        {30, 2, 0, 0, 150},
        {60, 5, 0, 0, 300},
        {7, 1, 0, 0, 35},     // an interval that is no whole number of milliseconds
        {30, 50, 0, 0, 100},  // passes slower than the cap
        {0, 5, 0, 0, 1000},   // no cap: as fast as the passes come
        // 21 passes in the first 0.67 s, then half a second lost and 115
        // paced passes in the 3.83 s left, none of them hurried to catch up.
        {30, 2, 20, 500, 136},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "cap " << c.cap << ", " << c.msPerPass << " ms a pass, stall "
                                        << c.stallMs << " ms");
        const CapRun run = runCapped(c);
        EXPECT_NEAR(double(run.frames), double(c.expectedFrames), 2.0);
        if (c.cap == 0)
            continue;
        const uint32_t interval = 1000 / c.cap;  // whole milliseconds, rounded down
        for (size_t i = 1; i < run.passStarts.size(); ++i)
            EXPECT_GE(run.passStarts[i] - run.passStarts[i - 1], interval) << "pass " << i;
    }
}

TEST(FrameCap, TitleReportsTheRateDrawn)
{
    const CapRun run = runCapped({30, 2, 0, 0, 150});
    ASSERT_FALSE(run.titles.empty());
    for (const std::string& title : run.titles) {
        // The title divides 64000 by 63 intervals: 30 x 64 / 63 at 30 frames a second.
        EXPECT_NEAR(std::strtof(title.c_str() + 10, nullptr), 30.0f * 64.0f / 63.0f, 0.2f) << title;
    }
}

}  // namespace
