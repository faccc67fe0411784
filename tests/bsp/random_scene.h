// Reproducible scenes of random triangles for the tree tests and the benchmark:
// mostly small triangles, some large ones that many planes cut, and some
// lying in a few shared axis planes.
#pragma once

#include <cstdint>

#include "content/scene.h"

struct SceneRandom {
    uint64_t state;

    // xorshift64*: the same sequence on every platform.
    uint32_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return uint32_t((state * 2685821657736338717ull) >> 32);
    }
    float uniform(float low, float high) { return low + (high - low) * float(next() >> 8) * (1.0f / 16777216.0f); }
};

// Gives the scene one material and one mesh of triangleCount unshared triangles.
inline void fillRandomScene(Scene& scene, uint32_t triangleCount, uint64_t seed)
{
    SceneRandom random{seed * 0x9E3779B97F4A7C15ull + 1};
    scene.materials = new Material[1]();
    scene.materialCount = 1;
    scene.meshes = new Mesh[1]();
    scene.meshCount = 1;
    Mesh& mesh = scene.meshes[0];
    mesh.vertexCount = 3 * triangleCount;
    mesh.indexCount = 3 * triangleCount;
    mesh.vertices = new MeshVertex[mesh.vertexCount];
    mesh.indices = new uint32_t[mesh.indexCount];
    for (uint32_t i = 0; i < mesh.indexCount; ++i)
        mesh.indices[i] = i;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t kind = random.next() % 16;
        const float size = kind == 0 ? 12.0f : kind <= 3 ? random.uniform(2.0f, 6.0f) : random.uniform(0.3f, 2.5f);
        const float cx = random.uniform(-20.0f, 20.0f), cy = random.uniform(-20.0f, 20.0f), cz = random.uniform(-20.0f, 20.0f);
        for (uint32_t k = 0; k < 3; ++k) {
            MeshVertex& v = mesh.vertices[3 * t + k];
            v = {cx + random.uniform(-size, size), cy + random.uniform(-size, size), cz + random.uniform(-size, size),
                 random.uniform(0.0f, 1.0f), random.uniform(0.0f, 1.0f)};
            // Floors at a few exact heights: coplanar triangles with identical planes.
            if (kind == 1 || kind == 2)
                v.y = float(int(kind) * 4 - 6);
            if (kind == 3)
                v.x = 3.0f;
        }
    }
}
