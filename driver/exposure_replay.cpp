// The replay behind an exact picture after a seek: its passes run on the
// show's own scene, with the replay's lights, blockers and render image put
// in for each pass and the show's taken back after it.
#include "driver/exposure_replay.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "content/scene.h"
#include "display/text_display.h"
#include "driver/animation.h"
#include "driver/simulated_platform.h"
#include "platform/null_console.h"
#include "post/image.h"

namespace {

constexpr uint32_t NO_TARGET = UINT32_MAX;
// Pauses between passes too short for the estimate of a replay pass, after
// which it is taken to be a tick less.
constexpr uint32_t PAUSES_PER_TICK_OF_DOUBT = 32;

// A screen of the show's size that shows nothing.
struct ReplayConsole : NullConsole {
    ScreenSize screen;
    ScreenSize screenSize() override { return screen; }
};

// What a pass leaves in the scene and the show's state for the next one.
struct PassState {
    uint32_t showMs = 0;  // of the pass it comes before
    WarmStart warm;
    std::vector<Vec3> lightPositions;
    std::vector<Triangle*> occluders;
    std::vector<float> rendered;  // the render image's floats
};

uint32_t firstPassFrom(uint32_t showMs) { return (showMs + FIXED_STEP_MS - 1) / FIXED_STEP_MS * FIXED_STEP_MS; }

void swapImages(Image& a, Image& b)
{
    std::swap(a.pixels, b.pixels);
    std::swap(a.width, b.width);
    std::swap(a.height, b.height);
}

}  // namespace

struct ExposureReplay {
    SimulatedPlatform clock;  // the show time of its next pass: the replay starts at 0
    SilentAudio audio;
    ReplayConsole console;
    ShowContext context;
    ShowState state;
    // The replay's own part of the scene, swapped in for its passes.
    Image rendered;
    std::vector<Vec3> lightPositions;
    std::vector<Triangle*> occluders;

    ScreenSize screen;     // the show's, when the replay began
    PictureLayout layout;  // the show's picture, which the replay's matches
    bool begun = false;
    bool done = false;      // the show's flight is over
    uint32_t passTicks = 0; // what its passes take on the platform's clock, an estimate
    uint32_t skippedPauses = 0;  // since its last pass, for want of time
    std::vector<PassState> checkpoints;
    uint32_t targetMs = NO_TARGET;
    std::optional<PassState> ready;  // the state before pass targetMs, made

    ExposureReplay(ShowContext& live, const ShowState& liveState)
        : context{live.scene, live.song, live.display, console, clock, audio, live.picture, 1},
          rendered(liveState.picture.layout.sampleColumns, liveState.picture.layout.sampleRows),
          screen(liveState.picture.screen),
          layout(liveState.picture.layout)
    {
        console.screen = screen;
        clock.floatingPointModeSource = &live.platform;
        std::fill(rendered.pixels, rendered.pixels + size_t(rendered.pixelCount()) * 4, 0.0f);
        const Scene& scene = live.scene;
        for (uint32_t i = 0; i < scene.lightCount; ++i) {
            const Light& light = scene.lights[i];
            lightPositions.push_back(light.pathIndex == LIGHT_STANDS_STILL ? light.position : light.loadedPosition);
            occluders.push_back(nullptr);
        }
    }
};

