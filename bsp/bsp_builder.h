// The BSP tree builder: splitter choice by cost, distribution of a node's
// polygons into its tests and its two child lists, and the whole tree.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bsp/bsp_node.h"
#include "bsp/node_pool.h"
#include "bsp/polygon.h"

struct Scene;
struct Triangle;

// Start of the splitter search: a candidate must cost less to be taken at all.
constexpr float NO_SPLITTER_COST = 999999.0f;

struct BuildOptions {
    // The fast search picks exactly the splitters of the plain one: the same
    // float costs, summed in the same order, with the same tie-break.
    bool fast = true;
    uint32_t threads = 2;  // searching large lists: the building thread and threads - 1 helpers
    std::FILE* progress = stdout;  // where "Generate BSPTree" and the dots go
};

struct SideCounts {
    uint32_t back;
    uint32_t front;
    uint32_t coplanar;
    uint32_t spanning;
    float coplanarArea;  // starts at 0.001
};

// The unit-length plane of a triangle; a triangle without area gives the zero plane.
Plane splitterPlane(const Triangle& triangle);

SideCounts countSides(const PolygonList& list, uint32_t splitter);

// A triangle without area (or almost none) gives a zero or shrunken plane.
// Chosen as a splitter it would class every polygon as lying in that plane
// and gather the whole list into one leaf, which no ray can hit: such
// candidates cost NO_SPLITTER_COST, so they are chosen only when the whole
// list is made of them.
constexpr float MIN_SPLITTER_NORMAL_SQUARED = 0.25f;
bool hasSplittingPlane(const Plane& plane);

// (|Nb - Nf| + 1) * ((Nc + Ns + 1) / (sqrt(A) + 0.001)) / N; lower is better.
float splitterCost(const SideCounts& counts, uint32_t polygonCount);
// The cost of polygon splitter, or NO_SPLITTER_COST when it has no splitting plane.
float splitterCost(const PolygonList& list, uint32_t splitter);

// Sets the node's plane, fills its tests (already sized to the coplanar count)
// and the two lists (already sized to the back and front counts), then sorts
// both lists by area.
void distribute(BspNode& node, const PolygonList& list, uint32_t splitter, PolygonList& back, PolygonList& front);

TriangleTest makeTriangleTest(Triangle& triangle);

// Builds the subtree of node from the list (which stays the caller's), taking
// child pairs from the pool; prints one "." per node.
void buildNode(BspNode& node, const PolygonList& list, NodePool& pool, const BuildOptions& options = {});

// Prints "Generate BSPTree", builds the tree of the triangles with the pool's
// first node as the root, and flushes the progress output.
void buildTree(Triangle* triangles, uint32_t triangleCount, NodePool& pool, const BuildOptions& options = {});

// The tree of the scene's triangles in the scene's node pool; the pool grows
// (and nodeCount with it) if the tree needs more nodes than it holds.
void generateBspTree(Scene& scene, const BuildOptions& options = {});
