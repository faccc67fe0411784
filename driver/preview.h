// The authors' preview options on a loaded show: --from and --loop turned
// into the stretch the show plays, checked against the camera's flight,
// and the exposure the show begins with there.
#pragma once

#include <string>

#include "driver/command_line.h"
#include "driver/show.h"
#include "driver/warm_up.h"

// The command line's times in milliseconds; --loop without --from starts at
// the loop's start. Throws std::runtime_error with a one-line message when
// a time lies outside the camera's flight.
ShowSpan showSpan(const CommandLine& options, const Scene& scene);

// The song frame the show's music starts at: --from's, else the loop's
// start, else 0; the stream makes the song from there first.
uint32_t songStartFrame(const CommandLine& options);

// Headless runs show a picture every 40 ms of show time from 0; a late
// start moves up to that grid, so that its pictures are the very ones a run
// from the start shows.
void alignToFrames(ShowSpan& span);

// The span's start warmed up as warmUp does, with the picture the headless
// runs use: the fixed size asked for, else the designed 80 x 50.
WarmUp warmUpFor(const CommandLine& options, const ShowSpan& span, Scene& scene, Song& song, TextDisplay& display,
                 ShowPlatform& floatingPointMode);
