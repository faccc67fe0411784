// Start-up before the console opens: the scene and then the song from one
// content reader, the whole song synthesised, triangles and BSP tree built.
#pragma once

#include <cstdint>

struct Scene;
struct Song;

// Loads the scene and the song; throws ContentError on malformed content.
void loadContent(const uint8_t* blob, uint32_t size, Scene& scene, Song& song);

// Everything the show needs before its console opens, in the designed order.
void prepareContent(const uint8_t* blob, uint32_t size, Scene& scene, Song& song);
