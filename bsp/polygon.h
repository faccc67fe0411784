// Build-time convex polygons cut from scene triangles, and the plane operations
// the tree builder uses on them: side tests, doubled area, splitting, sorting.
#pragma once

#include <cstdint>

#include "bsp/bsp_node.h"
#include "content/vec3.h"

struct Triangle;

// A two-bit set: Back and Front are the bits, Spanning has both, Coplanar none.
enum class PlaneSide : uint32_t { Coplanar = 0, Back = 1, Front = 2, Spanning = 3 };

inline PlaneSide operator|(PlaneSide a, PlaneSide b) { return PlaneSide(uint32_t(a) | uint32_t(b)); }

constexpr float PLANE_EPSILON = 0.0001f;
constexpr uint32_t INITIAL_POLYGON_CAPACITY = 16;

struct Polygon {
    Vec3* vertices;      // capacity slots, owned
    uint32_t capacity;   // only ever grows
    uint32_t count;
    Triangle* triangle;  // the source triangle; null until set

    Polygon();
    ~Polygon();
    Polygon(const Polygon&) = delete;
    // An independent copy of the source's vertices, count and triangle.
    Polygon& operator=(const Polygon& source);
};

struct PolygonList {
    Polygon* items;  // null when count is 0
    uint32_t count;

    explicit PolygonList(uint32_t polygonCount);
    ~PolygonList();
    // Frees the polygons at once, leaving an empty list: a node's list is not
    // needed while its subtrees are built.
    void release();
    PolygonList(const PolygonList&) = delete;
    PolygonList& operator=(const PolygonList&) = delete;
};

// Reserves the next vertex slot of the polygon and returns it for the caller to fill.
Vec3& append(Polygon& polygon);

// Exchanges two polygons' vertex arrays, capacities, counts and triangles.
void swap(Polygon& a, Polygon& b);

inline float signedDistance(const Plane& plane, Vec3 p) { return dot(plane.normal, p) - plane.distance; }

// Within PLANE_EPSILON (inclusive) a point counts as on the plane.
inline PlaneSide pointSide(const Plane& plane, Vec3 p)
{
    const float d = signedDistance(plane, p);
    if (d > PLANE_EPSILON)
        return PlaneSide::Front;
    if (d < -PLANE_EPSILON)
        return PlaneSide::Back;
    return PlaneSide::Coplanar;
}

PlaneSide classify(const Polygon& polygon, const Plane& plane);

// Twice the area of a convex polygon, as a fan from vertex 0; 0 below three vertices.
float doubleArea(const Polygon& polygon);

// Where segment p-q meets the plane; p itself when the segment runs almost parallel.
Vec3 intersectSegment(const Plane& plane, Vec3 p, Vec3 q);

// Fills two freshly constructed polygons with the parts behind and in front of the plane.
void split(const Plane& plane, const Polygon& polygon, Polygon& back, Polygon& front);

// Largest doubleArea first; equal areas are never exchanged with each other.
void sortByArea(PolygonList& list);

// The same order as sortByArea, with each polygon's doubleArea given in
// areas[i] (count entries); areas travel with their polygons.
void sortByArea(PolygonList& list, float* areas);
