// The show loop and its shutdown, on whatever console, clock and sound
// device the caller provides.
#include "driver/show.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "crew/thread_crew.h"
#include "content/scene.h"
#include "display/presenter.h"
#include "driver/animation.h"
#include "driver/exposure_replay.h"
#include "driver/player.h"
#include "driver/seek.h"
#include "music/song_stream.h"
#include "music/song.h"
#include "platform/console.h"
#include "platform/show_platform.h"
#include "post/depth_of_field.h"
#include "post/glow.h"
#include "post/image_ops.h"
#include "raytrace/render_frame.h"

namespace {

constexpr float EXPOSURE_KEEP = 0.97f;
constexpr float EXPOSURE_GAIN = 0.029999971f;  // 1 - 0.97 in single precision
constexpr float EXPOSURE_TARGET = 10.0f;
constexpr float DOF_FACTOR = 0.08f;
constexpr float GLOW_FACTOR = 0.14f;
constexpr float GLOW_STRENGTH = 0.02f;
constexpr float FADE_FACTOR = 0.99f;
constexpr uint32_t CATCH_UP_LIMIT_MS = 1000;

// Parts per thread: a few more parts than threads even out tiles that cost more than others.
constexpr uint32_t PARTS_PER_THREAD = 2;

static_assert(MAX_SHOW_THREADS * PARTS_PER_THREAD <= MAX_FRAME_PARTS);

// One helper per further thread asked for, or per further core; none where
// threads cannot be had.
std::shared_ptr<ThreadCrew> openCrew(uint32_t threads)
{
    const uint32_t wanted = threads > 0 ? threads : std::thread::hardware_concurrency();
    const uint32_t count = std::clamp(wanted, 1u, MAX_SHOW_THREADS);
    return std::make_shared<ThreadCrew>(count - 1);
}

bool sharesWork(const ShowThreads& threads) { return threads.crew && !threads.crew->helpers.empty(); }

FrameSharing frameSharing(const ShowThreads& threads)
{
    if (!sharesWork(threads))
        return {};
    return {threads.crew.get(), uint32_t(threads.crew->helpers.size() + 1) * PARTS_PER_THREAD};
}

void notify(PassObserver* observer, PassPhase phase)
{
    if (observer)
        observer->phaseDone(phase);
}

// Due 40 ms steps; each comparison reads the clock afresh and compares
// unsigned, as the tick count wraps.
void runFixedSteps(ShowContext& c, ShowClock& clock, Exposure& exposure)
{
    if (!(clock.nextStepTick < c.platform.tickCount()))
        return;
    const float increment = exposureIncrement(exposure.brightness, exposure.factor);
    do {
        clock.nextStepTick += FIXED_STEP_MS;
        const uint32_t now = c.platform.tickCount();
        if (clock.nextStepTick + CATCH_UP_LIMIT_MS < now)
            clock.nextStepTick = now;  // after a stall, give up catching up
        clock.camera = cameraAt(c.scene, clock.pathTime);
        exposure.factor = exposure.factor * EXPOSURE_KEEP + increment;
    } while (clock.nextStepTick < c.platform.tickCount());
}

float focusDistance(const CameraView& camera)
{
    const float dx = camera.eye.x - camera.target.x;
    const float dy = camera.eye.y - camera.target.y;
    const float dz = camera.eye.z - camera.target.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The blur and the glow read the render alone and write images of their
// own, so they may run side by side, and the blur's bands with them.
struct PostJob {
    PostImages& images;
    const Image& rendered;
    float focus;
    std::atomic<uint32_t> nextBand{0};
};

// The blur's preparation and the glow's, each on a worker of its own.
void prepareBlurOrGlow(PostJob& job, uint32_t worker)
{
    PostImages& p = job.images;
    if (worker == 0) {
        copyImageScaled(job.rendered, p.scratchImage, 1);
        prepareDepthOfField(p.depthOfField, p.outputImage, p.scratchImage, DOF_FACTOR, job.focus);
    } else if (worker == 1) {
        copyImage(job.rendered, p.glowSourceImage);
        brightPass(p.glowSourceImage);
        prepareGlow(p.glow, p.glowImage, p.glowSourceImage, GLOW_FACTOR, GLOW_STRENGTH);
    }
}

// Every worker takes the next band as it comes free: the glow's, which are
// larger, before the blur's.
void glowAndBlurBands(PostJob& job)
{
    PostImages& p = job.images;
    const uint32_t glowBands = p.glow.bandCount;
    const uint32_t bands = glowBands + p.depthOfField.bandCount;
    for (uint32_t band; (band = job.nextBand.fetch_add(1, std::memory_order_relaxed)) < bands;) {
        if (band < glowBands)
            glowBand(p.glow, band);
        else
            depthOfFieldBand(p.depthOfField, band - glowBands);
    }
}

// After a seek the exposure is taken where this picture settles it.
void settleExposureIfAsked(Exposure& exposure)
{
    if (!exposure.settles)
        return;
    exposure.settles = false;
    exposure.factor = settledExposure(exposure.brightness);
}

void postProcess(ShowState& s, const Image& rendered, PassObserver* observer)
{
    PostJob post{s.post, rendered, focusDistance(s.clock.camera)};
    if (sharesWork(s.threads)) {
        // One pointer captured: small enough for the jobs to need no allocation.
        PostJob* job = &post;
        runPerWorker(*s.threads.crew, [job](uint32_t worker, uint32_t) { prepareBlurOrGlow(*job, worker); });
        runPerWorker(*s.threads.crew, [job](uint32_t, uint32_t) { glowAndBlurBands(*job); });
    } else {
        prepareBlurOrGlow(post, 0);
        prepareBlurOrGlow(post, 1);
        glowAndBlurBands(post);
    }
    notify(observer, PassPhase::BlurAndGlow);
    addImage(s.post.outputImage, s.post.glowImage);
    s.exposure.brightness = measureBrightness(s.post.outputImage) * s.picture.layout.brightnessScale;
    settleExposureIfAsked(s.exposure);
    scaleImage(s.post.outputImage, s.exposure.factor);
    notify(observer, PassPhase::RestOfPost);
}

// Sizes the picture for the screen as it is now. Render image and cell
// frame are reallocated only when the layout changes.
void followScreen(ShowContext& c, ScreenPicture& picture)
{
    picture.screen = c.console.screenSize();
    const PictureLayout layout = choosePicture(c.picture, picture.screen);
    picture.cropped = picture.cropped || layout.cropped;
    const bool directColour = c.console.showsDirectColour();
    if (layout == picture.layout && directColour == picture.frame.directColour && !picture.frame.packed.empty())
        return;
    picture.layout = layout;
    setRenderSize(c.scene, layout.sampleColumns, layout.sampleRows);
    c.scene.viewAspect = layout.viewAspect;
    resizeCellFrame(picture.frame, layout.cells, directColour, layout.columns, layout.rows);
}

// A screen too small for any picture gets a few words instead, wrapped to its width.
void requestRoom(ShowContext& c, ScreenPicture& picture)
{
    static const char* const WORDS[] = {"Please", "make", "the", "terminal", "at", "least", "20", "x", "10",
                                        "cells."};
    const int columns = std::max(picture.screen.columns, 1), rows = std::max(picture.screen.rows, 1);
    picture.roomRequest.assign(size_t(columns) * size_t(rows), ConsoleCell{' ', 0x07});
    int row = 0, column = 0;
    for (const char* word : WORDS) {
        const int length = int(std::strlen(word));
        if (column > 0 && column + 1 + length > columns) {
            ++row;
            column = 0;
        }
        if (row >= rows)
            break;
        if (column > 0)
            ++column;
        for (int i = 0; i < length && column < columns; ++i, ++column)
            picture.roomRequest[size_t(row) * size_t(columns) + size_t(column)].character = uint8_t(word[i]);
    }
    c.console.writeCells(c.display.console, picture.roomRequest.data(), columns, rows);
}

void showPicture(ShowContext& c, ShowState& s)
{
    if (s.picture.layout.tooSmall) {
        requestRoom(c, s.picture);
        return;
    }
    packImage(s.picture.frame, s.post.outputImage);
    makeCells(c.display, s.picture.frame);
    s.player.lineDrawn = c.playerKeys && lineVisible(s.player.line, c.platform.tickCount());
    if (s.player.lineDrawn)
        drawLine(s.player.line, s.picture.frame);
    writeFrame(c.display, s.picture.frame, c.console);
}

void showFrameRateTitle(ShowContext& c, ShowState& s)
{
    if (!(s.counts.passes > TICK_RING_SIZE && s.counts.passes % 16 == 0))
        return;
    const float seconds = float(showTimeAt(s.clock, c.platform.tickCount())) * 0.001f;
    // The stamp 63 passes back; the numerator stays 64000 all the same.
    const uint32_t span = s.title.stamp - s.title.tickRing[(s.counts.passes + 1) % TICK_RING_SIZE];
    const float rate = 64000.0f / float(span);
    std::snprintf(s.title.frameRate, sizeof s.title.frameRate, "Framerate:%f %7.2fs", double(rate), double(seconds));
    if (s.title.note.empty())
        c.console.setTitle(s.title.frameRate);
    else
        showTitle(c, s);
}

// --loop: once the clock reaches the stretch's end it goes back by whole
// stretches; the camera follows at once rather than at the next fixed step,
// and the music starts again where the clock now stands.
void wrapLoop(ShowContext& c, ShowState& s)
{
    const ShowSpan& span = c.span;
    if (span.loopEndMs == 0)
        return;
    const uint32_t now = c.platform.tickCount();
    const uint32_t elapsed = now - s.clock.startTick;
    if (elapsed < span.loopEndMs)
        return;
    const uint32_t length = span.loopEndMs - span.loopStartMs;
    const uint32_t back = (elapsed - span.loopStartMs) / length * length;
    seekTo(c, s, elapsed - back, now, SeekExposure::Keep);
}

// A paused show shows the picture it holds, written again at every look
// (a terminal taken back after Ctrl-Z and fg is drawn anew, the on-screen
// line comes and goes); a new screen size gets a new picture.
bool holdPicture(ShowContext& c, ShowState& s)
{
    const PictureLayout before = s.picture.layout;
    followScreen(c, s.picture);
    if (!(s.picture.layout == before))
        return false;
    showPicture(c, s);
    return true;
}

}  // namespace

void showTitle(ShowContext& c, ShowState& s)
{
    std::string title = s.title.frameRate[0] != '\0' ? s.title.frameRate : "Testfensterchen";
    if (s.clock.paused)
        title += "  paused";
    if (!s.title.note.empty())
        title += "  " + s.title.note;
    c.console.setTitle(title.c_str());
}

bool runPass(ShowContext& c, ShowState& s, PassObserver* observer)
{
    const Path& eyePath = c.scene.paths[0];
    if (!(float(eyePath.keyTimes[eyePath.keyCount - 1]) > s.clock.pathTime))
        return false;
    if (c.playerKeys)
        followPlayerKeys(c, s);
    if (s.clock.paused && !s.player.redrawWhilePaused && holdPicture(c, s))
        return !c.platform.escapePressed();
    s.player.redrawWhilePaused = false;
    if (!s.clock.paused)
        wrapLoop(c, s);
    const uint32_t showMs = showTimeAt(s.clock, c.platform.tickCount());
    s.clock.pathTime = pathTimeAt(showMs);
    if (c.playerKeys && !s.clock.paused)
        takeReplayedState(c, s, showMs);
    updateLights(c.scene, s.clock.pathTime);
    s.title.stamp = c.platform.tickCount();
    s.title.tickRing[s.counts.passes % TICK_RING_SIZE] = s.title.stamp;
    if (!s.clock.paused)
        runFixedSteps(c, s.clock, s.exposure);
    followScreen(c, s.picture);

    renderFrame(c.scene, s.clock.camera.matrix, frameSharing(s.threads));
    notify(observer, PassPhase::Render);
    postProcess(s, *c.scene.renderImage, observer);
    showPicture(c, s);
    notify(observer, PassPhase::Present);
    c.audio.feed();

    showFrameRateTitle(c, s);
    s.counts.passes += 1;
    return !c.platform.escapePressed();
}

void showFadeStep(ShowContext& c, ShowState& s)
{
    scaleImage(s.post.outputImage, FADE_FACTOR);
    showPicture(c, s);
    c.audio.feed();
    s.counts.fadeSteps += 1;
}

namespace {

void fadeOut(ShowContext& c, ShowState& s)
{
    for (uint32_t step = 0; step < FADE_OUT_STEPS; ++step) {
        showFadeStep(c, s);
        c.platform.sleep(FADE_OUT_STEP_MS);
        if (c.platform.escapePressed())
            return;
    }
}

// The rest of the pass's interval under the frame cap, of which the replay
// behind a seek's exact picture takes what it can. The helpers sleep too,
// rather than look out for a job that will not come before it ends.
void sleepOutInterval(ShowContext& c, ShowState& s)
{
    const uint32_t now = c.platform.tickCount();
    const uint32_t rest = sleepAfterPass(s.threads.frameCap, now);
    if (rest == 0)
        return;
    advanceExposureReplay(c, s, now + rest);
    if (s.threads.crew)
        restCrew(*s.threads.crew);
    const uint32_t spent = c.platform.tickCount() - now;
    if (spent < rest)
        c.platform.sleep(rest - spent);
}

// The size the screen buffer is asked to take: the designed 80 x 50 unless
// a size was given, or the picture is to fill the screen as it is.
ScreenSize requestedScreen(ShowContext& c)
{
    if (c.picture.size == SizeMode::Fixed)
        return {int(c.picture.columns), int(c.picture.rows)};
    const ScreenSize screen = c.console.screenSize();
    if (c.picture.size == SizeMode::Fit && screen.columns > 0 && screen.rows > 0)
        return screen;
    return {DISPLAY_COLUMNS, DISPLAY_ROWS};
}

}  // namespace

float settledExposure(float brightness)
{
    return brightness > 0.0f ? EXPOSURE_TARGET / brightness : 1.0f;
}

uint32_t wholeMilliseconds(double seconds) { return uint32_t(std::llround(seconds * 1000.0)); }

std::string millisecondsLabel(uint32_t milliseconds)
{
    std::string fraction = std::to_string(1000 + milliseconds % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return std::to_string(milliseconds / 1000) + (fraction.empty() ? "" : "." + fraction);
}

uint32_t flightMilliseconds(const Scene& scene)
{
    const Path& eyePath = scene.paths[0];
    return uint32_t(double(eyePath.keyTimes[eyePath.keyCount - 1]) / double(TICKS_TO_PATH_UNITS));
}

float exposureIncrement(float brightness, float exposure)
{
    if (!(brightness > 0.0f))
        return exposure * EXPOSURE_GAIN;
    return (EXPOSURE_TARGET / brightness) * EXPOSURE_GAIN;
}

void beginShow(ShowContext& c, ShowState& s)
{
    const ScreenSize requested = requestedScreen(c);
    setUpConsole(c.display, c.console, c.platform, "Testfensterchen", requested.columns, requested.rows);
    followScreen(c, s.picture);
    c.platform.setShowFloatingPointMode();
    if (!s.threads.crew)
        s.threads.crew = openCrew(c.threads);
    // A show from the start runs exactly as designed: every offset below is 0.
    const ShowSpan& span = c.span;
    const uint32_t now = c.platform.tickCount();
    s.counts.passes = 0;
    s.clock.nextStepTick = now - span.fromMs + c.warm.nextStepMs;
    s.exposure.factor = c.warm.exposure;
    s.exposure.brightness = c.warm.brightness;
    startFrameCap(s.threads.frameCap, c.maxFramesPerSecond, now);
    seekTo(c, s, span.fromMs, now, SeekExposure::Keep);
}

void endShow(ShowContext& c)
{
    // Nothing reads the song's samples after this; the song releases them.
    c.audio.stop();
    if (c.songStream)
        c.songStream->stop();
}

void runShow(ShowContext& c, ShowState& s, PassObserver* observer)
{
    beginShow(c, s);
    if (!c.platform.escapePressed()) {
        while (runPass(c, s, observer)) {
            sleepOutInterval(c, s);
            if (s.clock.paused)
                c.platform.sleep(PAUSED_LOOK_MS);
            if (c.passBreak)
                c.passBreak->betweenPasses(c, s);
        }
    }
    // Before the first pass the output image holds no picture: nothing to fade.
    if (s.counts.passes > 0 && !c.platform.escapePressed())
        fadeOut(c, s);
    endShow(c);
}
