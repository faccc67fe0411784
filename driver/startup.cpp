#include "driver/startup.h"

#include "bsp/prepare_geometry.h"
#include "content/content_reader.h"
#include "content/scene_loader.h"
#include "music/song.h"
#include "music/song_loader.h"
#include "music/synthesiser.h"

void loadContent(const uint8_t* blob, uint32_t size, Scene& scene, Song& song)
{
    ContentReader reader(blob, size);
    loadScene(reader, scene);
    loadSong(reader, song);
}

void prepareContent(const uint8_t* blob, uint32_t size, Scene& scene, Song& song)
{
    loadContent(blob, size, scene, song);
    song.pcm = synthesiseSong(song);
    prepareGeometry(scene);
}
