// The BSP tree builder: splitter choice by cost, distribution of a node's
// polygons into its tests and its two child lists, and the whole tree.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bsp/bsp_node.h"
#include "bsp/node_pool.h"
#include "bsp/polygon.h"

struct Scene;
struct ThreadCrew;
struct Triangle;

// Start of the splitter search: a candidate must cost less to be taken at all.
constexpr float NO_SPLITTER_COST = 999999.0f;

// The designed search tries every polygon of a node's list against the whole
// list: n * n classifications a node, fewer where a child corrects its
// parent's counts. A convex mesh makes the tree a chain as deep as the mesh
// has facets. Past this much work (about half a second here) the tree is
// built again by the box rule. A count rather than a clock, so that every
// run of the same content builds the same tree.
constexpr uint64_t DESIGNED_WORK_BUDGET = 500'000'000;

// How the tree's splitters were chosen.
enum class TreeRule {
    Designed,  // every polygon of a node's list tried as splitter, as designed
    BoxBins,   // large lists split by axis planes between bins of polygon centres; small ones as designed
};

struct BuildReport {
    TreeRule rule = TreeRule::Designed;
    uint64_t designedWork = 0;  // classifications of the designed build, up to where it stopped
    uint64_t work = 0;          // classifications of the build that made the tree
    uint64_t peakPolygons = 0;  // most polygons held in lists at once
    uint64_t inheritedNodes = 0;  // designed nodes that took their counts from their parent
    uint64_t recounted = 0;       // inherited candidates whose area sum was counted again
    uint64_t inheritedMismatches = 0;  // the referee's build: inherited counts unlike fresh ones
};

struct BuildOptions {
    // The fast search picks exactly the splitters of the plain one: the same
    // float costs, summed in the same order, with the same tie-break.
    bool fast = true;
    uint32_t threads = 2;  // searching large lists: the building thread and threads - 1 helpers
    std::FILE* progress = stdout;  // where "Generate BSPTree" and the dots go
    uint64_t designedWorkBudget = DESIGNED_WORK_BUDGET;
    // A child takes its candidates' counts from its parent's where correcting
    // them is cheaper than a search (the same tree; false: every node
    // searches and compares, the referee of the tests). The work counted is
    // the same either way.
    bool inheritCounts = true;
    BuildReport* report = nullptr;  // filled in when given
    // Helpers the caller keeps, used instead of threads - 1 new ones.
    ThreadCrew* crew = nullptr;
};

const char* treeRuleName(TreeRule rule);

struct SideCounts {
    uint32_t back;
    uint32_t front;
    uint32_t coplanar;
    uint32_t spanning;
    float coplanarArea;  // starts at 0.001
};

// The unit-length plane of a triangle; a triangle without area gives the zero plane.
Plane splitterPlane(const Triangle& triangle);

// Against any plane; polygon splitter (UINT32_MAX for none) counts as lying in it.
SideCounts countSides(const PolygonList& list, const Plane& plane, uint32_t splitter);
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

// Prints "Generate BSPTree", builds the tree of the triangles with the pool's
// first node as the root, printing one "." per node, and flushes the progress
// output. When the designed build would pass the work budget it is dropped
// (with its nodes) and the box rule builds the tree; the progress line says so.
void buildTree(Triangle* triangles, uint32_t triangleCount, NodePool& pool, const BuildOptions& options = {});

// The tree of the scene's triangles in the scene's node pool; the pool grows
// (and nodeCount with it) if the tree needs more nodes than it holds.
void generateBspTree(Scene& scene, const BuildOptions& options = {});
