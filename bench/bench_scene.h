// A generated scene for the benchmarks while no shipped content is at hand:
// a textured room with pillars, a stepped block, two faceted balls, a glowing
// lamp and three lights, seen from a few points of an orbit around the room.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bsp/prepare_geometry.h"
#include "content/scene.h"
#include "driver/animation.h"
#include "driver/camera_matrix.h"

namespace benchscene {

struct MeshBuilder {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;

    uint32_t vertex(Vec3 p, float u, float v)
    {
        vertices.push_back({p.x, p.y, p.z, u, v});
        return uint32_t(vertices.size() - 1);
    }

    // A quad from corner c along a and b, cut into n x n cells; the faces
    // point along a x b. Texture coordinates run 0-1 over the quad.
    void quad(Vec3 c, Vec3 a, Vec3 b, uint32_t n)
    {
        for (uint32_t j = 0; j < n; ++j) {
            for (uint32_t i = 0; i < n; ++i) {
                const float u0 = float(i) / float(n), u1 = float(i + 1) / float(n);
                const float v0 = float(j) / float(n), v1 = float(j + 1) / float(n);
                const uint32_t p00 = vertex(c + a * u0 + b * v0, u0, v0), p10 = vertex(c + a * u1 + b * v0, u1, v0);
                const uint32_t p11 = vertex(c + a * u1 + b * v1, u1, v1), p01 = vertex(c + a * u0 + b * v1, u0, v1);
                indices.insert(indices.end(), {p00, p10, p11, p00, p11, p01});
            }
        }
    }

    // An axis-aligned box from lo to hi with outward faces.
    void box(Vec3 lo, Vec3 hi, uint32_t n = 1)
    {
        const Vec3 d = hi - lo;
        const Vec3 x = {d.x, 0, 0}, y = {0, d.y, 0}, z = {0, 0, d.z};
        quad(lo, x, z, n);          // bottom, -y
        quad(lo + y, z, x, n);      // top, +y
        quad(lo, y, x, n);          // front, -z
        quad(lo + z, x, y, n);      // back, +z
        quad(lo, z, y, n);          // left, -x
        quad(lo + x, y, z, n);      // right, +x
    }

    // A ball of 8 * 4^levels facets: an octahedron subdivided onto the sphere.
    void ball(Vec3 centre, float radius, uint32_t levels)
    {
        struct Face {
            Vec3 a, b, c;
        };
        std::vector<Face> faces;
        const Vec3 px = {1, 0, 0}, nx = {-1, 0, 0}, py = {0, 1, 0}, ny = {0, -1, 0}, pz = {0, 0, 1}, nz = {0, 0, -1};
        faces = {{px, py, pz}, {py, nx, pz}, {nx, ny, pz}, {ny, px, pz},
                 {py, px, nz}, {nx, py, nz}, {ny, nx, nz}, {px, ny, nz}};
        auto onSphere = [](Vec3 p) { return p * (1.0f / std::sqrt(dot(p, p))); };
        for (uint32_t l = 0; l < levels; ++l) {
            std::vector<Face> finer;
            for (const Face& f : faces) {
                const Vec3 ab = onSphere((f.a + f.b) * 0.5f), bc = onSphere((f.b + f.c) * 0.5f),
                           ca = onSphere((f.c + f.a) * 0.5f);
                finer.insert(finer.end(), {{f.a, ab, ca}, {ab, f.b, bc}, {ca, bc, f.c}, {ab, bc, ca}});
            }
            faces.swap(finer);
        }
        for (const Face& f : faces) {
            const uint32_t a = vertex(centre + f.a * radius, 0.5f + f.a.x * 0.5f, 0.5f + f.a.y * 0.5f);
            const uint32_t b = vertex(centre + f.b * radius, 0.5f + f.b.x * 0.5f, 0.5f + f.b.y * 0.5f);
            const uint32_t c = vertex(centre + f.c * radius, 0.5f + f.c.x * 0.5f, 0.5f + f.c.y * 0.5f);
            indices.insert(indices.end(), {a, b, c});
        }
    }

