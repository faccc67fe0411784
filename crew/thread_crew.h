// Helper threads kept for a tree build or a whole show: a shared job is cut
// into chunks that the calling thread and the helpers claim in turn, so nobody
// waits for a helper that has not started yet. Helpers compute every job in
// the floating-point mode of the thread that hands it out, whatever mode they
// were started in: which chunks a helper takes depends on timing, and a chunk
// computed with other rounding would make another tree or picture.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/floating_point_mode.h"

// job(chunk, worker): worker 0 is the calling thread, helpers are 1, 2, ...
using ChunkJob = std::function<void(uint32_t chunk, uint32_t worker)>;

struct ThreadCrew {
    std::vector<std::thread> helpers;  // fewer than asked for if threads could not be had
    std::mutex mutex;
    std::condition_variable wake;      // helpers wait here for a job or the end
    std::condition_variable finished;  // the caller waits here for busy helpers
    std::atomic<uint64_t> generation{0};  // counts the jobs handed out; written under the lock, read also without
    bool closing = false;
    const ChunkJob* job = nullptr;     // the job in hand; null between jobs
    FloatingPointControl jobMode{};    // the floating-point mode of the job's caller
    uint32_t chunkCount = 0;
    std::atomic<uint32_t> nextChunk{0};
    uint32_t busy = 0;                 // helpers working on the job in hand
    bool perWorker = false;            // the job in hand is one part per worker, not chunks to claim
    uint32_t partsLeft = 0;            // per-worker job: helpers yet to run their part
    std::atomic<bool> resting{false};  // no job comes for a while: helpers sleep at once
    // Chunk k goes to worker k mod workers rather than to whoever is free,
    // so a test knows which thread computed what.
    bool dealsInTurn = false;

    explicit ThreadCrew(uint32_t helperCount);
    ~ThreadCrew();
    ThreadCrew(const ThreadCrew&) = delete;
    ThreadCrew& operator=(const ThreadCrew&) = delete;
};

// Tells the helpers that no job comes for a while (the caller is about to
// sleep): instead of looking out for the next one they sleep until it comes.
void restCrew(ThreadCrew& crew);

// Runs job for every chunk below chunkCount exactly once, on the caller and on
// whichever helpers wake in time; returns when every chunk is done.
void runChunks(ThreadCrew& crew, uint32_t chunkCount, const ChunkJob& job);

// Runs job(worker, worker) once on every worker: the caller is worker 0, each
// helper its own number. Each part always lands on the same thread, so what
// a part keeps per thread is made once. Returns when every part is done.
void runPerWorker(ThreadCrew& crew, const ChunkJob& job);
