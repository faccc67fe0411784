// Note pitch, song length and the straightforward note-by-note rendering.
#include "music/synthesiser.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "music/synth_sample.h"
#include "platform/floating_point_mode.h"

using namespace synth;

namespace {

constexpr float SEMITONE = 1.0594630943592953f;  // 2^(1/12) as a float
// sampleCount is a signed 32-bit count of values, two per frame.
constexpr double MAX_FRAMES = 1073741823.0;

float letterFrequency(uint8_t letter)
{
    switch (letter) {
    case 'c': return 261.63f;
    case 'd': return 293.66f;
    case 'e': return 329.63f;
    case 'f': return 349.23f;
    case 'g': return 392.0f;
    case 'a': return 440.0f;
    case 'h': return 493.88f;  // the note above a; there is no b
    default: return 0.0f;
    }
}

}  // namespace

float noteFrequency(const Note& note)
{
    // ldexp multiplies by 2 to the power octave exactly: a in octave 1 is 880 Hz, in octave -1 it
    // is 220 Hz. An unpitched letter stays 0 through the shift and the accidental.
    float f = std::ldexp(letterFrequency(note.letter), note.octave);
    if (note.accidental == '+')
        f = f * SEMITONE;
    else if (note.accidental == '-')
        f = f / SEMITONE;
    return f;
}

uint32_t noteStartIndex(float elapsedMs)
{
    // measureSong keeps elapsed times below 2^30 frames, so this fits.
    return uint32_t(elapsedMs * VALUES_PER_MS);
}

uint32_t measureSong(Song& song)
{
    // A negative whole note would start notes before the buffer.
    if (!std::isfinite(song.wholeNote) || song.wholeNote < 0)
        throw std::invalid_argument("song: whole note of " + std::to_string(song.wholeNote) + " ms");
    // The longest track decides the length. A track counts its note durations plus one envelope,
    // so its last note can ring out; a whole note of 2,000 ms with divisor 4 counts 500 ms.
    double lengthMs = 0;
    for (int32_t i = 0; i < song.trackCount; ++i) {
        const Track& track = song.tracks[i];
        double d = 0;
        for (uint32_t n = 0; n < track.noteCount; ++n) {
            const uint16_t divisor = song.notes[i][n].divisor;
            if (divisor == 0)
                throw std::invalid_argument("song track " + std::to_string(i) + ", note " + std::to_string(n) +
                                            ": divisor 0");
            d += song.wholeNote / divisor;
        }
        d = d + track.attack + track.hold + track.release;
        if (d > lengthMs)
            lengthMs = d;
    }
    const double frames = lengthMs * double(FRAMES_PER_MS);
    if (!(frames <= MAX_FRAMES))
        throw std::length_error("song of " + std::to_string(lengthMs) + " ms does not fit one buffer");
    song.lengthMs = lengthMs;
    // Truncation drops an unfinished frame: 1,000 ms times 44.099998 is 44,099.998, so 44,099
    // frames and 88,198 values.
    const uint32_t frameCount = uint32_t(frames);
    song.sampleCount = int32_t(frameCount * 2);
    return frameCount;
}

void synthesiseNote(int16_t* buffer, uint32_t sampleCount, uint32_t start, const Song& song,
                    const Note& note, const Track& track)
{
    start &= ~1u;  // an odd start moves down to the left sample
    const Instrument& instrument = song.instruments[track.instrumentIndex];
    const float frequency = noteFrequency(note);
    // A negative value arrives as its two's complement, so 5 plus 65,533 gives 2, just as 5 minus
    // 3 does. Sums modulo 65,536 do not depend on the order of notes or partials.
    uint16_t* out = reinterpret_cast<uint16_t*>(buffer);  // 16-bit sums wrap around

    for (uint32_t i = 0; i < instrument.partialCount; ++i) {
        const Partial& partial = instrument.partials[i];
        const float amplitude = partial.amplitude / 63.0f;
        const float step = phaseStep(frequency, partial.multiple);
        double p = startPhase(partial.phase);
        float level = track.startLevel / 63.0f;
        float t = 0;
        uint64_t s = start;
        // Position, phase and time advance even when the frame lies past the end and is not
        // written. s has 64 bits so that s + 1 cannot wrap near the top of the 32-bit range.
        auto frame = [&] {
            if (s + 1 < sampleCount) {
                const uint16_t v = partialValue(amplitude, std::sin(p), level);
                out[s] = uint16_t(out[s] + v);
                out[s + 1] = uint16_t(out[s + 1] + v);
            }
            s += 2;
            p += step;
            if (p > TWO_PI)
                p -= TWO_PI;
            t += FRAME_MS;
        };

        // The slope is per frame: from level 0, a 10 ms attack spans 441 frames and adds about
        // 0.00227 each. Without an attack the guard avoids dividing by zero, and the hold plays at
        // the start level.
        const float attackSlope = track.attack > 0 ? (1.0f - level) / (track.attack * FRAMES_PER_MS) : 0.0f;
        while (t < track.attack) {
            frame();
            level += attackSlope;
        }
        t -= track.attack;  // the overshoot past the attack counts toward the hold
        while (t < track.hold)
            frame();
        t -= track.hold;
        // Taken once from the level the attack left; recomputing it in the loop would bend the
        // straight line into a curve.
        const float releaseSlope = track.release > 0 ? -level / (track.release * FRAMES_PER_MS) : 0.0f;
        while (t < track.release) {
            frame();
            level += releaseSlope;
        }
    }
}

int16_t* synthesiseSongSequential(Song& song)
{
    const DefaultFloatingPointScope mode;
    // Must run first: it sets sampleCount and rejects a divisor of 0, which the division below
    // relies on.
    measureSong(song);
    const uint32_t sampleCount = uint32_t(song.sampleCount);
    int16_t* buffer = new int16_t[sampleCount]();  // nothing below throws
    for (int32_t i = 0; i < song.trackCount; ++i) {
        const Track& track = song.tracks[i];
        float elapsed = 0;
        for (uint32_t n = 0; n < track.noteCount; ++n) {
            const Note& note = song.notes[i][n];
            synthesiseNote(buffer, sampleCount, noteStartIndex(elapsed), song, note, track);
            // Only the note's duration moves the next start, so an envelope longer than that
            // overlaps the following note.
            elapsed = elapsed + song.wholeNote / note.divisor;
        }
    }
    return buffer;
}
