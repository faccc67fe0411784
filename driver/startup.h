// Start-up before the console opens: the scene and then the song from one
// content reader, the whole song synthesised, triangles and BSP tree built.
#pragma once

#include <cstdint>
#include <string>

struct Scene;
struct Song;

// Milliseconds spent in each start-up phase, for --bench.
struct StartupTimes {
    double table = 0;  // glyph palette and lookup table
    double loading = 0;
    double synthesis = 0;
    double tree = 0;
};

// Loads the scene and the song; throws ContentError on malformed content.
void loadContent(const uint8_t* blob, uint32_t size, Scene& scene, Song& song);

// Everything the show needs before its console opens, in the designed order.
void prepareContent(const uint8_t* blob, uint32_t size, Scene& scene, Song& song, StartupTimes* times = nullptr);

std::string formatStartupTimes(const StartupTimes& times);
