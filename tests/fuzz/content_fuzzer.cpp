// libFuzzer target: any byte string through the scene loader, the animation
// of what was loaded, then the song loader and the chapters, as the program
// does at start-up.
#include <cstddef>
#include <cstdint>

#include "content/chapter_section.h"
#include "content/scene_loader.h"
#include "driver/animation.h"
#include "music/song_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    ContentReader reader(data, uint32_t(size));
    Scene scene;
    try {
        loadScene(reader, scene);
    } catch (const ContentError&) {
        return 0;  // refused: the message names the record; nothing may leak or overrun
    }
    // Whatever the loader accepts must be safe to animate, before, on and after the keys.
    for (float time : {0.0f, 1000.5f, 1.0e7f}) {
        updateLights(scene, time);
        cameraAt(scene, time);
    }
    Song song;
    try {
        loadSong(reader, song);
        const Path& eye = scene.paths[0];
        readChapterSection(reader, eye.keyTimes[eye.keyCount - 1], scene.chapters);
    } catch (const ContentError&) {
    }
    return 0;
}
