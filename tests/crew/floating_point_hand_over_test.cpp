// Every thread computes in the floating-point mode of the thread that gave it
// the work: a new thread in its creator's, a helper in the mode of the caller
// that handed out the job, whatever mode the helper was started in.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "crew/thread_crew.h"
#include "platform/floating_point_mode.h"
#include "platform/thread_start.h"

namespace {

struct ModeGuard {
    const FloatingPointControl saved = readFloatingPointControl();
    ~ModeGuard() { writeFloatingPointControl(saved); }
};

enum class Mode { Default, Show };

void enter(Mode mode)
{
    if (mode == Mode::Show)
        setShowFloatingPointMode();
    else
        setDefaultFloatingPointMode();
}

class FloatingPointHandOver : public testing::TestWithParam<Mode> {};

TEST_P(FloatingPointHandOver, ANewThreadStartsInItsCreatorsMode)
{
    const ModeGuard guard;
    enter(GetParam());
    const FloatingPointControl creators = readFloatingPointControl();
    FloatingPointControl threads{};
    std::thread thread = startThread([&threads] { threads = readFloatingPointControl(); });
    thread.join();
    EXPECT_TRUE(threads == creators);
}

// The helpers are started in the other mode than the one the jobs are handed
// out in, and dealt every other chunk, so they surely compute some.
TEST_P(FloatingPointHandOver, HelpersComputeEveryJobInTheCallersMode)
{
    const ModeGuard guard;
    enter(GetParam() == Mode::Show ? Mode::Default : Mode::Show);
    ThreadCrew crew(2);
    crew.dealsInTurn = true;
    enter(GetParam());
    const FloatingPointControl callers = readFloatingPointControl();
    for (int round = 0; round < 3; ++round) {
        std::vector<FloatingPointControl> modeOfChunk(9);
        std::vector<uint32_t> workerOfChunk(9);
        runChunks(crew, 9, [&](uint32_t chunk, uint32_t worker) {
            modeOfChunk[chunk] = readFloatingPointControl();
            workerOfChunk[chunk] = worker;
        });
        for (uint32_t chunk = 0; chunk < 9; ++chunk) {
            EXPECT_TRUE(modeOfChunk[chunk] == callers) << "chunk " << chunk << ", round " << round;
            EXPECT_EQ(workerOfChunk[chunk], chunk % 3) << "chunk " << chunk;
        }
        std::vector<FloatingPointControl> modeOfWorker(3);
        runPerWorker(crew, [&](uint32_t worker, uint32_t) { modeOfWorker[worker] = readFloatingPointControl(); });
        for (uint32_t worker = 0; worker < 3; ++worker)
            EXPECT_TRUE(modeOfWorker[worker] == callers) << "worker " << worker << ", round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, FloatingPointHandOver, testing::Values(Mode::Default, Mode::Show),
                         [](const testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::Show ? "ShowMode" : "DefaultMode";
                         });

}  // namespace
