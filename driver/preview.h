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

// A snapshot without --from or --loop replays the show from its start up to
// its first time only while that is at most this much show time; a later one
// starts there, warmed up as --from does it, so that what it costs does not
// grow with the show's length and its pictures are the same on any machine.
constexpr double SNAPSHOT_REPLAY_SECONDS = 300.0;

// Whether the snapshots asked for start at their first time for that reason.
bool snapshotsStartLate(const CommandLine& options, const Scene& scene);

// The song frame the show's music starts at: --from's, else the loop's
// start, else 0; the stream makes the song from there first.
uint32_t songStartFrame(const CommandLine& options);

// Headless runs show a picture every 40 ms of show time from 0; a late
// start moves up to that grid, so that its pictures are the very ones a run
// from the start shows.
void alignToFrames(ShowSpan& span);

// The span's start warmed up as warmUp does, with the picture the headless
// runs use: the fixed size asked for, else the designed 80 x 50; snapshots
// that start late are warmed up without a replay.
WarmUp warmUpFor(const CommandLine& options, const ShowSpan& span, Scene& scene, Song& song, TextDisplay& display,
                 ShowPlatform& floatingPointMode);

// The line that tells a user the exposure was not replayed, and why; empty when it was.
std::string startNotice(const CommandLine& options, const Scene& scene, const WarmUp& warmUp, uint32_t fromMs);
