// The one place that moves a show in time: the start of a show from any
// moment (--from), the jump back of --loop, a reload, and the player's keys.
#pragma once

#include <cstdint>

#include "driver/show.h"

// What the exposure does at a seek. It follows the pictures before, so a
// jump cannot know it: Settle makes the first picture there take the
// exposure that picture settles on, as a show started there without a
// replay begins (at 0 it starts as the show does); Keep leaves it (a loop, a reload, a start whose exposure
// is already known).
enum class SeekExposure { Keep, Settle };

// Puts clock, camera, music and exposure at show time showMs (within the
// camera's flight) as of tick `now`. The lights move there too with Settle;
// with Keep they follow in the next pass, which moves them to its own time,
// so that a loop or a start goes on exactly as a run from the start would. The music plays from there (to the end
// of --loop's stretch, if any) unless muted.
void seekTo(ShowContext& context, ShowState& state, uint32_t showMs, uint32_t now,
            SeekExposure exposure = SeekExposure::Settle);
void seekTo(ShowContext& context, ShowState& state, uint32_t showMs, SeekExposure exposure = SeekExposure::Settle);

// Holds (true) or goes on (false): the picture and the show time stay, the
// music stops at the sample it reached and goes on from there.
void setPaused(ShowContext& context, ShowState& state, bool paused);

// Silences the music (true) or lets it sound again from the show time now.
void setMuted(ShowContext& context, ShowState& state, bool muted);
