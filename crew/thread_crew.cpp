// The helper threads' loop and the hand-out of chunked jobs.
#include "crew/thread_crew.h"

#include <chrono>
#include <system_error>

#include "platform/thread_start.h"

namespace {

// How long a helper looks out for the next job before it sleeps: a while
// of the clock, not a count of looks, because a look costs a system call
// on one system and next to nothing on another (a browser's worker).
constexpr std::chrono::microseconds LOOK_OUT{1000};

// Between two looks a thread lets others run; but a browser's worker has no
// scheduler to yield to, and its yield serves the calls queued for it, which
// makes a look-out answer ten times later than looking again at once.
void lookAgain()
{
#if !defined(__EMSCRIPTEN__)
    std::this_thread::yield();
#endif
}

void claimChunks(ThreadCrew& crew, uint32_t chunkCount, const ChunkJob& job, uint32_t worker)
{
    for (uint32_t chunk = crew.nextChunk.fetch_add(1); chunk < chunkCount; chunk = crew.nextChunk.fetch_add(1))
        job(chunk, worker);
}

void takeMode(const FloatingPointControl& mode)
{
    if (!(readFloatingPointControl() == mode))
        writeFloatingPointControl(mode);
}

void helperLoop(ThreadCrew& crew, uint32_t worker)
{
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(crew.mutex);
    for (;;) {
        // A frame's jobs come a millisecond or two apart: looking out for the
        // next one a little while answers it far sooner than a wake-up does.
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + LOOK_OUT;
        while (crew.generation.load(std::memory_order_acquire) == seen &&
               !crew.resting.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until)
            lookAgain();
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
        const FloatingPointControl mode = crew.jobMode;
        ++crew.busy;
        lock.unlock();
        takeMode(mode);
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

ThreadCrew::ThreadCrew(uint32_t helperCount)
{
    for (uint32_t i = 0; i < helperCount; ++i) {
        try {
            helpers.push_back(startThread([this, worker = i + 1] { helperLoop(*this, worker); }));
        } catch (const std::system_error&) {
            break;  // work with the helpers there are
        }
    }
}

ThreadCrew::~ThreadCrew()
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

void announce(ThreadCrew& crew, const ChunkJob& job, uint32_t chunkCount, bool perWorker)
{
    {
        // No helper is busy between jobs, so the counter can be reset here.
        std::lock_guard<std::mutex> lock(crew.mutex);
        crew.job = &job;
        crew.jobMode = readFloatingPointControl();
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
void awaitHelpers(ThreadCrew& crew)
{
    std::unique_lock<std::mutex> lock(crew.mutex);
    crew.finished.wait(lock, [&] { return crew.partsLeft == 0 && crew.busy == 0; });
    crew.job = nullptr;
}

}  // namespace

void restCrew(ThreadCrew& crew)
{
    crew.resting.store(true, std::memory_order_relaxed);
}

void runChunks(ThreadCrew& crew, uint32_t chunkCount, const ChunkJob& job)
{
    if (crew.dealsInTurn) {
        const uint32_t workers = uint32_t(crew.helpers.size()) + 1;
        runPerWorker(crew, [&](uint32_t worker, uint32_t) {
            for (uint32_t chunk = worker; chunk < chunkCount; chunk += workers)
                job(chunk, worker);
        });
        return;
    }
    announce(crew, job, chunkCount, false);
    claimChunks(crew, chunkCount, job, 0);
    awaitHelpers(crew);
}

void runPerWorker(ThreadCrew& crew, const ChunkJob& job)
{
    announce(crew, job, 0, true);
    job(0, 0);
    awaitHelpers(crew);
}
