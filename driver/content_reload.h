// --watch: the content file is looked at a few times a second between
// passes; a new blob that loads, builds and synthesises completely replaces
// the running scene and song, and the show goes on at the same show time. A
// broken one leaves the show as it was and is reported. A loop given by
// chapter names follows its chapters into the new blob.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/show.h"
#include "platform/file_watch.h"

// Milliseconds between looks at the file.
constexpr uint32_t WATCH_INTERVAL_MS = 100;
// A refused reload is said over the picture this long, in milliseconds.
constexpr uint32_t REFUSAL_LINE_MS = 4000;

struct ContentWatch : PassBreak {
    std::string path;
    FileStamp stamp;                    // of the blob last tried
    uint32_t nextLookTick = 0;
    bool looked = false;                // nextLookTick holds a time
    uint32_t reloads = 0;               // blobs that replaced the running one
    // Why the file's blob was refused, for after the show; cleared when a
    // later save is taken, so that only a refusal that still stands is told.
    std::string standingRefusal;
    // The command line as resolved at start-up: a --loop given by chapter
    // names plays the stretch those names give in each new blob.
    CommandLine commandLine;

    // Watches `file`, whose contents the show runs as they were at `shown`.
    ContentWatch(std::string file, const FileStamp& shown);
    void betweenPasses(ShowContext& context, ShowState& state) override;
};

// Loads the blob into a fresh scene and song, builds the tree and
// synthesises the song, in the default floating-point mode, printing
// nothing; the song's pcm is set. Throws as loading does.
void buildContent(const std::vector<uint8_t>& blob, Scene& scene, Song& song);

// Puts the new scene and song in the place of the running ones at the
// current show time (or at the start of the loop's stretch, when the time
// lies outside it): the music goes on from there, the camera and lights
// move at once, and the picture is sized anew. The old content ends up in
// `scene` and `song`, released with them; the device has let go of it.
void swapInContent(ShowContext& context, ShowState& state, Scene& scene, Song& song);
