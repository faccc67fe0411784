// The crew's two ways of sharing a job: chunks claimed by whoever is free,
// and one part per worker, always on the same thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "crew/thread_crew.h"

namespace {

// Runs jobs on crews of zero, one, two or three helpers and counts how often each chunk or worker
// part ran. The job bodies run on several threads at once, so they count in atomics, and the
// checks read the results only after runChunks or runPerWorker has returned. The tests therefore
// also need both calls to wait until the whole job is done.
TEST(ThreadCrew, EveryChunkRunsExactlyOnce)
{
    for (uint32_t helpers : {0u, 1u, 3u}) {
        ThreadCrew crew(helpers);
        std::vector<std::atomic<int>> runs(37);
        for (int round = 0; round < 20; ++round)
            runChunks(crew, 37, [&](uint32_t chunk, uint32_t) { runs[chunk].fetch_add(1); });
        for (size_t chunk = 0; chunk < runs.size(); ++chunk)
            EXPECT_EQ(runs[chunk].load(), 20) << "chunk " << chunk << ", " << helpers << " helpers";
    }
}

TEST(ThreadCrew, EachWorkersPartRunsOnceAndAlwaysOnTheSameThread)
{
    for (uint32_t helpers : {0u, 1u, 3u}) {
        ThreadCrew crew(helpers);
        const uint32_t workers = helpers + 1;
        std::vector<std::thread::id> threadOf(workers);
        for (int round = 0; round < 50; ++round) {
            std::vector<std::atomic<int>> runs(workers);
            // Plain ids need no lock: each worker writes only its own element.
            std::vector<std::thread::id> seen(workers);
            runPerWorker(crew, [&](uint32_t worker, uint32_t) {
                runs[worker].fetch_add(1);
                seen[worker] = std::this_thread::get_id();
            });
            for (uint32_t w = 0; w < workers; ++w) {
                EXPECT_EQ(runs[w].load(), 1) << "worker " << w << ", round " << round;
                // Round 0 records which thread serves each worker; the later rounds must match it.
                if (round == 0)
                    threadOf[w] = seen[w];
                EXPECT_EQ(seen[w], threadOf[w]) << "worker " << w << ", round " << round;
            }
        }
        // Worker 0 is the calling thread itself, so the helpers are numbered from 1.
        EXPECT_EQ(threadOf[0], std::this_thread::get_id());
        for (uint32_t w = 1; w < workers; ++w)
            EXPECT_NE(threadOf[w], threadOf[0]);
    }
}

// A rest ends with the next job: each part still runs, on its own thread.
TEST(ThreadCrew, RestingHelpersTakeTheNextJob)
{
    ThreadCrew crew(2);
    for (int round = 0; round < 50; ++round) {
        restCrew(crew);
        // Odd rounds give the helpers time to settle into the rest; even rounds hand out the job
        // straight after restCrew.
        if (round % 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<std::atomic<int>> runs(3);
        runPerWorker(crew, [&](uint32_t worker, uint32_t) { runs[worker].fetch_add(1); });
        for (uint32_t w = 0; w < 3; ++w)
            EXPECT_EQ(runs[w].load(), 1) << "worker " << w << ", round " << round;
    }
}

}  // namespace
