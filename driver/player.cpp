// The keys' effects on the show, and the line that tells where it stands.
#include "driver/player.h"

#include <algorithm>
#include <optional>

#include "content/scene.h"
#include "driver/seek.h"
#include "platform/show_platform.h"

const char* const PLAYER_KEYS_HELP =
    "Space pause  Left/Right 5s  Down/Up 30s  Home  0-9  PgUp/PgDn [ ] chapter  m mute  q quit";

namespace {

// Rounds to the nearest millisecond, so that chapters compare with show times as whole numbers:
// 12.3456 s becomes 12346.
uint32_t chapterMs(const Chapter& chapter) { return uint32_t(double(chapter.startSeconds) * 1000.0 + 0.5); }

// The start of the chapter before the place (or of the one it is in, when
// more than the grace past its start); the show's start when none.
uint32_t previousChapter(const Chapters& chapters, uint32_t at)
{
    // The last match wins, which needs the chapters in ascending order. For a chapter starting at
    // 60000, a place of 61499 still goes to the one before, and 61500 goes to 60000.
    uint32_t target = 0;
    for (const Chapter& chapter : chapters)
        if (chapterMs(chapter) + CHAPTER_GRACE_MS <= at)
            target = chapterMs(chapter);
    return target;
}

// The start of the first chapter after the place; the place itself when none.
uint32_t nextChapter(const Chapters& chapters, uint32_t at)
{
    // Also relies on ascending order: the first later start is taken as the nearest.
    for (const Chapter& chapter : chapters)
        if (chapterMs(chapter) > at)
            return chapterMs(chapter);
    return at;
}

// Signed and 64 bits wide, so a step back past the start turns negative and can be clamped, where
// uint32_t would wrap to a huge time.
int64_t moved(uint32_t at, int64_t by) { return int64_t(at) + by; }

}  // namespace

KeyEffect mergeKeys(const PlayerKey* keys, uint32_t count, uint32_t showMs, uint32_t lengthMs,
                    const Chapters& chapters)
{
    KeyEffect effect;
    // The last place a seek may land is one millisecond before the end. A length of 0 gives 0,
    // because clamp needs its upper bound not below its lower one.
    const int64_t last = lengthMs > 0 ? int64_t(lengthMs) - 1 : 0;
    uint32_t at = showMs;
    for (uint32_t i = 0; i < count; ++i) {
        std::optional<int64_t> target;
        switch (keys[i]) {
        // Two presses in one run cancel out, as they would if handled one by one.
        case PlayerKey::PlayPause: effect.togglesPause = !effect.togglesPause; break;
        case PlayerKey::Mute: effect.togglesMute = !effect.togglesMute; break;
        case PlayerKey::Help: effect.asksHelp = true; break;
        case PlayerKey::Back: target = moved(at, -int64_t(SHORT_SEEK_MS)); break;
        case PlayerKey::Forward: target = moved(at, SHORT_SEEK_MS); break;
        case PlayerKey::LongBack: target = moved(at, -int64_t(LONG_SEEK_MS)); break;
        case PlayerKey::LongForward: target = moved(at, LONG_SEEK_MS); break;
        case PlayerKey::Start: target = 0; break;
        case PlayerKey::PreviousChapter: target = previousChapter(chapters, at); break;
        case PlayerKey::NextChapter: target = nextChapter(chapters, at); break;
        // Every key without a case above is taken as a tenth, so a new key needs its own case, and
        // the tenth keys must have consecutive values. The third after Tenth0 in a show of 188000
        // ms lands on 56400.
        default:
            target = int64_t(lengthMs) * (uint8_t(keys[i]) - uint8_t(PlayerKey::Tenth0)) / 10;
            break;
        }
        if (!target)
            continue;
        // Clamped after each key, not once at the end: from 3000, back 5 s and forward 5 s gives
        // 0, then 5000.
        at = uint32_t(std::clamp<int64_t>(*target, 0, last));
        effect.seeks = true;
        effect.targetMs = at;
    }
    return effect;
}

std::string playerLine(bool paused, bool muted, uint32_t showMs, uint32_t lengthMs, const Chapters& chapters)
{
    std::string line = (paused ? "|| " : ">  ") + minutesAndSeconds(showMs) + " / " + minutesAndSeconds(lengthMs);
    // Ends as the last chapter already begun; it stays null before the first one, and the line
    // then names none.
    const Chapter* current = nullptr;
    for (const Chapter& chapter : chapters)
        if (chapterMs(chapter) <= showMs)
            current = &chapter;
    if (current != nullptr)
        line += "  " + current->name;
    if (muted)
        line += "  (muted)";
    return line;
}

void followPlayerKeys(ShowContext& c, ShowState& s)
{
    PlayerKey keys[PLAYER_KEY_QUEUE];
    const uint32_t count = c.platform.takePlayerKeys(keys, PLAYER_KEY_QUEUE);
    if (count == 0)
        return;
    const uint32_t length = flightMilliseconds(c.scene);
    const uint32_t showMs = showTimeAt(s.clock, c.platform.tickCount());
    const KeyEffect effect = mergeKeys(keys, count, showMs, length, c.scene.chapters);
    // Pause and mute go before the seek, so seekTo sees the new paused state and asks for a redraw
    // if the picture now stands still. Its target was worked out from the show time before any of
    // them.
    if (effect.togglesPause) {
        setPaused(c, s, !s.clock.paused);
        showTitle(c, s);
    }
    if (effect.togglesMute)
        setMuted(c, s, !s.player.muted);
    if (effect.seeks) {
        seekTo(c, s, effect.targetMs);
        s.player.seeks += 1;
    }
    // Read afresh after the changes, so the line tells the place the show landed on.
    const uint32_t now = c.platform.tickCount();
    // The help wins when other keys came in the same pass; their effects have still been carried
    // out.
    if (effect.asksHelp)
        showLine(s.player.line, PLAYER_KEYS_HELP, now, HELP_LINE_MS);
    else
        showLine(s.player.line,
                 playerLine(s.clock.paused, s.player.muted, showTimeAt(s.clock, now), length, c.scene.chapters), now);
}
