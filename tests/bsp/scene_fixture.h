// Scenes assembled from literal triangles and meshes for the spatial-index tests.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "content/scene.h"

struct MeshSource {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    uint32_t materialIndex = 0;
};

// One mesh holding each triangle as three vertices of its own (u, v zero).
inline MeshSource meshOf(const std::vector<std::array<Vec3, 3>>& triangles)
{
    MeshSource mesh;
    for (const auto& t : triangles) {
        for (const Vec3& p : t) {
            mesh.indices.push_back(uint32_t(mesh.vertices.size()));
            mesh.vertices.push_back({p.x, p.y, p.z, 0.0f, 0.0f});
        }
    }
    return mesh;
}

// Gives an empty scene the meshes and materialCount zeroed materials.
inline void setMeshes(Scene& scene, const std::vector<MeshSource>& meshes, uint32_t materialCount = 2)
{
    scene.materials = new Material[materialCount]();
    scene.materialCount = materialCount;
    scene.meshes = new Mesh[meshes.size()]();
    scene.meshCount = uint32_t(meshes.size());
    for (size_t m = 0; m < meshes.size(); ++m) {
        Mesh& mesh = scene.meshes[m];
        mesh.vertexCount = uint32_t(meshes[m].vertices.size());
        mesh.indexCount = uint32_t(meshes[m].indices.size());
        mesh.vertices = new MeshVertex[mesh.vertexCount];
        mesh.indices = new uint32_t[mesh.indexCount];
        std::copy(meshes[m].vertices.begin(), meshes[m].vertices.end(), mesh.vertices);
        std::copy(meshes[m].indices.begin(), meshes[m].indices.end(), mesh.indices);
        mesh.materialIndex = meshes[m].materialIndex;
    }
}

// A closed sphere of `segments` around and `rings` from pole to pole: every
// facet's plane has all the others on one side, so the designed tree of it
// is a chain.
inline MeshSource sphereMesh(Vec3 centre, float radius, uint32_t segments, uint32_t rings)
{
    MeshSource mesh;
    for (uint32_t r = 0; r <= rings; ++r) {
        const float polar = 3.14159265f * float(r) / float(rings);
        for (uint32_t s = 0; s <= segments; ++s) {
            const float around = 6.2831853f * float(s) / float(segments);
            mesh.vertices.push_back({centre.x + radius * std::sin(polar) * std::cos(around),
                                     centre.y + radius * std::cos(polar),
                                     centre.z + radius * std::sin(polar) * std::sin(around), 0.0f, 0.0f});
        }
    }
    const uint32_t row = segments + 1;
    for (uint32_t r = 0; r < rings; ++r) {
        for (uint32_t s = 0; s < segments; ++s) {
            const uint32_t a = r * row + s, b = a + row;
            if (r > 0)
                mesh.indices.insert(mesh.indices.end(), {a, a + 1, b});
            if (r + 1 < rings)
                mesh.indices.insert(mesh.indices.end(), {a + 1, b + 1, b});
        }
    }
    return mesh;
}
