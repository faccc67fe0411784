// Reads the scene records (format version 5) from the content blob into the Scene,
// refusing malformed content with a one-line message that names the record.
#pragma once

#include <cstdint>

#include "content/content_reader.h"
#include "content/scene.h"

constexpr uint8_t SCENE_FORMAT_VERSION = 5;

// Any first byte but SCENE_FORMAT_VERSION: thrown after reading only that byte.
struct WrongFileVersion : ContentError {
    WrongFileVersion() : ContentError("Wrong Fileversion") {}
};

// Reads the scene at the reader's cursor and leaves the cursor just past it,
// where the song begins. The scene must hold no records yet. On a throw the
// scene keeps what was allocated so far, with counts its destructor can trust.
void loadScene(ContentReader& reader, Scene& scene);
void loadScene(ContentReader& reader);  // into getScene()

// The texture of that index, or null ("no texture") when it is not below textureCount.
Texture* textureAt(const Scene& scene, uint32_t index);

// Record readers. Their messages lack the record's name; loadScene puts it in front.
void readTexture(ContentReader& reader, Texture& texture);
void readMaterial(ContentReader& reader, const Scene& scene, Material& material);
void readMesh(ContentReader& reader, const Scene& scene, Mesh& mesh);
void readPath(ContentReader& reader, Path& path);
