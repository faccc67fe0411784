// Writes scene records in the content format from plain in-memory descriptions:
// the authoring side of the scene loader, used by tools and tests.
#pragma once

#include <cstdint>
#include <vector>

#include "content/scene.h"
#include "content/vec3.h"

struct TextureSpec {
    uint8_t width = 0;               // texels per row, 1-255
    uint8_t height = 0;              // rows, 1-255
    std::vector<uint16_t> palette;   // 15-bit colours: red bits 0-4, green 5-9, blue 10-14; at most 255
    std::vector<uint8_t> texels;     // width * height palette indices, row by row
};

// The three colour words as stored: shadow colour + glow nibble, lit colour,
// highlight colour + exponent nibble (nibbles 0-2 red, green, blue).
struct MaterialSpec {
    uint16_t shadow = 0;
    uint16_t lit = 0;
    uint16_t highlight = 0;
    uint8_t textureIndex = 255;  // not below the texture count: no texture
};

// A mesh as stored: positions are origin + byte * scale / 255 per axis.
struct MeshSpec {
    uint8_t materialIndex = 0;
    Vec3 origin = {0, 0, 0};
    float scale = 0;
    std::vector<uint8_t> positions;  // x, y, z bytes per vertex
    std::vector<uint8_t> texCoords;  // u, v bytes per vertex, exactly when the material has a texture
    std::vector<uint32_t> indices;   // three per triangle
};

struct LightSpec {
    Vec3 position = {0, 0, 0};
    Vec3 colour = {0, 0, 0};
    uint8_t pathIndex = LIGHT_STANDS_STILL;
};

struct PathSpec {
    uint8_t id = 0;
    std::vector<Vec3> positions;  // one per key
    std::vector<uint8_t> steps;   // keys - 1 steps of 240 time units, each at least 1
};

struct SceneSpec {
    uint8_t version = 5;
    std::vector<TextureSpec> textures;
    std::vector<MaterialSpec> materials;
    std::vector<MeshSpec> meshes;
    std::vector<LightSpec> lights;
    std::vector<PathSpec> paths;
};

// A colour word from four nibbles (0-15): red, green, blue and the top nibble.
uint16_t colourWord(uint32_t red, uint32_t green, uint32_t blue, uint32_t top = 0);

// Quantises float vertices: origin = the minimum corner, scale = the largest
// extent, each coordinate rounded to the nearest byte; u and v (0-1) are kept
// when `textured`. Throws std::invalid_argument for u or v outside 0-1.
MeshSpec quantiseMesh(uint8_t materialIndex, const std::vector<MeshVertex>& vertices,
                      const std::vector<uint32_t>& indices, bool textured);

// Refuses, with std::invalid_argument naming the object ("mesh 12: vertex index
// 300 >= vertex count 120"), a scene the loader would refuse or the format cannot hold.
void checkScene(const SceneSpec& scene);

// checkScene, then appends the scene stream to `out`.
void writeScene(std::vector<uint8_t>& out, const SceneSpec& scene);

// Appends the stream without the content checks: only what the format cannot
// represent at all is refused. For building malformed test content.
void writeSceneUnchecked(std::vector<uint8_t>& out, const SceneSpec& scene);

// Little-endian field writers.
void putU8(std::vector<uint8_t>& out, uint8_t value);
void putU16(std::vector<uint8_t>& out, uint16_t value);
void putF32(std::vector<uint8_t>& out, float value);
