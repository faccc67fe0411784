// The viewer's keys: pause, seek, chapters and mute, merged pass by pass,
// and the on-screen line that answers them.
#pragma once

#include <cstdint>
#include <string>

#include "content/chapters.h"
#include "driver/show.h"
#include "platform/player_keys.h"

constexpr uint32_t SHORT_SEEK_MS = 5000;
constexpr uint32_t LONG_SEEK_MS = 30000;
// A chapter key within this far of a chapter's start goes to the one before.
constexpr uint32_t CHAPTER_GRACE_MS = 1500;
// The list of keys stays longer than the line after other keys.
constexpr uint32_t HELP_LINE_MS = 5000;

// What a run of keys asks for, all of them merged: one seek at most.
struct KeyEffect {
    bool seeks = false;
    uint32_t targetMs = 0;  // with seeks, within 0 and the show's length
    bool togglesPause = false;
    bool togglesMute = false;
    bool asksHelp = false;
};

// The keys in order from show time showMs of a show lengthMs long (above 0):
// each seek starts where the one before it landed.
KeyEffect mergeKeys(const PlayerKey* keys, uint32_t count, uint32_t showMs, uint32_t lengthMs,
                    const Chapters& chapters);

// "|| 1:17 / 3:08  The tunnel": paused or playing, where, how long, which
// chapter, and whether the music is muted.
std::string playerLine(bool paused, bool muted, uint32_t showMs, uint32_t lengthMs, const Chapters& chapters);

// The keys in one line.
extern const char* const PLAYER_KEYS_HELP;

// Takes the keys the platform read since the last pass and does what they
// merge to; any key shows the on-screen line.
void followPlayerKeys(ShowContext& context, ShowState& state);
