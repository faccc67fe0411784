// Small scene descriptions shared by the content tests, and a helper that
// writes one and loads it back.
#pragma once

#include <cstdint>
#include <vector>

#include "content/content_reader.h"
#include "content/content_writer.h"
#include "content/scene.h"
#include "content/scene_loader.h"

// A valid scene with one of everything that matters: a 2 x 2 checker, a
// textured and a plain material, a mesh for each, a moving and a still light,
// and the camera's two paths.
inline SceneSpec smallScene()
{
    SceneSpec scene;
    scene.textures.push_back({2, 2, {0x7C00, 0x03FF}, {0, 1, 1, 0}});
    scene.materials.push_back({colourWord(1, 2, 3), colourWord(4, 5, 6), colourWord(7, 8, 9, 4), 0});
    scene.materials.push_back({colourWord(0, 0, 0), colourWord(15, 15, 15), colourWord(15, 15, 15), 255});
    scene.meshes.push_back({0, {-1, 0, 2}, 4, {0, 0, 0, 255, 0, 0, 0, 255, 0}, {0, 0, 255, 0, 0, 255}, {0, 1, 2}});
    scene.meshes.push_back({1, {0, 0, 0}, 10, {0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 0, 255}, {}, {0, 1, 2, 2, 1, 3}});
    scene.lights.push_back({{1, 2, 3}, {1, 0.5f, 0.25f}, 1});
    scene.lights.push_back({{4, 5, 6}, {0, 0, 1}, LIGHT_STANDS_STILL});
    scene.paths.push_back({0, {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}}, {1, 2}});
    scene.paths.push_back({1, {{0, 0, 10}, {0, 1, 10}}, {3}});
    return scene;
}

inline std::vector<uint8_t> writeBlob(const SceneSpec& spec)
{
    std::vector<uint8_t> blob;
    writeScene(blob, spec);
    return blob;
}

inline std::vector<uint8_t> writeBlobUnchecked(const SceneSpec& spec)
{
    std::vector<uint8_t> blob;
    writeSceneUnchecked(blob, spec);
    return blob;
}

// Loads the blob into `scene` and returns where the reader stopped.
inline uint32_t loadBlob(const std::vector<uint8_t>& blob, Scene& scene)
{
    ContentReader reader(blob.data(), uint32_t(blob.size()));
    loadScene(reader, scene);
    return reader.cursor;
}
