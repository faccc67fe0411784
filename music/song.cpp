// Release of what a Song owns; the pcm buffer belongs to its user.
#include "music/song.h"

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
