// synthesiseSong: the song rendered on both cores, byte-identical to the
// sequential note-by-note rendering.
#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "music/synth_sample.h"
#include "music/synthesiser.h"

using namespace synth;

// Within a track every note of one frequency adds the same waveform (same
// envelope, partials and phase sequence), so each distinct (track, frequency)
// is rendered once and added at every start of such a note. Values mix by
// wrapping 16-bit addition, which is associative and commutative: neither the
// order of groups nor the split over threads can change a byte. The cores
// first render half of the waveforms each, then each mixes every waveform
// into its own half of the buffer.

namespace {

// All notes of one track sharing one frequency.
struct PitchGroup {
    uint32_t track;
    float frequency;
    std::vector<uint32_t> starts;  // even value indices, ascending
    uint32_t frames;               // frames of the waveform that land in the buffer
    std::vector<uint16_t> wave;    // one value per frame, both channels carry it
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
            keyed.emplace_back(__builtin_bit_cast(uint32_t, noteFrequency(note)), noteStartIndex(elapsed) & ~1u);
            elapsed = elapsed + song.wholeNote / note.divisor;
        }
        std::sort(keyed.begin(), keyed.end());
        const uint32_t envelopeFrames = uint32_t(envelopes[i].size());
        for (size_t k = 0; k < keyed.size(); ++k) {
            if (k == 0 || keyed[k].first != keyed[k - 1].first)
                groups.push_back({uint32_t(i), __builtin_bit_cast(float, keyed[k].first), {}, 0, {}});
            PitchGroup& group = groups.back();
            const uint32_t start = keyed[k].second;
            group.starts.push_back(start);
            if (start < sampleCount)
                group.frames = std::max(group.frames, std::min(envelopeFrames, (sampleCount - start) / 2));
        }
    }
    return groups;
}

// Sums the group's partials into one waveform, one value per frame.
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

// Adds every note of the group to both channels, for the values in [begin, end).
void mixGroup(const PitchGroup& group, uint16_t* out, uint32_t begin, uint32_t end)
{
    const uint16_t* wave = group.wave.data();
    for (uint32_t start : group.starts) {
        if (start >= end)
            break;
        const uint32_t first = start >= begin ? 0 : (begin - start) / 2;
        const uint32_t last = std::min(uint32_t(group.wave.size()), (end - start) / 2);
        uint16_t* target = out + start;
        for (uint32_t k = first; k < last; ++k) {
            target[2 * k] = uint16_t(target[2 * k] + wave[k]);
            target[2 * k + 1] = uint16_t(target[2 * k + 1] + wave[k]);
        }
    }
}

// Runs work(1) on a second thread and work(0) on this one; both have ended
// when it returns. Without a second thread both run here.
template <typename Work>
void onBothCores(const Work& work)
{
    std::thread helper;
    try {
        helper = std::thread(work, 1);
    } catch (const std::system_error&) {
        work(1);
    }
    // Joined on every way out, as a std::jthread would be (which the
    // WebAssembly build's library lacks).
    struct Join {
        std::thread& thread;
        ~Join()
        {
            if (thread.joinable())
                thread.join();
        }
    } join{helper};
    work(0);
}

}  // namespace

int16_t* synthesiseSong(Song& song)
{
    measureSong(song);
    const uint32_t sampleCount = uint32_t(song.sampleCount);
    std::vector<std::vector<float>> envelopes;
    for (int32_t i = 0; i < song.trackCount; ++i)
        envelopes.push_back(envelopeLevels(song.tracks[i]));
    std::vector<PitchGroup> groups = groupNotes(song, envelopes, sampleCount);

    // Sines dominate: deal the groups out by partial frames, largest first,
    // each to the less loaded core.
    std::vector<PitchGroup*> byCost;
    for (PitchGroup& group : groups)
        byCost.push_back(&group);
    auto cost = [&](const PitchGroup* g) {
        return double(g->frames) * song.instruments[song.tracks[g->track].instrumentIndex].partialCount;
    };
    std::sort(byCost.begin(), byCost.end(), [&](auto* a, auto* b) { return cost(a) > cost(b); });
    std::vector<PitchGroup*> shares[2];
    double load[2] = {0, 0};
    for (PitchGroup* group : byCost) {
        const int core = load[1] < load[0] ? 1 : 0;
        shares[core].push_back(group);
        load[core] += cost(group);
    }
    onBothCores([&](int core) {
        for (PitchGroup* group : shares[core])
            renderWaveform(song, envelopes[group->track], *group);
    });

    std::unique_ptr<int16_t[]> buffer(new int16_t[sampleCount]);
    uint16_t* out = reinterpret_cast<uint16_t*>(buffer.get());
    const uint32_t middle = sampleCount / 4 * 2;  // a frame boundary
    onBothCores([&](int core) {
        const uint32_t begin = core == 0 ? 0 : middle;
        const uint32_t end = core == 0 ? middle : sampleCount;
        std::fill(out + begin, out + end, uint16_t(0));
        for (const PitchGroup& group : groups)
            mixGroup(group, out, begin, end);
    });
    return buffer.release();
}
