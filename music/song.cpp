// Release and hand-over of what a Song owns.
#include "music/song.h"

#include <utility>

Song::Song(Song&& other) noexcept { *this = std::move(other); }

// The other song takes this one's arrays and releases them when it goes.
Song& Song::operator=(Song&& other) noexcept
{
    std::swap(wholeNote, other.wholeNote);
    std::swap(sampleCount, other.sampleCount);
    std::swap(lengthMs, other.lengthMs);
    std::swap(trackCount, other.trackCount);
    std::swap(tracks, other.tracks);
    std::swap(notes, other.notes);
    std::swap(instruments, other.instruments);
    std::swap(pcm, other.pcm);
    return *this;
}

Song::~Song()
{
    if (instruments != nullptr)
        for (int32_t i = 0; i < trackCount; ++i)
            delete[] instruments[i].partials;
    if (notes != nullptr)
        for (int32_t i = 0; i < trackCount; ++i)
            delete[] notes[i];
    delete[] instruments;
    delete[] notes;
    delete[] tracks;
}
