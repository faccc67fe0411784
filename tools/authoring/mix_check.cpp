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

// Calls add() with the first `count` values of each partial of the note
// rendered alone into scratch, so that no sum is taken in 16 bits. The
// instrument is narrowed to one partial at a time and restored.
template <typename Add>
void renderPartials(Song& song, int32_t index, const Note& note, std::vector<int16_t>& scratch, uint32_t count,
                    Add add)
{
    const Track& track = song.tracks[index];
    Instrument& instrument = song.instruments[track.instrumentIndex];
    Partial* const partials = instrument.partials;
    const uint8_t partialCount = instrument.partialCount;
    for (uint8_t p = 0; p < partialCount; ++p) {
        std::fill(scratch.begin(), scratch.begin() + count, 0);
        instrument.partials = partials + p;
        instrument.partialCount = 1;
        synthesiseNote(scratch.data(), count, 0, song, note, track);
        add();
    }
    instrument.partials = partials;
    instrument.partialCount = partialCount;
}

// The first frame of each note of the track, in order.
std::vector<uint32_t> noteStarts(const Song& song, int32_t index)
{
    std::vector<uint32_t> starts;
    float elapsed = 0;
    for (uint32_t n = 0; n < song.tracks[index].noteCount; ++n) {
        starts.push_back(noteStartIndex(elapsed) / 2);
        elapsed = elapsed + song.wholeNote / song.notes[index][n].divisor;
    }
    return starts;
}

}  // namespace

double mixWork(const Song& song)
{
    double work = 0;
    for (int32_t t = 0; t < song.trackCount; ++t) {
        const Track& track = song.tracks[t];
        std::vector<float> frequencies;
        for (uint32_t n = 0; n < track.noteCount; ++n)
            frequencies.push_back(noteFrequency(song.notes[t][n]));
        std::sort(frequencies.begin(), frequencies.end());
        const double distinct = double(std::unique(frequencies.begin(), frequencies.end()) - frequencies.begin());
        work += (distinct * song.instruments[track.instrumentIndex].partialCount + track.noteCount) *
                double(noteValues(track) / 2);
    }
    return work;
}

// Within a track every note of one frequency sounds the same waveform (same
// envelope, partials and phase sequence) wherever it starts: it is rendered
// once per frequency and added at each of its notes' starts; the buffer's end
// cuts the notes off as it cuts the program's.
std::vector<int32_t> unwrappedMix(Song& song)
{
    const uint32_t frames = measureSong(song);
    std::vector<int32_t> mix(frames, 0);
    std::vector<int16_t> scratch;
    std::vector<int32_t> wave;
    for (int32_t t = 0; t < song.trackCount; ++t) {
        const std::vector<uint32_t> starts = noteStarts(song, t);
        std::vector<std::pair<float, uint32_t>> notes;  // frequency, note index
        for (uint32_t n = 0; n < starts.size(); ++n)
            notes.emplace_back(noteFrequency(song.notes[t][n]), n);
        std::sort(notes.begin(), notes.end());
        scratch.resize(noteValues(song.tracks[t]));
        for (size_t first = 0; first < notes.size();) {
            size_t last = first;
            while (last < notes.size() && notes[last].first == notes[first].first)
                ++last;
            wave.assign(scratch.size() / 2, 0);
            renderPartials(song, t, song.notes[t][notes[first].second], scratch, uint32_t(scratch.size()), [&] {
                for (size_t j = 0; j < wave.size(); ++j)
                    wave[j] += scratch[2 * j];
            });
            for (size_t n = first; n < last; ++n) {
                const uint32_t start = starts[notes[n].second];
                const size_t count = start < frames ? std::min<size_t>(wave.size(), frames - start) : 0;
                for (size_t j = 0; j < count; ++j)
                    mix[start + j] += wave[j];
            }
            first = last;
        }
    }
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
    // What each track adds at that frame, from the notes that sound there.
    std::vector<int16_t> scratch;
    for (int32_t t = 0; t < song.trackCount; ++t) {
        const std::vector<uint32_t> starts = noteStarts(song, t);
        scratch.resize(noteValues(song.tracks[t]));
        int32_t part = 0;
        for (uint32_t n = 0; n < starts.size(); ++n) {
            if (peak.frame < starts[n] || peak.frame - starts[n] >= scratch.size() / 2)
                continue;
            const uint32_t offset = 2 * (peak.frame - starts[n]);
            renderPartials(song, t, song.notes[t][n], scratch, offset + 2, [&] { part += scratch[offset]; });
        }
        if (part != 0)
            peak.tracks.push_back(t);
    }
    return peak;
}
