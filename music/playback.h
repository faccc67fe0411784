// Starts the synthesised song on an audio output, which plays it on its own.
#pragma once

#include "music/song.h"
#include "platform/show_platform.h"

// Hands the whole pcm buffer to the output and returns at once. False when
// the song has no pcm buffer or the device cannot be opened; the show then
// runs silently. The buffer must outlive the output's stop().
bool startPlayback(Song& song, AudioOutput& output);
