// Playback start: one call hands the whole buffer, or a stretch of it, over.
#include "music/playback.h"

#include <algorithm>

bool startPlayback(Song& song, AudioOutput& output)
{
    if (song.pcm == nullptr || song.sampleCount < 0)
        return false;
    return output.play(song.pcm, uint32_t(song.sampleCount));
}

uint32_t sampleAtMilliseconds(uint32_t milliseconds)
{
    return uint32_t(uint64_t(milliseconds) * 441 / 10) * 2;
}

bool startPlaybackAt(Song& song, AudioOutput& output, uint32_t fromMs, uint32_t untilMs)
{
    if (song.pcm == nullptr || song.sampleCount < 0)
        return false;
    // Whole frames only: an odd count would swap left and right.
    const uint32_t count = uint32_t(song.sampleCount) & ~1u;
    const uint32_t first = std::min(sampleAtMilliseconds(fromMs), count);
    const uint32_t end = untilMs == 0 ? count : std::min(sampleAtMilliseconds(untilMs), count);
    if (first >= end) {
        output.stop();
        return false;
    }
    return output.playStretch(song.pcm, first, end);
}
