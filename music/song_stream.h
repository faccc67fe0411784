// The song synthesised ahead of the playhead: a stretch from the start frame
// at once, the rest on a background thread while the show already runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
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
    // song's end always are), making the next chunks itself meanwhile; false
    // when the stream stopped without them.
    bool waitUntilFinal(uint32_t firstFrame, uint32_t endFrame);
    bool waitUntilComplete();

    // How far from value index first (up to end) the values are final,
    // without waiting: first when the value at first is not.
    uint32_t finalEnd(uint32_t first, uint32_t end) const;

    // Milliseconds from fillRest() (or the end of begin()) until the song
    // was complete; 0 until then.
    double fillMilliseconds() const;

    // Ends the filling, early if it still runs, joins its thread and waits
    // for any waiter's chunk. The buffer stays, final only where it was made.
    void stop();

private:
    struct Chunk {
        uint32_t begin, end;  // value indices, even
    };

    void fillRange(uint32_t begin, uint32_t end);
    // Fills the next chunks in order until none is left, the stream stops or
    // enough() says so.
    template <typename Enough>
    void work(const Enough& enough);
    void renderFromTheEnd();
    bool enter();  // counts this thread among the workers, unless the stream stopped
    void leave();
    // With the mutex held:
    uint32_t afterEnd() const;   // [start, afterEnd) is final
    uint32_t beforeEnd() const;  // [0, beforeEnd) is final
    bool isFinal(uint32_t begin, uint32_t end) const;
    bool over() const;  // nothing more will be made

    const Song* song = nullptr;
    uint16_t* out = nullptr;  // song.pcm, whose 16-bit sums wrap around
    uint32_t sampleCount = 0;
    uint32_t start = 0;    // value index of the start frame
    uint32_t leadEnd = 0;  // [start, leadEnd) was made by begin()
    std::vector<std::vector<float>> envelopes;
    std::vector<PitchGroup> groups;
    std::unique_ptr<std::once_flag[]> renderOnce;  // one per group: a waveform is rendered by its first user
    std::vector<size_t> byFirstStart;               // group indices by their first note
    std::vector<Chunk> chunks;  // after the lead, then before the start
    size_t afterChunks = 0;     // how many of them lie after the lead

    std::thread filler;
    std::atomic<size_t> nextChunk{0};
    std::atomic<bool> stopRequested{true};
    mutable std::mutex mutex;
    std::condition_variable progress;
    std::vector<uint8_t> chunkDone;
    size_t doneFrontier = 0;  // chunks before it are all done
    uint32_t workers = 0;     // threads making chunks now
    std::chrono::steady_clock::time_point fillBegan;
    double fillMs = 0;
};
