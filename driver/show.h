// The show loop: the animation clock, lights, the 40 ms fixed steps that move
// the camera and adapt the exposure, rendering, post-processing and
// presenting; then the fade-out and shutdown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/cell_frame.h"
#include "raytrace/camera_matrix.h"
#include "driver/animation.h"
#include "driver/frame_cap.h"
#include "driver/on_screen_line.h"
#include "driver/picture_layout.h"
#include "driver/show_clock.h"
#include "platform/console.h"
#include "post/depth_of_field.h"
#include "post/glow.h"
#include "post/image.h"

struct Console;
struct ShowPlatform;
struct AudioOutput;
struct Scene;
struct Song;
class SongStream;
struct TextDisplay;
struct ThreadCrew;

constexpr uint32_t FIXED_STEP_MS = 40;
constexpr uint32_t FADE_OUT_STEPS = 200;
constexpr uint32_t FADE_OUT_STEP_MS = 10;
constexpr uint32_t TICK_RING_SIZE = 64;
constexpr uint32_t MAX_SHOW_THREADS = 4;
// runShow looks at a paused show's keys (and shows its picture) this
// often, and computes nothing between.
constexpr uint32_t PAUSED_LOOK_MS = 20;

// The stretch of the show that plays: from where, and what over and over.
struct ShowSpan {
    uint32_t fromMs = 0;  // show time of the first pass, milliseconds
    // With loopEndMs above 0, the clock goes back to loopStartMs whenever it
    // reaches loopEndMs, and the music with it; loopEndMs lies within the
    // camera's flight.
    uint32_t loopStartMs = 0;
    uint32_t loopEndMs = 0;
};

// The exposure a show begins with. A show from the start begins with these
// values; one started later begins where a run from the start would stand
// (see driver/warm_up.h).
struct WarmStart {
    float exposure = 1.0f;
    float brightness = 1.0f;  // of the picture before the first pass
    uint32_t nextStepMs = 0;  // show time the next fixed step is due, at most fromMs
};

struct ShowState;
struct ShowContext;
struct ExposureReplay;

// Called by runShow between passes: the place to swap in new content.
struct PassBreak {
    virtual ~PassBreak() = default;
    virtual void betweenPasses(ShowContext& context, ShowState& state) = 0;
};

// What the show runs on: the operating system and the loaded content.
struct ShowContext {
    Scene& scene;
    Song& song;
    TextDisplay& display;
    Console& console;
    ShowPlatform& platform;
    AudioOutput& audio;
    PictureRequest picture = {};
    uint32_t threads = 0;  // that share each frame, 1 to MAX_SHOW_THREADS; 0: one per core
    // Passes a second runShow draws at most, 1 to MAX_FRAME_CAP; 0: as many
    // as the machine can, as designed.
    uint32_t maxFramesPerSecond = 0;
    ShowSpan span = {};
    WarmStart warm = {};
    PassBreak* passBreak = nullptr;  // none: the content stays as it is
    // The filler still making the song, if any: stopped before the song is released.
    SongStream* songStream = nullptr;
    // The viewer's keys pause, seek and mute, and the on-screen line answers
    // them; headless runs take no keys and draw no line.
    bool playerKeys = false;
};

// The phases of one pass, for whoever measures them.
enum class PassPhase { Render, BlurAndGlow, RestOfPost, Present, Count };

struct PassObserver {
    virtual ~PassObserver() = default;
    virtual void phaseDone(PassPhase phase) = 0;
};

// The factor the final pictures are scaled by: it follows their brightness.
struct Exposure {
    float factor = 1.0f;
    float brightness = 1.0f;  // of the last final picture, before exposure
    // The next picture sets the exposure where that picture settles it, as
    // a show started there without a replay begins.
    bool settles = false;
};

// The pictures after the render, kept from pass to pass so that no pass allocates.
struct PostImages {
    Image scratchImage{1, 1};
    Image glowSourceImage{1, 1};
    Image glowImage{1, 1};
    GlowFrame glow;                  // what the glow keeps between its preparation and its bands
    Image outputImage{1, 1};         // the final picture
    DepthOfFieldFrame depthOfField;  // what the blur keeps between its preparation and its bands
};

