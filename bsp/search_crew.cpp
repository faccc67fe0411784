// The helper threads' loop and the hand-out of chunked jobs.
#include "bsp/search_crew.h"

#include <system_error>

namespace {

// How often a helper looks for the next job before it sleeps.
constexpr uint32_t SPIN_CHECKS = 2000;

void claimChunks(SearchCrew& crew, uint32_t chunkCount, const ChunkJob& job, uint32_t worker)
{
    for (uint32_t chunk = crew.nextChunk.fetch_add(1); chunk < chunkCount; chunk = crew.nextChunk.fetch_add(1))
        job(chunk, worker);
}

void helperLoop(SearchCrew& crew, uint32_t worker, std::function<void()> threadStart)
{
    if (threadStart)
        threadStart();
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(crew.mutex);
    for (;;) {
        // A frame's jobs come a millisecond or two apart: looking out for the
        // next one a little while answers it far sooner than a wake-up does.
        lock.unlock();
        for (uint32_t spin = 0; spin < SPIN_CHECKS && crew.generation.load(std::memory_order_acquire) == seen &&
                                !crew.resting.load(std::memory_order_relaxed);
             ++spin)
            std::this_thread::yield();
        lock.lock();
        crew.wake.wait(lock, [&] { return crew.closing || crew.generation != seen; });
        if (crew.closing)
            return;
        seen = crew.generation;
        if (!crew.job)
            continue;  // woke too late: that job is over
        const ChunkJob& job = *crew.job;
        const uint32_t chunkCount = crew.chunkCount;
        const bool perWorker = crew.perWorker;
        ++crew.busy;
        lock.unlock();
        if (perWorker)
            job(worker, worker);
        else
            claimChunks(crew, chunkCount, job, worker);
        lock.lock();
        if (perWorker)
            --crew.partsLeft;
        if (--crew.busy == 0)
            crew.finished.notify_one();
    }
}

}  // namespace

SearchCrew::SearchCrew(uint32_t helperCount, const std::function<void()>& threadStart)
{
    for (uint32_t i = 0; i < helperCount; ++i) {
        try {
            helpers.emplace_back(helperLoop, std::ref(*this), i + 1, threadStart);
        } catch (const std::system_error&) {
            break;  // work with the helpers there are
        }
    }
}

SearchCrew::~SearchCrew()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        closing = true;
        generation.fetch_add(1, std::memory_order_release);  // ends the helpers' look-out
    }
    wake.notify_all();
    for (std::thread& helper : helpers)
        helper.join();
}

namespace {

void announce(SearchCrew& crew, const ChunkJob& job, uint32_t chunkCount, bool perWorker)
{
    {
        // No helper is busy between jobs, so the counter can be reset here.
        std::lock_guard<std::mutex> lock(crew.mutex);
        crew.job = &job;
        crew.chunkCount = chunkCount;
        crew.perWorker = perWorker;
        crew.partsLeft = perWorker ? uint32_t(crew.helpers.size()) : 0;
        crew.nextChunk.store(0);
        crew.resting.store(false, std::memory_order_relaxed);
        crew.generation.fetch_add(1, std::memory_order_release);
    }
    crew.wake.notify_all();
}

// Waits for the helpers still at the job, and for every helper's part of a
// per-worker job, not merely for idle helpers.
void awaitHelpers(SearchCrew& crew)
{
    std::unique_lock<std::mutex> lock(crew.mutex);
    crew.finished.wait(lock, [&] { return crew.partsLeft == 0 && crew.busy == 0; });
    crew.job = nullptr;
}

}  // namespace

void restCrew(SearchCrew& crew)
{
    crew.resting.store(true, std::memory_order_relaxed);
}

void runChunks(SearchCrew& crew, uint32_t chunkCount, const ChunkJob& job)
{
    announce(crew, job, chunkCount, false);
    claimChunks(crew, chunkCount, job, 0);
    awaitHelpers(crew);
}

void runPerWorker(SearchCrew& crew, const ChunkJob& job)
{
    announce(crew, job, 0, true);
    job(0, 0);
    awaitHelpers(crew);
}
