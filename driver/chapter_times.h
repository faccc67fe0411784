// Chapters on the command line: --chapters lists them, and --from, --to,
// --loop and --snapshot take their names, which mean seconds only once the
// show is loaded.
#pragma once

#include <cstdint>
#include <string>

#include "content/chapters.h"
#include "driver/command_line.h"

struct Scene;

struct ShowChapters {
    Chapters chapters;
    double flightSeconds = 0;  // where the camera's flight, and so the last chapter, ends
};

// The chapters of a content blob, loaded on the side; throws ContentError
// on malformed content, as the show's own loading would.
ShowChapters readShowChapters(const uint8_t* blob, uint32_t size);

// A loaded scene's chapters and flight.
ShowChapters showChaptersOf(const Scene& scene);

// --loop's stretch in a show with these chapters, in seconds: each name its
// chapter's start (--loop NAME: that chapter's start and end), times given
// in seconds as they are. False with one line in error for a name that is
// no chapter of the show.
bool resolveLoop(const CommandLine& options, const ShowChapters& show, double& start, double& end, std::string& error);

// Turns the names in options into their chapters' start times (--loop NAME
// into that chapter's start and end; --snapshot's join its seconds, sorted
// with them), then checks the times' order. False
// with one line in error: an unknown name with the show's chapters, or times
// out of order.
bool resolveChapterTimes(CommandLine& options, const ShowChapters& show, std::string& error);

// What --chapters prints: a line per chapter (m:ss, seconds, name) and where
// the flight ends; for a show without chapters, one line saying so. `show`
// names it: "the built-in show", "show.bin".
std::string chapterListing(const ShowChapters& chapters, const std::string& show);