// The picture as the screen takes it.
struct ScreenPicture {
    ScreenSize screen;     // the screen as last seen
    PictureLayout layout;  // the picture's size and shape, for that screen
    CellFrame frame;       // the picture as cells
    std::vector<ConsoleCell> roomRequest;  // the screen-sized request for more room
    bool cropped = false;  // some frame showed only part of a fixed-size picture
};

// The helper threads that share the passes' work, and the pacing that lets them rest between.
struct ShowThreads {
    std::shared_ptr<ThreadCrew> crew;
    FrameCap frameCap;  // runShow's pacing of the passes
};

// Pictures shown so far.
struct PassCounts {
    uint32_t passes = 0;     // passes completed
    uint32_t fadeSteps = 0;  // fade-out pictures shown
};

// The window's title: the frame rate over the last passes, and a note after it.
struct ShowTitle {
    uint32_t tickRing[TICK_RING_SIZE] = {};  // when the last passes began
    uint32_t stamp = 0;                      // when this pass began
    char frameRate[1024] = {};               // the frame-rate text last shown; empty before the first
    std::string note;                        // shown after the frame rate when not empty
};

// The player's answers to the viewer's keys, and its on-screen line.
struct PlayerState {
    bool redrawWhilePaused = false;  // a seek while paused shows the new place once
    bool muted = false;
    uint32_t seeks = 0;      // seeks made, each after all the keys that asked for it
    OnScreenLine line;       // over the bottom row of the picture for a moment after a key
    bool lineDrawn = false;  // the last picture shown had the line over it
    // The replay that makes the picture after a seek exact (driver/exposure_replay.h).
    std::shared_ptr<ExposureReplay> replay;
    uint32_t replayTakes = 0;  // times the show took a replayed state
};

// A show's run, as the passes leave it for the next.
struct ShowState {
    ShowClock clock;
    Exposure exposure;
    PostImages post;
    ScreenPicture picture;
    ShowThreads threads;
    PassCounts counts;
    ShowTitle title;
    PlayerState player;
};

// Everything after the geometry is prepared: console set-up, the show loop,
// fade-out and shutdown. The song must be synthesised (pcm set); it is
// released here once the audio device has stopped.
void runShow(ShowContext& context, ShowState& state, PassObserver* observer = nullptr);

// The same show in its parts, for platforms whose frames are driven from
// outside (the browser's animation frames): runShow is beginShow, runPass
// until it returns false (sleeping out the frame cap's interval after each),
// then, when a picture was shown and Escape was not pressed, up to
// FADE_OUT_STEPS fade steps FADE_OUT_STEP_MS apart, and endShow.
// Console set-up, clock start, playback start.
void beginShow(ShowContext& context, ShowState& state);
// One pass of the show loop; false when the show is over.
bool runPass(ShowContext& context, ShowState& state, PassObserver* observer = nullptr);
// One picture of the fade-out: the last one dimmed once more.
void showFadeStep(ShowContext& context, ShowState& state);
// Stops the sound and the song's filler: nothing reads the samples after.
void endShow(ShowContext& context);

// The exposure rule's increment for one pass: each fixed step does
// exposure = exposure * 0.97 + increment. A picture that measured 0 or less
// (all black, or negative colours) says nothing about the exposure it needs
// and would make the target infinite: the exposure then holds where it is.
float exposureIncrement(float brightness, float exposure);
// Where the exposure settles for a picture that keeps measuring `brightness`
// (the same rule's fixed point); 1 for a black one.
float settledExposure(float brightness);
// The path's time of the camera's last key, in whole milliseconds of show time.
uint32_t flightMilliseconds(const Scene& scene);
// Milliseconds as seconds for messages: "182.4", "46", "0.04".
std::string millisecondsLabel(uint32_t milliseconds);
// Seconds as the command line gives them, to the nearest millisecond.
uint32_t wholeMilliseconds(double seconds);
// Sets the title: the frame-rate text last shown (or the designed title
// before it), then the note when there is one.
void showTitle(ShowContext& context, ShowState& state);
