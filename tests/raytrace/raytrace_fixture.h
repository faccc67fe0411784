// Hand-built triangles, point-in-triangle tests and scenes for the ray tracer's tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "bsp/bsp_node.h"
#include "bsp/triangle.h"
#include "content/scene.h"

namespace rtfixture {

inline Triangle makeTriangle(Vec3 a, Vec3 b, Vec3 c, Material* material = nullptr)
{
    Triangle t{};
    t.p0 = a;
    t.e1 = b - a;
    t.e2 = c - a;
    t.normal = cross(t.e1, t.e2);
    t.material = material;
    t.invNormalLength = 1.0f / std::sqrt(dot(t.normal, t.normal) + 0.00001f);
    return t;
}

// A triangle in the plane z = z that contains (x, y) with room `size` to every edge.
inline Triangle triangleAround(float x, float y, float z, float size, Material* material = nullptr)
{
    return makeTriangle({x - size, y - size, z}, {x + 3 * size, y - size, z}, {x - size, y + 3 * size, z}, material);
}

inline Vec3 unitOf(Vec3 m)
{
    const float scale = 1.0f / std::sqrt(dot(m, m) + 0.000001f);
    return m * scale;
}

// The point-in-triangle test as the tree builder makes it: two bands and a half-plane.
inline TriangleTest makeTest(Triangle& t)
{
    const Vec3 v0 = t.p0, v1 = t.p0 + t.e1, v2 = t.p0 + t.e2;
    const Vec3 u0 = unitOf(cross(v1 - v0, t.normal));
    const Vec3 u1 = unitOf(cross(v2 - v1, t.normal));
    const Vec3 u2 = unitOf(cross(v0 - v2, t.normal));
    const float h0 = (dot(u0, v2) - dot(u0, v0)) * 0.5f;
    const float h1 = (dot(u1, v0) - dot(u1, v1)) * 0.5f;
    TriangleTest test{};
    test.edge0Normal = u0;
    test.edge0Centre = dot(u0, v0) + h0;
    test.edge0HalfWidth = std::fabs(h0);
    test.edge1Normal = u1;
    test.edge1Centre = dot(u1, v1) + h1;
    test.edge1HalfWidth = std::fabs(h1);
    test.edge2Normal = u2;
    test.edge2Offset = dot(u2, v2);
    test.triangle = &t;
    return test;
}

// Plane z = c as a node plane.
inline Plane planeZ(float c) { return {{0.0f, 0.0f, 1.0f}, c}; }

inline void setPlane(BspNode& node, Plane plane)
{
    node.normal = plane.normal;
    node.distance = plane.distance;
}

// Gives the node tests for the listed triangles, in that order; the node owns them.
inline void setTests(BspNode& node, const std::vector<Triangle*>& triangles)
{
    node.testCount = uint32_t(triangles.size());
    node.tests = triangles.empty() ? nullptr : new TriangleTest[triangles.size()];
    for (size_t i = 0; i < triangles.size(); ++i)
        node.tests[i] = makeTest(*triangles[i]);
}

// Gives the scene owned, zeroed arrays the way the loader and the tree builder do.
inline void allocateNodes(Scene& scene, uint32_t count)
{
    scene.nodes = new BspNode[count]{};
    scene.nodeCount = count;
}

inline void allocateTriangles(Scene& scene, uint32_t count)
{
    scene.triangles = new Triangle[count]{};
    scene.triangleCount = count;
}

inline void allocateMaterials(Scene& scene, uint32_t count)
{
    scene.materials = new Material[count]{};
    scene.materialCount = count;
}

inline void allocateLights(Scene& scene, uint32_t count)
{
    scene.lights = new Light[count]{};
    scene.lightCount = count;
    for (uint32_t i = 0; i < count; ++i)
        scene.lights[i].pathIndex = LIGHT_STANDS_STILL;
}

}  // namespace rtfixture
