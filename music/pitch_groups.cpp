// The song as groups of equal notes, and the mixing of a group into a range.
#include "music/pitch_groups.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "music/synth_sample.h"
#include "music/synthesiser.h"

using namespace synth;

// The time bookkeeping is the per-note loop's.
std::vector<float> envelopeLevels(const Track& track)
{
    std::vector<float> levels;
    float level = track.startLevel / 63.0f;
    float t = 0;
    // The slope is per frame, so the whole rise is divided by the frames the attack lasts. An
    // attack of 0 ms skips the division, and the note then holds at its start level.
    const float attackSlope = track.attack > 0 ? (1.0f - level) / (track.attack * FRAMES_PER_MS) : 0.0f;
    for (; t < track.attack; t += FRAME_MS) {
        levels.push_back(level);
        level += attackSlope;
    }
    // The overshoot past the attack counts towards the hold, and the hold's towards the release,
    // so the phases don't each add a rounded-up frame.
    t -= track.attack;
    for (; t < track.hold; t += FRAME_MS)
        levels.push_back(level);
    t -= track.hold;
    const float releaseSlope = track.release > 0 ? -level / (track.release * FRAMES_PER_MS) : 0.0f;
    for (; t < track.release; t += FRAME_MS) {
        levels.push_back(level);
        level += releaseSlope;
    }
    return levels;
}

std::vector<std::vector<float>> trackEnvelopes(const Song& song)
{
    std::vector<std::vector<float>> envelopes;
    for (int32_t i = 0; i < song.trackCount; ++i)
        envelopes.push_back(envelopeLevels(song.tracks[i]));
    return envelopes;
}

std::vector<PitchGroup> groupNotes(const Song& song, const std::vector<std::vector<float>>& envelopes,
                                   uint32_t sampleCount)
{
    std::vector<PitchGroup> groups;
    std::vector<std::pair<uint32_t, uint32_t>> keyed;  // frequency bits, start
    for (int32_t i = 0; i < song.trackCount; ++i) {
        const Track& track = song.tracks[i];
        keyed.clear();
        float elapsed = 0;
        for (uint32_t n = 0; n < track.noteCount; ++n) {
            const Note& note = song.notes[i][n];
            // Notes are equal only when their frequencies match bit for bit. Clearing the low bit
            // puts a start on the first value of a frame: 7 becomes 6.
            keyed.emplace_back(__builtin_bit_cast(uint32_t, noteFrequency(note)), noteStartIndex(elapsed) & ~1u);
            elapsed = elapsed + song.wholeNote / note.divisor;
        }
        // Brings equal notes together with their starts ascending, the order that the binary
        // searches in mixGroup and overlaps rely on.
        std::sort(keyed.begin(), keyed.end());
        const uint32_t envelopeFrames = uint32_t(envelopes[i].size());
        for (size_t k = 0; k < keyed.size(); ++k) {
            if (k == 0 || keyed[k].first != keyed[k - 1].first)
                groups.push_back({uint32_t(i), __builtin_bit_cast(float, keyed[k].first), {}, 0, {}});
            PitchGroup& group = groups.back();
            const uint32_t start = keyed[k].second;
            group.starts.push_back(start);
            // With 1000 values and an envelope of 80 frames, a start at 900 has room for 50 frames
            // and one at 200 for all 80, so frames becomes 80. The test keeps the subtraction from
            // wrapping for starts past the end.
            if (start < sampleCount)
                group.frames = std::max(group.frames, std::min(envelopeFrames, (sampleCount - start) / 2));
        }
    }
    return groups;
}

// The levels must be those of the group's own track: groupNotes caps frames at that envelope's
// size, which keeps levels[k] in range.
void renderWaveform(const Song& song, const std::vector<float>& levels, PitchGroup& group)
{
    const Instrument& instrument = song.instruments[song.tracks[group.track].instrumentIndex];
    std::vector<uint16_t>& wave = group.wave;
    wave.assign(group.frames, 0);
    for (uint32_t i = 0; i < instrument.partialCount; ++i) {
        const Partial& partial = instrument.partials[i];
        const float amplitude = partial.amplitude / 63.0f;
        const float step = phaseStep(group.frequency, partial.multiple);
        double p = startPhase(partial.phase);
        for (size_t k = 0; k < wave.size(); ++k) {
            wave[k] = uint16_t(wave[k] + partialValue(amplitude, std::sin(p), levels[k]));
            p += step;
            p = p > TWO_PI ? p - TWO_PI : p;
        }
    }
}

void mixGroup(const PitchGroup& group, uint16_t* out, uint32_t begin, uint32_t end)
{
    const uint16_t* wave = group.wave.data();
    // Notes starting a whole waveform or more before begin end before it.
    const uint64_t reach = 2 * uint64_t(group.wave.size());
    auto from = group.starts.begin();
    // With begin 1000 and a reach of 200, a note at 800 ends exactly at 1000 and is skipped; 802
    // is the first that counts.
    if (begin > reach)
        from = std::upper_bound(group.starts.begin(), group.starts.end(), uint32_t(begin - reach));
    for (auto it = from; it != group.starts.end(); ++it) {
        const uint32_t start = *it;
        if (start >= end)
            break;
        // For begin 1000 a note at 802 enters at its frame 99, the earlier ones belonging to the
        // range before.
        const uint32_t first = start >= begin ? 0 : (begin - start) / 2;
        const uint32_t last = std::min(uint32_t(group.wave.size()), (end - start) / 2);
        uint16_t* target = out + start;
        for (uint32_t k = first; k < last; ++k) {
            target[2 * k] = uint16_t(target[2 * k] + wave[k]);
            target[2 * k + 1] = uint16_t(target[2 * k + 1] + wave[k]);
        }
    }
}

