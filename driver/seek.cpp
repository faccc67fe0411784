// Seeking, pausing and muting on the show's clock.
#include "driver/seek.h"

#include <algorithm>

#include "content/scene.h"
#include "driver/animation.h"
#include "driver/exposure_replay.h"
#include "music/playback.h"
#include "music/song.h"
#include "platform/show_platform.h"
#include "post/image.h"

namespace {

// A show from its start plays the whole song as designed; any other place
// plays the stretch from there.
void playFrom(ShowContext& c, uint32_t showMs)
{
    if (showMs == 0 && c.span.loopEndMs == 0)
        startPlayback(c.song, c.audio);
    else
        startPlaybackAt(c.song, c.audio, showMs, c.span.loopEndMs);
}

}  // namespace

void seekTo(ShowContext& c, ShowState& s, uint32_t showMs, uint32_t now, SeekExposure exposure)
{
    s.clock.startTick = now - showMs;
    s.clock.heldShowMs = showMs;
    s.clock.pathTime = pathTimeAt(showMs);
    s.clock.camera = cameraAt(c.scene, s.clock.pathTime);
    if (exposure == SeekExposure::Settle) {
        // The start is the one place whose exposure is known without a replay.
        // Lights move by the difference, so their last bits follow their
        // history; moved to the same place twice (here and in the next
        // pass) they stand exactly on their paths, as in a show started here.
        updateLights(c.scene, s.clock.pathTime);
        // Samples no ray reaches keep what the picture before left there;
        // after a jump that picture is of another place, so they start
        // black, as in a show started here.
        Image& rendered = *c.scene.renderImage;
        std::fill(rendered.pixels, rendered.pixels + size_t(rendered.pixelCount()) * 4, 0.0f);
        const WarmStart designed;
        s.exposure.settles = showMs != 0;
        s.exposure.factor = designed.exposure;
        s.exposure.brightness = designed.brightness;
        s.clock.nextStepTick = now;
        if (c.playerKeys)
            aimExposureReplay(c, s, showMs);
    }
    if (s.clock.paused)
        s.player.redrawWhilePaused = true;
    // Even a held device takes the new place (and after a reload the new
    // song's samples): it goes on from there when it sounds again.
    playFrom(c, showMs);
}

void seekTo(ShowContext& c, ShowState& s, uint32_t showMs, SeekExposure exposure)
{
    seekTo(c, s, showMs, c.platform.tickCount(), exposure);
}

void setPaused(ShowContext& c, ShowState& s, bool paused)
{
    if (paused == s.clock.paused)
        return;
    const uint32_t now = c.platform.tickCount();
    if (paused)
        pauseClock(s.clock, now);
    else
        resumeClock(s.clock, now);
    c.audio.hold(s.clock.paused || s.player.muted);
}

void setMuted(ShowContext& c, ShowState& s, bool muted)
{
    if (muted == s.player.muted)
        return;
    s.player.muted = muted;
    // The device was held where the music fell silent; the show went on.
    if (!muted)
        playFrom(c, showTimeAt(s.clock, c.platform.tickCount()));
    c.audio.hold(s.clock.paused || s.player.muted);
}
