// The song as groups of equal notes: each distinct (track, frequency) is
// rendered once and added at every start of such a note. Shared by the
// two-core rendering and the progressive one.
#pragma once

#include <cstdint>
#include <vector>

#include "music/song.h"

// Within a track every note of one frequency adds the same waveform (same
// envelope, partials and phase sequence). Values mix by wrapping 16-bit
// addition, which is associative and commutative: neither the order of groups
// nor the split of the buffer into ranges can change a byte.
struct PitchGroup {
    uint32_t track;
    float frequency;
    std::vector<uint32_t> starts;  // even value indices, ascending
    uint32_t frames;               // frames of the waveform that land in the buffer
    std::vector<uint16_t> wave;    // one value per frame, both channels carry it
};

// The level of every frame a track's note writes, in the order the envelope
// phases produce them.
std::vector<float> envelopeLevels(const Track& track);

// One envelope per track.
std::vector<std::vector<float>> trackEnvelopes(const Song& song);

// Every (track, frequency) of the song with the starts of its notes, for a
// buffer of sampleCount values.
std::vector<PitchGroup> groupNotes(const Song& song, const std::vector<std::vector<float>>& envelopes,
                                   uint32_t sampleCount);

// Sums the group's partials into one waveform, one value per frame.
void renderWaveform(const Song& song, const std::vector<float>& levels, PitchGroup& group);

// Adds every note of the rendered group to both channels, for the values in
// [begin, end).
void mixGroup(const PitchGroup& group, uint16_t* out, uint32_t begin, uint32_t end);
