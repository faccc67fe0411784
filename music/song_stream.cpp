// Progressive synthesis: ranges of the buffer made from the pitch groups that
// overlap them, the lead on the caller's thread and the rest on a filler.
#include "music/song_stream.h"

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <system_error>

#include "music/synthesiser.h"

#if defined(__x86_64__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

// The samples are those of the default rounding, also when a stream is begun
// from a thread in the show's floating-point mode (which threads started
// from it inherit).
struct DefaultFloatingPoint {
    std::fenv_t saved;
    DefaultFloatingPoint()
    {
        std::fegetenv(&saved);
        std::fesetenv(FE_DFL_ENV);
        // MinGW-w64's default environment resets the x87 unit alone: the SSE
        // rounding and flushing are set here too.
        std::fesetround(FE_TONEAREST);
#if defined(__x86_64__)
        _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_OFF);
        _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_OFF);
#endif
    }
    ~DefaultFloatingPoint() { std::fesetenv(&saved); }
    DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
    DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;
};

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
    stop();
    const DefaultFloatingPoint mode;
    measureSong(newSong);
    song = &newSong;
    sampleCount = uint32_t(newSong.sampleCount);
    envelopes = trackEnvelopes(newSong);
    groups = groupNotes(newSong, envelopes, sampleCount);
    newSong.pcm = new int16_t[sampleCount];  // each range is zeroed as it is made
    out = reinterpret_cast<uint16_t*>(newSong.pcm);
    start = valueIndex(startFrame, sampleCount);
    const uint32_t leadEnd = uint32_t(std::min<uint64_t>(start + 2 * uint64_t(leadFrames), sampleCount));
    fillRange(start, leadEnd);
    const std::lock_guard<std::mutex> lock(mutex);
    afterEnd = leadEnd;
    beforeEnd = 0;
    ended = false;
    fillMs = 0;
    stopRequested = false;
}

void SongStream::fillRange(uint32_t begin, uint32_t end)
{
    std::fill(out + begin, out + end, uint16_t(0));
    for (PitchGroup& group : groups) {
        if (!overlaps(group, begin, end))
            continue;
        if (!group.rendered)
            renderWaveform(*song, envelopes[group.track], group);
        mixGroup(group, out, begin, end);
    }
}

void SongStream::fillInChunks(uint32_t begin, uint32_t end, uint32_t& doneUpTo)
{
    for (uint32_t from = begin; from < end && !stopRequested;) {
        const uint32_t to = uint32_t(std::min<uint64_t>(from + 2 * uint64_t(CHUNK_FRAMES), end));
        fillRange(from, to);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            doneUpTo = to;
        }
        progress.notify_all();
        from = to;
    }
}

void SongStream::fill()
{
    const auto began = std::chrono::steady_clock::now();
    const DefaultFloatingPoint mode;
    try {
        fillInChunks(afterEnd, sampleCount, afterEnd);
        fillInChunks(0, start, beforeEnd);
    } catch (...) {
        // Out of memory for a waveform: what is made stays, waiters give up.
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        fillMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    }
    progress.notify_all();
}

void SongStream::fillRest()
{
    if (ended)
        return;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    fill();
#else
    try {
        filler = std::thread(&SongStream::fill, this);
    } catch (const std::system_error&) {
        fill();
    }
#endif
}

bool SongStream::isFinal(uint32_t begin, uint32_t end) const
{
    if (begin >= end || end <= beforeEnd)
        return true;
    return (begin >= start || beforeEnd >= start) && end <= afterEnd;
}

bool SongStream::waitUntilFinal(uint32_t firstFrame, uint32_t endFrame)
{
    const uint32_t begin = valueIndex(firstFrame, sampleCount);
    const uint32_t end = valueIndex(endFrame, sampleCount);
    std::unique_lock<std::mutex> lock(mutex);
    progress.wait(lock, [&] { return ended || isFinal(begin, end); });
    return isFinal(begin, end);
}

bool SongStream::waitUntilComplete()
{
    return waitUntilFinal(0, sampleCount / 2);
}

double SongStream::fillMilliseconds() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return fillMs;
}

void SongStream::stop()
{
    stopRequested = true;
    if (filler.joinable())
        filler.join();
    const std::lock_guard<std::mutex> lock(mutex);
    ended = true;
}
