// Progressive synthesis: ranges of the buffer made from the pitch groups that
// overlap them, the lead on the caller's thread and the rest on a filler.
#include "music/song_stream.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "music/synthesiser.h"
#include "platform/floating_point_mode.h"
#include "platform/thread_start.h"

namespace {

// Applies the same search as mixGroup, but on frames instead of the size of wave, since the
// waveform may not be rendered yet. The starts ascend, so if the first candidate lies at or past
// end, all later ones do too.
bool overlaps(const PitchGroup& group, uint32_t begin, uint32_t end)
{
    const uint64_t reach = 2 * uint64_t(group.frames);
    auto from = group.starts.begin();
    if (begin > reach)
        from = std::upper_bound(group.starts.begin(), group.starts.end(), uint32_t(begin - reach));
    return from != group.starts.end() && *from < end;
}

uint32_t valueIndex(uint32_t frame, uint32_t sampleCount)
{
    return uint32_t(std::min<uint64_t>(2 * uint64_t(frame), sampleCount));
}

}  // namespace

void SongStream::begin(Song& newSong, uint32_t startFrame, uint32_t leadFrames)
{
    // A filler or waiter of the previous song still reads the groups, chunks and buffer replaced
    // below. The stop flag then stays set until the last line, so no thread can enter work() in
    // between.
    stop();
    const DefaultFloatingPointScope mode;
    measureSong(newSong);
    song = &newSong;
    sampleCount = uint32_t(newSong.sampleCount);
    envelopes = trackEnvelopes(newSong);
    groups = groupNotes(newSong, envelopes, sampleCount);
    // A used once_flag cannot be reset, so each song gets a new array.
    renderOnce.reset(new std::once_flag[groups.size()]);
    byFirstStart.resize(groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
        byFirstStart[i] = i;
    std::sort(byFirstStart.begin(), byFirstStart.end(),
              [&](size_t a, size_t b) { return groups[a].starts.front() < groups[b].starts.front(); });
    newSong.pcm = SongSamples(new int16_t[sampleCount]);  // each range is zeroed as it is made
    out = reinterpret_cast<uint16_t*>(newSong.pcm.get());
    start = valueIndex(startFrame, sampleCount);
    leadEnd = uint32_t(std::min<uint64_t>(start + 2 * uint64_t(leadFrames), sampleCount));
    fillRange(start, leadEnd);

    chunks.clear();
    auto cut = [&](uint32_t from, uint32_t to) {
        // A chunk holds 44100 values, the last of a part maybe fewer. With 300000 values, start
        // 100000 and leadEnd 276400, the chunks are [276400, 300000), then [0, 44100), [44100,
        // 88200) and [88200, 100000), and afterChunks is 1.
        for (; from < to; from = chunks.back().end)
            chunks.push_back({from, uint32_t(std::min<uint64_t>(from + 2 * uint64_t(CHUNK_FRAMES), to))});
    };
    cut(leadEnd, sampleCount);
    afterChunks = chunks.size();
    cut(0, start);
    const std::lock_guard<std::mutex> lock(mutex);
    chunkDone.assign(chunks.size(), 0);
    doneFrontier = 0;
    nextChunk = 0;
    workers = 0;
    fillMs = 0;
    fillBegan = std::chrono::steady_clock::now();
    stopRequested = false;
}

void SongStream::fillRange(uint32_t begin, uint32_t end)
{
    // Mixing adds to what is there, and the buffer was allocated without initial values.
    std::fill(out + begin, out + end, uint16_t(0));
    for (size_t i = 0; i < groups.size(); ++i) {
        PitchGroup& group = groups[i];
        if (!overlaps(group, begin, end))
            continue;
        // Threads filling different chunks may need the same group: the first renders it and the
        // others wait here, so mixGroup reads a finished waveform. If rendering throws, the flag
        // stays unset.
        std::call_once(renderOnce[i], [&] { renderWaveform(*song, envelopes[group.track], group); });
        mixGroup(group, out, begin, end);
    }
}

uint32_t SongStream::afterEnd() const
{
    if (doneFrontier >= afterChunks)
        return sampleCount;
    return doneFrontier == 0 ? leadEnd : chunks[doneFrontier - 1].end;
}

uint32_t SongStream::beforeEnd() const
{
    // The chunks before the start run upwards from 0 and come last in the list, so this stays 0
    // until the part after the lead is complete.
    return doneFrontier <= afterChunks ? 0 : chunks[doneFrontier - 1].end;
}

bool SongStream::isFinal(uint32_t begin, uint32_t end) const
{
    if (begin >= end || end <= beforeEnd())
        return true;
    // Two stretches are final, [0, beforeEnd) and [start, afterEnd). A range crossing the start is
    // final only once the first stretch has grown up to the second.
    return (begin >= start || beforeEnd() >= start) && end <= afterEnd();
}

bool SongStream::over() const
{
    // After a stop a counted worker may still finish its chunk and make a range final, so waiters
    // hold out until the last one has left.
    return doneFrontier == chunks.size() || (stopRequested && workers == 0);
}

bool SongStream::enter()
{
    // Testing the flag and counting the thread under one lock means stop() either waits for this
    // thread or turns it away.
    const std::lock_guard<std::mutex> lock(mutex);
    if (stopRequested)
        return false;
    ++workers;
    return true;
}

void SongStream::leave()
{
    const std::lock_guard<std::mutex> lock(mutex);
    --workers;
    progress.notify_all();
}

template <typename Enough>
void SongStream::work(const Enough& enough)
{
    if (!enter())
        return;
    const DefaultFloatingPointScope mode;
    try {
        while (!stopRequested && !enough()) {
            // The atomic step gives each chunk to exactly one thread. The index may run past the
            // end, which means that none is left.
            const size_t k = nextChunk++;
            if (k >= chunks.size())
                break;
            fillRange(chunks[k].begin, chunks[k].end);
            const std::lock_guard<std::mutex> lock(mutex);
            chunkDone[k] = 1;
            // Chunks can finish out of order: if 2 is done before 1, the frontier stays at 1, and
            // finishing 1 moves it to 3.
            while (doneFrontier < chunks.size() && chunkDone[doneFrontier])
                ++doneFrontier;
            if (doneFrontier == chunks.size())
                fillMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - fillBegan).count();
            progress.notify_all();
        }
    } catch (...) {
        stopRequested = true;  // out of memory for a waveform: what is made stays, waiters give up
    }
    leave();
}

