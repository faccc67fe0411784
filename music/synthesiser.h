// Additive synthesis of a loaded song into one 16-bit stereo 44.1 kHz buffer.
#pragma once

#include <cstdint>

#include "music/song.h"

// Hz of the letter's note in octave 0, shifted by octave and accidental;
// 0 for letters without a pitch (b, upper case, the rests v and p).
float noteFrequency(const Note& note);

// Index of the 16-bit value where a note begins that starts elapsedMs into
// its track (88.2 values per ms, truncated; not yet moved to a left sample).
uint32_t noteStartIndex(float elapsedMs);

// Sets song.lengthMs and song.sampleCount from the tracks and returns the
// frame count. Throws std::invalid_argument for a negative or endless whole
// note or a divisor of 0, std::length_error when the buffer would not fit a
// 32-bit sample count.
uint32_t measureSong(Song& song);

// Adds every partial of the track's instrument, shaped by the track's
// envelope, for one note beginning at value index start (moved down to a left
// sample when odd). Frames past sampleCount are not written.
void synthesiseNote(int16_t* buffer, uint32_t sampleCount, uint32_t start, const Song& song,
                    const Note& note, const Track& track);

// Renders the song, sets lengthMs and sampleCount, and returns a new buffer of
// sampleCount values (left, right, left, ...) that the caller releases with
// delete[]. Uses both cores; the result is byte-identical to the sequential
// rendering below.
int16_t* synthesiseSong(Song& song);

// The same rendering, note after note on one thread: the reference that the
// fast path must match.
int16_t* synthesiseSongSequential(Song& song);
