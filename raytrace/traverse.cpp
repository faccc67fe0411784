// The BSP walk: nearest triangle along a ray segment, front to back, and the
// point-in-triangle test of the nodes' coplanar triangles.
#include "bsp/bsp_node.h"
#include "raytrace/ray_query.h"

#include <cmath>

namespace {

// Always from the ray itself, never from the segment ends, so that every
// plane crossing of one ray is measured in the same parameter.
inline float planeParameter(const BspNode& node, const RayQuery& query)
{
    return (node.distance - dot(node.normal, query.origin)) / dot(node.normal, query.direction);
}

inline bool tryTests(const BspNode& node, Vec3 x, float t, RayQuery& query)
{
    for (uint32_t i = 0; i < node.testCount; ++i) {
        if (node.tests[i].contains(x)) {
            query.bestT = t;
            query.hitTriangle = node.tests[i].triangle;
            return true;
        }
    }
    return false;
}

}  // namespace

bool TriangleTest::contains(Vec3 p) const
{
    // Written as "inside" so that a not-a-number is outside. All three are
    // evaluated: which of them fails is too hard to guess to branch on.
    const bool inBand0 = std::fabs(dot(edge0Normal, p) - edge0Centre) < edge0HalfWidth;
    const bool inBand1 = std::fabs(dot(edge1Normal, p) - edge1Centre) < edge1HalfWidth;
    const bool inside2 = dot(edge2Normal, p) < edge2Offset;
    return inBand0 & inBand1 & inside2;
}

// Both ends on one side: the way goes on in that child alone. Each side test
// is a branch of its own rather than a computed child index, so that the
// processor can guess the way and run ahead instead of waiting for the
// products: consecutive rays mostly take the same ways.
// Only the near side of a split is a call; descending and moving on to the far
// side are loop iterations, so the call depth is the number of split planes.
void BspNode::traverse(RayQuery& query) const
{
    const BspNode* node = this;
    while (node->children) {
        unsigned startSide, endSide;
        if (dot(node->normal, query.segmentStart) > node->distance) {
            if (dot(node->normal, query.segmentEnd) > node->distance) {
                node = &node->children[1];
                continue;
            }
            startSide = 1, endSide = 0;
        } else {
            if (!(dot(node->normal, query.segmentEnd) > node->distance)) {
                node = &node->children[0];
                continue;
            }
            startSide = 0, endSide = 1;
        }
        const float savedBestT = query.bestT;
        const Vec3 savedEnd = query.segmentEnd;
        const float t = planeParameter(*node, query);
        const Vec3 crossing = query.pointAt(t);
        query.segmentEnd = crossing;
        // The near side may only accept hits before the crossing.
        query.bestT = t;
        node->children[startSide].traverse(query);
        if (query.hitTriangle)
            return;
        // The crossing lies on the segment, so its parameter needs no range test.
        if (tryTests(*node, crossing, t, query))
            return;
        query.segmentStart = crossing;
        query.segmentEnd = savedEnd;
        query.bestT = savedBestT;
        node = &node->children[endSide];
    }
    // An empty leaf's plane is all zero and never evaluated.
    if (!node->tests)
        return;
    const float t = planeParameter(*node, query);
    if (!(t > 0.0f && query.bestT > t))
        return;
    tryTests(*node, query.pointAt(t), t, query);
}