namespace {

// Puts the replay's part of the scene in and the show's out, or back.
void exchangeScene(Scene& scene, ExposureReplay& r)
{
    for (uint32_t i = 0; i < scene.lightCount; ++i) {
        std::swap(scene.lights[i].position, r.lightPositions[i]);
        std::swap(scene.lights[i].cachedOccluder, r.occluders[i]);
    }
    swapImages(*scene.renderImage, r.rendered);
}

PassState stateBeforeNextPass(const ExposureReplay& r)
{
    PassState pass;
    pass.showMs = r.clock.now;
    pass.warm.exposure = r.state.exposure.factor;
    pass.warm.brightness = r.state.exposure.brightness;
    pass.warm.nextStepMs = r.state.clock.nextStepTick - r.state.clock.startTick;
    pass.lightPositions = r.lightPositions;
    pass.occluders = r.occluders;
    pass.rendered.assign(r.rendered.pixels, r.rendered.pixels + size_t(r.rendered.pixelCount()) * 4);
    return pass;
}

void goBackTo(ExposureReplay& r, const PassState& pass)
{
    r.state.exposure.factor = pass.warm.exposure;
    r.state.exposure.brightness = pass.warm.brightness;
    r.state.exposure.settles = false;
    r.state.clock.nextStepTick = r.state.clock.startTick + pass.warm.nextStepMs;
    // The first pass takes no fixed step, and so no camera of its own.
    r.state.clock.camera = cameraAt(r.context.scene, pathTimeAt(pass.showMs));
    r.clock.now = pass.showMs;
    r.lightPositions = pass.lightPositions;
    r.occluders = pass.occluders;
    std::copy(pass.rendered.begin(), pass.rendered.end(), r.rendered.pixels);
    r.done = false;
}

// Keeps what the pass about to run starts from, where it is asked for.
void noteNextPass(ExposureReplay& r)
{
    if (r.targetMs == r.clock.now) {
        r.ready = stateBeforeNextPass(r);
        r.targetMs = NO_TARGET;
    }
    const bool checkpoint = r.clock.now % REPLAY_CHECKPOINT_MS == 0;
    if (checkpoint && (r.checkpoints.empty() || r.checkpoints.back().showMs < r.clock.now))
        r.checkpoints.push_back(stateBeforeNextPass(r));
}

// The replay's passes share the show's threads, idle between its passes:
// one thread's pictures and several threads' are the same.
void begin(ExposureReplay& r, const ShowState& live)
{
    r.state.threads.crew = live.threads.crew;
    // The show's console stays the display's: the replay's shows nothing.
    TextDisplay& display = r.context.display;
    void* const window = display.window;
    void* const console = display.console;
    exchangeScene(r.context.scene, r);
    beginShow(r.context, r.state);
    exchangeScene(r.context.scene, r);
    display.window = window;
    display.console = console;
    r.begun = true;
    noteNextPass(r);
}

void replayPass(ShowPlatform& platform, ExposureReplay& r)
{
    const uint32_t start = platform.tickCount();
    exchangeScene(r.context.scene, r);
    const bool more = runPass(r.context, r.state);
    exchangeScene(r.context.scene, r);
    // Up at once, down gently.
    const uint32_t took = platform.tickCount() - start;
    r.passTicks = took > r.passTicks ? took : (r.passTicks * 3 + took + 3) / 4;
    r.skippedPauses = 0;
    r.clock.now += FIXED_STEP_MS;
    r.done = !more;
    if (!r.done)
        noteNextPass(r);
}

bool madeFor(const ExposureReplay& r, const ShowState& s)
{
    return r.layout == s.picture.layout && r.screen.columns == s.picture.screen.columns &&
           r.screen.rows == s.picture.screen.rows;
}

// The show's replay, begun afresh for a picture of another size.
ExposureReplay* replayFor(ShowContext& c, ShowState& s)
{
    if (!c.playerKeys || s.picture.layout.tooSmall)
        return nullptr;
    std::shared_ptr<ExposureReplay>& r = s.player.replay;
    if (r && !madeFor(*r, s))
        r.reset();
    if (!r)
        r = std::make_shared<ExposureReplay>(c, s);
    return r.get();
}

void aim(ExposureReplay& r, uint32_t showMs)
{
    const uint32_t target = firstPassFrom(showMs + REPLAY_LEAD_MS);
    r.ready.reset();
    r.targetMs = target;
    if (!r.begun)
        return;
    const auto after = std::upper_bound(r.checkpoints.begin(), r.checkpoints.end(), target,
                                        [](uint32_t ms, const PassState& pass) { return ms < pass.showMs; });
    if (after == r.checkpoints.begin())
        return;
    const PassState& last = *(after - 1);
    if (r.clock.now > target || last.showMs > r.clock.now)
        goBackTo(r, last);
    noteNextPass(r);
}

}  // namespace

void aimExposureReplay(ShowContext& c, ShowState& s, uint32_t showMs)
{
    if (ExposureReplay* r = replayFor(c, s))
        aim(*r, showMs);
}

void advanceExposureReplay(ShowContext& c, ShowState& s, uint32_t untilTick)
{
    ExposureReplay* r = replayFor(c, s);
    if (!r)
        return;
    if (!r->begun)
        begin(*r, s);
    // A replay pass does what the show's pass just did, and more: that pass
    // is the least the estimate can be, so a picture whose passes never fit
    // makes no frame late to find out.
    const uint32_t showPassTicks = c.platform.tickCount() - s.title.stamp;
    for (uint32_t ahead = 0; !r->done;) {
        const bool waitedFor = r->targetMs != NO_TARGET;
        if (!waitedFor && ahead == REPLAY_PASSES_AHEAD)
            return;
        // Compared as a difference: the tick count wraps.
        const uint32_t estimate = std::max(r->passTicks, showPassTicks);
        if (!(int32_t(untilTick - c.platform.tickCount() - estimate) > 0)) {
            // A slow pass (the machine was busy) must not hold the replay
            // back for good: the estimate comes down, slowly, while it waits.
            r->skippedPauses += 1;
            if (r->skippedPauses % PAUSES_PER_TICK_OF_DOUBT == 0 && r->passTicks > 0)
                r->passTicks -= 1;
            return;
        }
        ahead += waitedFor ? 0 : 1;
        replayPass(c.platform, *r);
    }
}

bool takeReplayedState(ShowContext& c, ShowState& s, uint32_t showMs)
{
    ExposureReplay* r = s.player.replay.get();
    if (!r || !madeFor(*r, s))
        return false;
    if (r->targetMs != NO_TARGET && showMs >= r->targetMs) {
        // The show got there first: the replay, on its way, aims further on.
        aim(*r, showMs);
        return false;
    }
    if (!r->ready || showMs < r->ready->showMs)
        return false;
    const PassState ready = std::move(*r->ready);
    r->ready.reset();
    if (showMs - ready.showMs > REPLAY_LEAD_MS) {
        aim(*r, showMs);
        return false;
    }
    Scene& scene = c.scene;
    Image& rendered = *scene.renderImage;
    if (ready.rendered.size() != size_t(rendered.pixelCount()) * 4)
        return false;
    s.exposure.factor = ready.warm.exposure;
    s.exposure.brightness = ready.warm.brightness;
    s.exposure.settles = false;
    s.clock.nextStepTick = s.clock.startTick + ready.warm.nextStepMs;
    for (uint32_t i = 0; i < scene.lightCount; ++i) {
        scene.lights[i].position = ready.lightPositions[i];
        scene.lights[i].cachedOccluder = ready.occluders[i];
    }
    std::copy(ready.rendered.begin(), ready.rendered.end(), rendered.pixels);
    s.player.replayTakes += 1;
    return true;
}

void dropExposureReplay(ShowState& s) { s.player.replay.reset(); }
