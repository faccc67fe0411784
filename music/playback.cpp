// Playback start: one call hands the whole buffer over.
#include "music/playback.h"

bool startPlayback(Song& song, AudioOutput& output)
{
    if (song.pcm == nullptr || song.sampleCount < 0)
        return false;
    return output.play(song.pcm, uint32_t(song.sampleCount));
}
