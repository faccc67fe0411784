// The scene records in memory and the one global Scene that owns them all.
#pragma once

#include <cstdint>

#include "content/chapters.h"
#include "content/vec3.h"

struct BspNode;
struct Triangle;
struct Image;

// A texel word holds red in bits 0-7, green in 8-15 and blue in 16-23: the
// opposite byte order of the display's packed colour.
struct Texture {
    uint32_t* texels;        // width * height words, row by row, owned
    uint32_t width;          // >= 1
    uint32_t height;         // >= 1
    uint32_t palette[256];   // only the first paletteSize entries are set; only loading reads them
};

struct Material {
    Vec3 ambient;      // colour in shadow, added unlit
    Vec3 diffuse;      // per light, times the cosine term; for a glowing material the whole colour
    Vec3 specular;     // per light, times the specular term
    Texture* texture;  // null for none; points into the scene's textures
    float exponent;    // nibble / 15: 0-1
    float glow;        // 0 for a lit material, else self-lit
};

struct MeshVertex {
    float x, y, z, u, v;
};

struct Mesh {
    uint32_t vertexCount;
    uint32_t indexCount;    // three per triangle
    uint32_t* indices;      // owned
    MeshVertex* vertices;   // owned
    uint32_t materialIndex;
};

// A pathIndex of LIGHT_STANDS_STILL marks a light that keeps its loaded position.
constexpr uint32_t LIGHT_STANDS_STILL = 6;

struct Light {
    uint32_t pathIndex;
    Vec3 position;
    Vec3 colour;
    Triangle* cachedOccluder;  // last triangle that blocked this light; owns nothing
    // Where it stood as loaded: a light on a path moves by differences, so a
    // replay of the show from its start begins here to stand where the show stood.
    Vec3 loadedPosition;
};

struct Path {
    Vec3* positions;     // keyCount, owned
    uint32_t* keyTimes;  // keyCount, in path time units (2.25 per ms), owned
    uint32_t keyCount;
    uint32_t id;
};

struct Scene {
    BspNode* nodes = nullptr;  // node pool, node 0 is the root
    float renderWidth = 80.0f;
    float renderHeight = 50.0f;
    // The view's horizontal half-extent over its vertical one: 1 in the
    // designed 80 x 50 picture, whose wider image is not corrected for aspect;
    // elsewhere the picture's width over its height on the screen.
    float viewAspect = 1.0f;
    Triangle* triangles = nullptr;
    Material* materials = nullptr;
    Texture* textures = nullptr;
    Light* lights = nullptr;
    Path* paths = nullptr;
    Mesh* meshes = nullptr;
    uint32_t triangleCount = 0;
    uint32_t materialCount = 0;
    uint32_t textureCount = 0;
    uint32_t lightCount = 0;
    uint32_t pathCount = 0;
    uint32_t meshCount = 0;
    Image* renderImage = nullptr;
    uint32_t nodeCount = 0;  // length of the node pool
    Chapters chapters;

    // 80 x 50, or any other size of at least 1 x 1 (std::invalid_argument otherwise).
    Scene();
    Scene(uint32_t width, uint32_t height);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // A reload swaps whole scenes: the arrays change hands, none is copied.
    // A scene moved from has no render image; it may only be assigned to or
    // destroyed.
    Scene(Scene&& other) noexcept;
    Scene& operator=(Scene&& other) noexcept;
};

// Gives the scene a render image of another size, zero-filled as at creation;
// keeps image and contents when the size is the same.
void setRenderSize(Scene& scene, uint32_t width, uint32_t height);

// The one scene of the program, created on first use and destroyed at exit.
Scene& getScene();
