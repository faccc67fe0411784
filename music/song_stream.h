// The song synthesised ahead of the playhead: a stretch from the start frame
// at once, the rest on a background thread while the show already runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "music/pitch_groups.h"
#include "music/song.h"

// Every value of the buffer is the one synthesiseSongSequential makes, in
// whatever order the ranges are made.
class SongStream {
public:
    static constexpr uint32_t LEAD_FRAMES = 88200;   // two seconds
    static constexpr uint32_t CHUNK_FRAMES = 22050;  // the filler's step, half a second

    SongStream() = default;
    ~SongStream() { stop(); }
    SongStream(const SongStream&) = delete;
    SongStream& operator=(const SongStream&) = delete;

    // Measures the song, sets song.pcm to a new buffer of its full size (the
    // driver releases it with delete[], after stop()) and synthesises
    // leadFrames frames from startFrame on; both are cut at the song's end.
    // Throws what measureSong throws, before allocating.
    void begin(Song& song, uint32_t startFrame = 0, uint32_t leadFrames = LEAD_FRAMES);

    // The rest of the buffer, the part after the lead first, then the part
    // before the start: on a background thread, or here and now where no
    // thread can be had.
    void fillRest();

    // Blocks until frames [firstFrame, endFrame) are final (those past the
    // song's end always are); false when the filling ended without them.
    // Beyond the lead, only after fillRest() or stop().
    bool waitUntilFinal(uint32_t firstFrame, uint32_t endFrame);
    bool waitUntilComplete();

    // Milliseconds the filling took from fillRest() to its end; 0 while it runs.
    double fillMilliseconds() const;

    // Ends the filling, early if it still runs, and joins its thread. The
    // buffer stays, final only where it was made.
    void stop();

private:
    void fillRange(uint32_t begin, uint32_t end);  // value indices, even
    void fillInChunks(uint32_t begin, uint32_t end, uint32_t& doneUpTo);
    void fill();
    bool isFinal(uint32_t begin, uint32_t end) const;  // with the mutex held

    const Song* song = nullptr;
    uint16_t* out = nullptr;  // song.pcm, whose 16-bit sums wrap around
    uint32_t sampleCount = 0;
    uint32_t start = 0;  // value index of the start frame
    std::vector<std::vector<float>> envelopes;
    std::vector<PitchGroup> groups;  // touched by one thread at a time: begin's, then the filler's

    std::thread filler;
    std::atomic<bool> stopRequested{false};
    mutable std::mutex mutex;
    std::condition_variable progress;
    uint32_t afterEnd = 0;   // [start, afterEnd) is final
    uint32_t beforeEnd = 0;  // [0, beforeEnd) is final
    bool ended = true;       // no more values will be made
    double fillMs = 0;
};
