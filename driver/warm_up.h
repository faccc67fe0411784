// The exposure of a show that starts later than its beginning (--from,
// --loop): the exposure adapts every fixed step from the pictures before,
// so it is replayed from the start on the headless clock when that is
// quick, and otherwise settled on the picture at the start time.
#pragma once

#include <cstdint>
#include <string>

#include "driver/picture_layout.h"
#include "driver/show.h"

struct Scene;
struct Song;
struct TextDisplay;
struct ShowPlatform;

// A replay from the start costs at most this long before the show begins.
constexpr double WARM_UP_BUDGET_SECONDS = 1.0;

struct WarmUp {
    WarmStart warm;
    bool replayed = true;         // false: settled at the start time instead
    uint32_t passes = 0;          // a full replay's passes, 25 a second of show time
    double replaySeconds = 0.0;   // what the replay took, or would have taken by the passes it ran
};

// What the show from fromMs begins with: the state a headless run from the
// start at 25 frames a second (as --snapshot runs, with the picture asked
// for) has before its pass at fromMs, while the passes replayed so far
// promise the whole replay within budgetSeconds; once they do not, the
// exposure where it settles on the picture at fromMs. Leaves the scene's lights and render image as the
// last pass left them. fromMs lies within the camera's flight.
WarmUp warmUp(Scene& scene, Song& song, TextDisplay& display, ShowPlatform& floatingPointMode,
              const PictureRequest& picture, uint32_t threads, uint32_t fromMs,
              double budgetSeconds = WARM_UP_BUDGET_SECONDS);

// The line that tells a user the exposure was not replayed; empty when it was.
std::string warmUpNotice(const WarmUp& warmUp, uint32_t fromMs);
