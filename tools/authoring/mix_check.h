// The song's mix as the program's synthesiser makes it, but summed in 32
// bits: the program adds every partial into 16-bit samples that wrap around,
// so a score that is too loud turns into noise without a word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/song.h"

// One value per frame (left and right are the same): every partial of every
// note rendered by synthesiseNote on its own and added without wrapping.
// Sets song.lengthMs and song.sampleCount like the synthesiser.
std::vector<int32_t> unwrappedMix(Song& song);

// The work unwrappedMix does, in samples: every partial of one note per
// frequency rendered, plus every note's waveform added, over the envelope.
double mixWork(const Song& song);

struct MixPeak {
    int32_t level = 0;           // largest magnitude of the unwrapped mix
    uint32_t frame = 0;          // where it first reaches it
    std::vector<int32_t> tracks; // indices of the tracks adding to the mix in that frame
};

MixPeak findMixPeak(Song& song, const std::vector<int32_t>& mix);
