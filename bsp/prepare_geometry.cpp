// The triangle phase: mesh index triples become Triangle records, mesh by mesh.
#include "bsp/prepare_geometry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bsp/node_pool.h"
#include "bsp/triangle.h"
#include "content/content_reader.h"
#include "content/scene.h"

namespace {

void checkMesh(const Scene& scene, uint32_t meshIndex)
{
    const Mesh& mesh = scene.meshes[meshIndex];
    const std::string name = "mesh " + std::to_string(meshIndex);
    if (mesh.materialIndex >= scene.materialCount)
        throw ContentError(name + ": material index " + std::to_string(mesh.materialIndex) + " is not below " +
                           std::to_string(scene.materialCount));
    // Only full triples are checked because only they are read later: 8 indices give 6.
    const uint32_t used = mesh.indexCount / 3 * 3;
    for (uint32_t i = 0; i < used; ++i) {
        if (mesh.indices[i] >= mesh.vertexCount)
            throw ContentError(name + ": vertex index " + std::to_string(mesh.indices[i]) + " is not below " +
                               std::to_string(mesh.vertexCount));
    }
}

Triangle makeTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, Material* material)
{
    Triangle t;
    t.p0 = {a.x, a.y, a.z};
    t.e1 = Vec3{b.x, b.y, b.z} - t.p0;
    t.e2 = Vec3{c.x, c.y, c.z} - t.p0;
    // Left unnormalised: its length is twice the triangle's area, and invNormalLength holds the
    // factor that scales it to unit length.
    t.normal = cross(t.e1, t.e2);
    t.material = material;
    // The small constant keeps a degenerate triangle's inverse finite.
    t.invNormalLength = 1.0f / std::sqrt(dot(t.normal, t.normal) + 0.00001f);
    // Stored like the position, as a corner plus two differences, so the weights that go with e1
    // and e2 also interpolate the texture coordinates.
    t.uv0[0] = a.u;
    t.uv0[1] = a.v;
    t.duv1[0] = b.u - a.u;
    t.duv1[1] = b.v - a.v;
    t.duv2[0] = c.u - a.u;
    t.duv2[1] = c.v - a.v;
    return t;
}

}  // namespace

void allocateTriangles(Scene& scene, uint32_t triangleCount)
{
    delete[] scene.triangles;
    releaseNodes(scene.nodes, scene.nodeCount);
    // Cleared before the new allocations, so if one of them throws the scene holds no pointer to
    // freed memory and no stale count.
    scene.triangles = nullptr;
    scene.nodes = nullptr;
    scene.nodeCount = 0;
    scene.triangleCount = 0;

    scene.triangles = new Triangle[triangleCount];
    // With no triangles the product is 0 and the maximum gives the one root node; 3 triangles give
    // 30.
    const uint32_t nodeCount = std::max(NODES_PER_TRIANGLE * triangleCount, 1u);
    scene.nodes = new BspNode[nodeCount]();
    scene.nodeCount = nodeCount;
    scene.triangleCount = triangleCount;
}

void prepareTriangles(Scene& scene)
{
    uint32_t total = 0;
    // All meshes are checked and counted before allocateTriangles frees the old geometry, so a
    // ContentError leaves the scene's previous triangles and nodes in place.
    for (uint32_t m = 0; m < scene.meshCount; ++m) {
        checkMesh(scene, m);
        total += scene.meshes[m].indexCount / 3;  // one or two left-over indices are ignored
    }
    allocateTriangles(scene, total);
    // Runs on across meshes; both passes use indexCount / 3, so it ends exactly at total.
    uint32_t out = 0;
    for (uint32_t m = 0; m < scene.meshCount; ++m) {
        const Mesh& mesh = scene.meshes[m];
        // Triangles keep this pointer, so the materials array must not move while they are in use.
        Material* material = &scene.materials[mesh.materialIndex];
        for (uint32_t j = 0; j < mesh.indexCount / 3; ++j) {
            const uint32_t* index = mesh.indices + 3 * j;
            scene.triangles[out++] =
                makeTriangle(mesh.vertices[index[0]], mesh.vertices[index[1]], mesh.vertices[index[2]], material);
        }
    }
}

void prepareGeometry(Scene& scene, const BuildOptions& options)
{
    prepareTriangles(scene);
    generateBspTree(scene, options);
}
