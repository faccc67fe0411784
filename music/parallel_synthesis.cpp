// The fast rendering. Within a track every note of the same frequency adds
// the same waveform (same envelope, same partials, same phase sequence), so
// each distinct (track, frequency) is rendered once and added at every start
// of that note. Values mix by wrapping 16-bit addition, which is associative
// and commutative: the order of groups and threads cannot change a byte.
#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "music/synth_sample.h"
#include "music/synthesiser.h"

using namespace synth;

namespace {

// All notes of one track sharing one frequency.
struct PitchGroup {
    uint32_t track;
    float frequency;
    std::vector<uint32_t> starts;  // even value indices
    double cost;
};

// The level of every frame a note writes, in the order the envelope
// phases produce them; the time bookkeeping is the per-note loop's.
std::vector<float> envelopeLevels(const Track& track)
{
    std::vector<float> levels;
    float level = track.startLevel / 63.0f;
    float t = 0;
    const float attackSlope = track.attack > 0 ? (1.0f - level) / (track.attack * FRAMES_PER_MS) : 0.0f;
    for (; t < track.attack; t += FRAME_MS) {
        levels.push_back(level);
        level += attackSlope;
    }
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

std::vector<PitchGroup> groupNotes(const Song& song, const std::vector<std::vector<float>>& envelopes)
{
    std::vector<PitchGroup> groups;
    std::vector<std::pair<uint32_t, uint32_t>> keyed;  // frequency bits, start
    for (int32_t i = 0; i < song.trackCount; ++i) {
        const Track& track = song.tracks[i];
        keyed.clear();
        float elapsed = 0;
        for (uint32_t n = 0; n < track.noteCount; ++n) {
            const Note& note = song.notes[i][n];
            keyed.emplace_back(std::bit_cast<uint32_t>(noteFrequency(note)), noteStartIndex(elapsed) & ~1u);
            elapsed = elapsed + song.wholeNote / note.divisor;
        }
        std::sort(keyed.begin(), keyed.end());
        const double frames = double(envelopes[i].size());
        const double partials = song.instruments[track.instrumentIndex].partialCount;
        for (size_t k = 0; k < keyed.size(); ++k) {
            if (k == 0 || keyed[k].first != keyed[k - 1].first)
                groups.push_back({uint32_t(i), std::bit_cast<float>(keyed[k].first), {}, 0});
            groups.back().starts.push_back(keyed[k].second);
        }
        for (PitchGroup& group : groups)
            if (group.track == uint32_t(i))
                // A sine costs far more than adding the finished waveform.
                group.cost = frames * (partials * 8 + double(group.starts.size()));
    }
    return groups;
}

// Sums the group's partials into one mono waveform, one frame per level.
void renderWaveform(const Song& song, const PitchGroup& group, const std::vector<float>& levels,
                    std::vector<uint16_t>& wave)
{
    const Instrument& instrument = song.instruments[song.tracks[group.track].instrumentIndex];
    const size_t frames = levels.size();
    wave.assign(frames, 0);
    for (uint32_t i = 0; i < instrument.partialCount; ++i) {
        const Partial& partial = instrument.partials[i];
        const float amplitude = partial.amplitude / 63.0f;
        const float step = phaseStep(group.frequency, partial.multiple);
        double p = startPhase(partial.phase);
        for (size_t k = 0; k < frames; ++k) {
            wave[k] = uint16_t(wave[k] + partialValue(amplitude, std::sin(p), levels[k]));
            p += step;
            p = p > TWO_PI ? p - TWO_PI : p;
        }
    }
}

// Adds the waveform to both channels at every start, dropping frames past the end.
void addAtStarts(uint16_t* out, uint32_t sampleCount, const PitchGroup& group,
                 const std::vector<uint16_t>& wave, std::vector<uint16_t>& stereo)
{
    stereo.resize(wave.size() * 2);
    for (size_t k = 0; k < wave.size(); ++k)
        stereo[2 * k] = stereo[2 * k + 1] = wave[k];
    for (uint32_t start : group.starts) {
        if (start >= sampleCount)
            continue;
        const size_t count = std::min<size_t>(stereo.size(), sampleCount - start);
        uint16_t* target = out + start;
        for (size_t j = 0; j < count; ++j)
            target[j] = uint16_t(target[j] + stereo[j]);
    }
}

void renderGroups(const Song& song, const std::vector<const PitchGroup*>& groups,
                  const std::vector<std::vector<float>>& envelopes, uint16_t* out, uint32_t sampleCount)
{
    std::vector<uint16_t> wave, stereo;
    for (const PitchGroup* group : groups) {
        renderWaveform(song, *group, envelopes[group->track], wave);
        addAtStarts(out, sampleCount, *group, wave, stereo);
    }
}

}  // namespace

int16_t* synthesiseSong(Song& song)
{
    measureSong(song);
    const uint32_t sampleCount = uint32_t(song.sampleCount);
    std::vector<std::vector<float>> envelopes;
    for (int32_t i = 0; i < song.trackCount; ++i)
        envelopes.push_back(envelopeLevels(song.tracks[i]));
    std::vector<PitchGroup> groups = groupNotes(song, envelopes);

    // Longest first, each to the less loaded half.
    std::sort(groups.begin(), groups.end(), [](const PitchGroup& a, const PitchGroup& b) { return a.cost > b.cost; });
    std::vector<const PitchGroup*> halves[2];
    double load[2] = {0, 0};
    for (const PitchGroup& group : groups) {
        const int half = load[1] < load[0] ? 1 : 0;
        halves[half].push_back(&group);
        load[half] += group.cost;
    }

    std::unique_ptr<int16_t[]> buffer(new int16_t[sampleCount]());
    uint16_t* out = reinterpret_cast<uint16_t*>(buffer.get());
    if (halves[1].empty()) {
        renderGroups(song, halves[0], envelopes, out, sampleCount);
        return buffer.release();
    }
    std::vector<uint16_t> second(sampleCount);
    {
        std::jthread helper;  // joins on every way out of this block
        try {
            helper = std::jthread(renderGroups, std::cref(song), std::cref(halves[1]), std::cref(envelopes),
                                  second.data(), sampleCount);
        } catch (const std::system_error&) {
            // No second thread to be had: the same bytes on one core.
            renderGroups(song, halves[1], envelopes, second.data(), sampleCount);
        }
        renderGroups(song, halves[0], envelopes, out, sampleCount);
    }
    for (uint32_t j = 0; j < sampleCount; ++j)
        out[j] = uint16_t(out[j] + second[j]);
    return buffer.release();
}