void SongStream::renderFromTheEnd()
{
    if (!enter())
        return;
    const DefaultFloatingPointScope mode;
    try {
        // Only renders waveforms and takes no chunks; fillRange finds them ready through the same
        // once flags.
        for (auto it = byFirstStart.rbegin(); it != byFirstStart.rend() && !stopRequested; ++it) {
            if (nextChunk >= chunks.size())
                break;  // every chunk is taken: its waveforms are being rendered
            PitchGroup& group = groups[*it];
            std::call_once(renderOnce[*it], [&] { renderWaveform(*song, envelopes[group.track], group); });
        }
    } catch (...) {
        stopRequested = true;
    }
    leave();
}

void SongStream::fillRest()
{
    // The flag is also set before the first begin(), so without a song this does nothing.
    if (filler.joinable() || stopRequested)
        return;
    fillBegan = std::chrono::steady_clock::now();
    auto all = [] { return false; };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    work(all);
#else
    try {
        filler = startThread([this, all] { work(all); });
    } catch (const std::system_error&) {
        work(all);
    }
#endif
}

bool SongStream::waitUntilFinal(uint32_t firstFrame, uint32_t endFrame)
{
    const uint32_t begin = valueIndex(firstFrame, sampleCount);
    const uint32_t end = valueIndex(endFrame, sampleCount);
    // The waiter makes the next chunks itself rather than sleep while the
    // filler alone makes them.
    work([&] {
        // work() calls this without holding the mutex, which is not recursive, so the lock has to
        // be taken here.
        const std::lock_guard<std::mutex> lock(mutex);
        return isFinal(begin, end);
    });
    std::unique_lock<std::mutex> lock(mutex);
    // work() may return while another thread is still filling a chunk of this range, so that chunk
    // is waited for.
    progress.wait(lock, [&] { return isFinal(begin, end) || over(); });
    return isFinal(begin, end);
}

bool SongStream::waitUntilComplete()
{
    // Rendering the waveforms is most of the work, and chunks in order need
    // them in order: the filler renders them from the start on as its chunks
    // first need them, this thread from the end on, and the two meet.
    renderFromTheEnd();
    return waitUntilFinal(0, sampleCount / 2);
}

uint32_t SongStream::finalEnd(uint32_t first, uint32_t end) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (isFinal(first, end))
        return end;
    // A final stretch ends where one of the two made parts ends.
    uint32_t best = first;
    // With start 100000, beforeEnd 44100 and afterEnd 276400, asking for [20000, 60000) gives
    // 44100, while [50000, 60000) gives 50000, as nothing there is final.
    for (const uint32_t candidate : {beforeEnd(), afterEnd()}) {
        if (candidate > best && candidate < end && isFinal(first, candidate))
            best = candidate;
    }
    return best;
}

double SongStream::fillMilliseconds() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return fillMs;
}

void SongStream::stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so that a waiter between testing its condition and falling asleep
        // cannot miss the notification.
        stopRequested = true;
    }
    progress.notify_all();
    // The join happens with the mutex released, because the filler needs it to record its chunk
    // and leave. The wait below covers threads inside waitUntilFinal or waitUntilComplete, which
    // cannot be joined here.
    if (filler.joinable())
        filler.join();
    std::unique_lock<std::mutex> lock(mutex);
    progress.wait(lock, [&] { return workers == 0; });
}
