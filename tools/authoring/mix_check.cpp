// Note-by-note rendering into a 32-bit mix, with the program's own note
// synthesiser so that the levels are the ones the show plays.
#include "tools/authoring/mix_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "music/synth_sample.h"
#include "music/synthesiser.h"

namespace {

// Values (two per frame) a note of the track can write: its envelope, and a
// few frames for the steps that overshoot each stage.
size_t noteValues(const Track& track)
{
    const double ms = double(track.attack) + track.hold + track.release;
    return 2 * (size_t(std::ceil(ms * double(synth::FRAMES_PER_MS))) + 16);
}

// Calls add(firstFrame, values) with each partial of each note of the track
// that sounds in `frame` (every note when it is NO_FRAME) rendered alone, so
// that no sum is taken in 16 bits. The instrument is narrowed to one partial
// at a time and restored.
constexpr uint32_t NO_FRAME = UINT32_MAX;

template <typename Add>
void renderTrack(Song& song, int32_t index, std::vector<int16_t>& scratch, uint32_t frame, Add add)
{
    const Track& track = song.tracks[index];
    Instrument& instrument = song.instruments[track.instrumentIndex];
    Partial* const partials = instrument.partials;
    const uint8_t partialCount = instrument.partialCount;
    const uint32_t sampleCount = uint32_t(song.sampleCount);
    scratch.resize(noteValues(track));
    float elapsed = 0;
    for (uint32_t n = 0; n < track.noteCount; ++n) {
        const Note& note = song.notes[index][n];
        const uint32_t start = noteStartIndex(elapsed) & ~1u;
        elapsed = elapsed + song.wholeNote / note.divisor;
        if (start >= sampleCount)
            continue;
        const uint32_t count = uint32_t(std::min<size_t>(scratch.size(), sampleCount - start));
        if (frame != NO_FRAME && (frame < start / 2 || frame - start / 2 >= count / 2))
            continue;
        for (uint8_t p = 0; p < partialCount; ++p) {
            std::fill(scratch.begin(), scratch.begin() + count, 0);
            instrument.partials = partials + p;
            instrument.partialCount = 1;
            synthesiseNote(scratch.data(), count, 0, song, note, track);
            add(start / 2, count);
        }
    }
    instrument.partials = partials;
    instrument.partialCount = partialCount;
}

}  // namespace

std::vector<int32_t> unwrappedMix(Song& song)
{
    const uint32_t frames = measureSong(song);
    std::vector<int32_t> mix(frames, 0);
    std::vector<int16_t> scratch;
    for (int32_t t = 0; t < song.trackCount; ++t)
        renderTrack(song, t, scratch, NO_FRAME, [&](uint32_t first, uint32_t count) {
            for (uint32_t j = 0; 2 * j + 1 < count; ++j)
                mix[first + j] += scratch[2 * j];
        });
    return mix;
}

MixPeak findMixPeak(Song& song, const std::vector<int32_t>& mix)
{
    MixPeak peak;
    for (uint32_t frame = 0; frame < mix.size(); ++frame)
        if (std::abs(mix[frame]) > peak.level) {
            peak.level = std::abs(mix[frame]);
            peak.frame = frame;
        }
    if (peak.level == 0)
        return peak;
    // Render again, keeping only what each track adds at that frame.
    std::vector<int16_t> scratch;
    for (int32_t t = 0; t < song.trackCount; ++t) {
        int32_t part = 0;
        renderTrack(song, t, scratch, peak.frame,
                    [&](uint32_t first, uint32_t) { part += scratch[2 * (peak.frame - first)]; });
        if (part != 0)
            peak.tracks.push_back(t);
    }
    return peak;
}
