// Nodes of the BSP tree and the point-in-triangle tests stored in them.
#pragma once

#include <cstdint>

#include "content/vec3.h"

struct Triangle;

// Points P with normal . P = distance; positive signed distance is the front.
struct Plane {
    Vec3 normal;
    float distance;
};

// Valid for points already known to lie in the triangle's plane: two bands
// cut out a parallelogram, the half-plane of edge 2 cuts it to the triangle.
struct TriangleTest {
    Vec3 edge0Normal;
    float edge0Centre;
    float edge0HalfWidth;
    Vec3 edge1Normal;
    float edge1Centre;
    float edge1HalfWidth;
    Vec3 edge2Normal;
    float edge2Offset;
    Triangle* triangle;  // the whole scene triangle the test stands for

    bool contains(Vec3 p) const;
};

struct RayQuery;

// A node begins with its plane so that it can be passed wherever a plane is expected.
struct BspNode : Plane {
    BspNode* children;    // [0] back, [1] front; null for a leaf
    TriangleTest* tests;  // owned; null when there are none
    uint32_t testCount;

    void traverse(RayQuery& query) const;
};
