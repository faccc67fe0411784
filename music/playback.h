// Starts the synthesised song on an audio output, which plays it on its own.
#pragma once

#include <cstdint>

#include "music/song.h"
#include "platform/show_platform.h"

// Hands the whole pcm buffer to the output and returns at once. False when
// the song has no pcm buffer or the device cannot be opened; the show then
// runs silently. The buffer must outlive the output's stop().
bool startPlayback(Song& song, AudioOutput& output);

// The 16-bit value at which the sound of show time `milliseconds` starts in
// a stereo 44.1 kHz buffer: 44.1 frames a millisecond, two values a frame,
// rounded down to a whole frame.
uint32_t sampleAtMilliseconds(uint32_t milliseconds);

// The song from show time fromMs to untilMs (0: to its end), for a show
// that starts late or plays a stretch over and over. Stops the output and
// returns false when the song has no sound in that stretch.
bool startPlaybackAt(Song& song, AudioOutput& output, uint32_t fromMs, uint32_t untilMs);
