// Start-up before the console opens: the scene and then the song from one
// content reader, the glyph table and the BSP tree made side by side, and as
// much of the song as the run needs before its first frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "bsp/bsp_builder.h"

struct Scene;
struct Song;
class SongStream;

// Milliseconds spent in each start-up phase, for --bench. The table and the
// tree are made side by side, each timed on its own thread.
struct StartupTimes {
    double table = 0;     // glyph palette and lookup table
    double loading = 0;
    double tree = 0;      // triangles and BSP tree
    double songLead = 0;  // the song's first seconds, after the table on its thread
    double beside = 0;    // wall time of the table, the lead and the tree together
    double prepared = 0;  // wall time from the start of loading to the end of start-up
    double songRest = 0;  // the rest of the song on the filler thread, behind the first frame
    double firstFrame = 0;  // from the process's start to its first frame presented; 0 unknown
    BuildReport treeBuild;  // the rule that built the tree, and its work
};

// Loads the scene, the song and the chapters; throws ContentError on malformed content.
void loadContent(const uint8_t* blob, uint32_t size, Scene& scene, Song& song);

// The scene's geometry and the whole song, synthesised beside the tree: for
// runs that need every sample at once (the web page, the tests).
void prepareContent(const uint8_t* blob, uint32_t size, Scene& scene, Song& song);

// The show's start-up, its console output in the designed order ("Init
// colors...", "Init LUT...", then "Generate BSPTree" and its dots): the glyph
// table, then the song's lead from startFrame on, on a second thread while
// this one builds the tree (whose progress is held back until the table's
// lines are out). With a stream, its filler then makes the rest of the song
// in the background; without one the song stays unsynthesised (pcm null).
// The lines go to progress. Throws ContentError on malformed content, after
// the table's lines.
void prepareShow(const uint8_t* blob, uint32_t size, Scene& scene, Song& song, SongStream* stream,
                 uint32_t startFrame = 0, StartupTimes* times = nullptr, std::FILE* progress = stdout);

std::string formatStartupTimes(const StartupTimes& times);