    void moveInto(Mesh& mesh, uint32_t materialIndex)
    {
        mesh.vertexCount = uint32_t(vertices.size());
        mesh.indexCount = uint32_t(indices.size());
        mesh.vertices = new MeshVertex[vertices.size()];
        mesh.indices = new uint32_t[indices.size()];
        std::copy(vertices.begin(), vertices.end(), mesh.vertices);
        std::copy(indices.begin(), indices.end(), mesh.indices);
        mesh.materialIndex = materialIndex;
    }
};

inline void makeTexture(Texture& texture, uint32_t size, uint32_t a, uint32_t b)
{
    texture.width = texture.height = size;
    texture.texels = new uint32_t[size * size];
    for (uint32_t r = 0; r < size; ++r)
        for (uint32_t c = 0; c < size; ++c)
            texture.texels[r * size + c] = ((r / 2 + c / 2) % 2) ? a : b;
}

// Room 40 x 12 x 40 centred on the origin, floor at y = 0.
inline void build(Scene& scene)
{
    scene.textureCount = 2;
    scene.textures = new Texture[2]{};
    makeTexture(scene.textures[0], 16, 0x00C0C0C0u, 0x00606880u);
    makeTexture(scene.textures[1], 8, 0x0040A0E0u, 0x00E0E0E0u);

    scene.materialCount = 5;
    scene.materials = new Material[5]{};
    scene.materials[0] = {{0.06f, 0.06f, 0.07f}, {0.7f, 0.7f, 0.7f}, {0.2f, 0.2f, 0.2f}, &scene.textures[0], 4, 0};
    scene.materials[1] = {{0.05f, 0.04f, 0.04f}, {0.8f, 0.5f, 0.3f}, {0.4f, 0.4f, 0.4f}, nullptr, 8, 0};
    scene.materials[2] = {{0.04f, 0.05f, 0.06f}, {0.6f, 0.6f, 0.9f}, {0.8f, 0.8f, 0.8f}, &scene.textures[1], 12, 0};
    scene.materials[3] = {{0, 0, 0}, {3.0f, 2.6f, 2.0f}, {0, 0, 0}, nullptr, 0, 1.0f};
    scene.materials[4] = {{0.05f, 0.05f, 0.05f}, {0.5f, 0.8f, 0.5f}, {0.3f, 0.3f, 0.3f}, nullptr, 2, 0};

    std::vector<MeshBuilder> meshes(5);
    // The room faces inward.
    MeshBuilder& room = meshes[0];
    room.quad({-20, 0, -20}, {0, 0, 40}, {40, 0, 0}, 2);    // floor, +y
    room.quad({-20, 12, -20}, {40, 0, 0}, {0, 0, 40}, 2);   // ceiling, -y
    room.quad({-20, 0, -20}, {40, 0, 0}, {0, 12, 0}, 2);    // wall at z = -20, +z
    room.quad({20, 0, 20}, {-40, 0, 0}, {0, 12, 0}, 2);     // wall at z = 20, -z
    room.quad({-20, 0, 20}, {0, 0, -40}, {0, 12, 0}, 2);    // wall at x = -20, +x
    room.quad({20, 0, -20}, {0, 0, 40}, {0, 12, 0}, 2);     // wall at x = 20, -x
    for (int i = 0; i < 8; ++i) {
        const float angle = float(i) * 0.785398f;
        const Vec3 at = {std::cos(angle) * 13.0f, 0, std::sin(angle) * 13.0f};
        meshes[1].box(at + Vec3{-0.8f, 0, -0.8f}, at + Vec3{0.8f, 10, 0.8f});
    }
    for (int step = 0; step < 5; ++step) {
        const float s = float(step);
        meshes[4].box({-4 + s * 0.5f, s * 0.6f, 3 + s * 0.5f}, {4 - s * 0.5f, (s + 1) * 0.6f, 9 - s * 0.5f});
    }
    meshes[2].ball({-5, 2.5f, -4}, 2.5f, 2);
    meshes[2].ball({6, 1.5f, -6}, 1.5f, 1);
    meshes[3].ball({0, 10, 0}, 0.6f, 1);  // the lamp

    scene.meshCount = uint32_t(meshes.size());
    scene.meshes = new Mesh[meshes.size()]{};
    const uint32_t materialOf[5] = {0, 1, 2, 3, 4};
    for (size_t i = 0; i < meshes.size(); ++i)
        meshes[i].moveInto(scene.meshes[i], materialOf[i]);

    scene.lightCount = 3;
    scene.lights = new Light[3]{};
    scene.lights[0] = {LIGHT_STANDS_STILL, {0, 8.5f, 0}, {1.0f, 0.9f, 0.8f}, nullptr};
    scene.lights[1] = {LIGHT_STANDS_STILL, {-12, 5, 10}, {0.5f, 0.6f, 1.0f}, nullptr};
    scene.lights[2] = {LIGHT_STANDS_STILL, {12, 3, -12}, {1.0f, 0.5f, 0.3f}, nullptr};

    BuildOptions options;
    std::FILE* sink = std::tmpfile();  // the build's progress dots go nowhere
    if (sink)
        options.progress = sink;
    prepareGeometry(scene, options);
    if (sink)
        std::fclose(sink);
}

// A point of the camera's orbit inside the room, looking at the middle.
inline CameraMatrix camera(float orbitAngle, Vec3* eyeOut = nullptr, Vec3* targetOut = nullptr)
{
    const Vec3 eye = {std::cos(orbitAngle) * 17.0f, 5.0f + std::sin(orbitAngle * 2.0f), std::sin(orbitAngle) * 17.0f};
    const Vec3 target = {0, 2.5f, 0};
    if (eyeOut)
        *eyeOut = eye;
    if (targetOut)
        *targetOut = target;
    return lookAt(eye, {0, 1, 0}, target);
}

}  // namespace benchscene
