// Splitter costs, node distribution and the recursive tree build.
#include "bsp/bsp_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "crew/thread_crew.h"
#include "bsp/box_split.h"
#include "bsp/inherited_counts.h"
#include "bsp/node_pool.h"
#include "bsp/splitter_search.h"
#include "bsp/triangle.h"
#include "content/scene.h"

Plane splitterPlane(const Triangle& triangle)
{
    const Vec3 n = triangle.normal;
    const Vec3 unit = n * (1.0f / std::sqrt(dot(n, n) + 0.000001f));
    return {unit, dot(unit, triangle.p0)};
}

SideCounts countSides(const PolygonList& list, const Plane& plane, uint32_t splitter)
{
    SideCounts counts{0, 0, 0, 0, 0.001f};
    for (uint32_t i = 0; i < list.count; ++i) {
        const PlaneSide side = classify(list.items[i], plane);
        if (i == splitter || side == PlaneSide::Coplanar) {
            ++counts.coplanar;
            counts.coplanarArea += doubleArea(list.items[i]);
        } else if (side == PlaneSide::Back) {
            ++counts.back;
        } else if (side == PlaneSide::Front) {
            ++counts.front;
        } else {
            ++counts.back;
            ++counts.front;
            ++counts.spanning;
        }
    }
    return counts;
}

SideCounts countSides(const PolygonList& list, uint32_t splitter)
{
    return countSides(list, splitterPlane(*list.items[splitter].triangle), splitter);
}

float splitterCost(const SideCounts& counts, uint32_t polygonCount)
{
    const float imbalance = std::fabs(float(counts.back) - float(counts.front)) + 1.0f;
    const float inPlane = float(counts.coplanar + counts.spanning + 1);
    return imbalance * (inPlane / (std::sqrt(counts.coplanarArea) + 0.001f)) / float(polygonCount);
}

bool hasSplittingPlane(const Plane& plane)
{
    return dot(plane.normal, plane.normal) >= MIN_SPLITTER_NORMAL_SQUARED;
}

float splitterCost(const PolygonList& list, uint32_t splitter)
{
    if (!hasSplittingPlane(splitterPlane(*list.items[splitter].triangle)))
        return NO_SPLITTER_COST;
    return splitterCost(countSides(list, splitter), list.count);
}

TriangleTest makeTriangleTest(Triangle& triangle)
{
    const Vec3 v0 = triangle.p0;
    const Vec3 v1 = triangle.p0 + triangle.e1;
    const Vec3 v2 = triangle.p0 + triangle.e2;
    const Vec3 n = triangle.normal;
    // The vertices run counter-clockwise about n, so each edge x n points out of the triangle.
    auto edgeNormal = [n](Vec3 edge) {
        const Vec3 m = cross(edge, n);
        return m * (1.0f / std::sqrt(dot(m, m) + 0.000001f));
    };
    const Vec3 u0 = edgeNormal(v1 - v0);
    const Vec3 u1 = edgeNormal(v2 - v1);
    const Vec3 u2 = edgeNormal(v0 - v2);

    TriangleTest test;
    const float h0 = (dot(u0, v2) - dot(u0, v0)) * 0.5f;
    test.edge0Normal = u0;
    test.edge0Centre = dot(u0, v0) + h0;
    test.edge0HalfWidth = std::fabs(h0);
    const float h1 = (dot(u1, v0) - dot(u1, v1)) * 0.5f;
    test.edge1Normal = u1;
    test.edge1Centre = dot(u1, v1) + h1;
    test.edge1HalfWidth = std::fabs(h1);
    test.edge2Normal = u2;
    test.edge2Offset = dot(u2, v2);
    test.triangle = &triangle;
    return test;
}

namespace {

void sortByCachedArea(PolygonList& list, std::vector<float>& areas)
{
    areas.resize(list.count);
    for (uint32_t i = 0; i < list.count; ++i)
        areas[i] = doubleArea(list.items[i]);
    sortByArea(list, areas.data());
}

// Up to this many polygons, setting up the vector layout costs more than it saves.
constexpr uint32_t PLAIN_SEARCH_MAX_POLYGONS = 8;
// The box rule leaves lists up to this size to the designed search: a convex
// group that small makes a chain no deeper than itself.
constexpr uint32_t DESIGNED_LIST_MAX_POLYGONS = 8;
// Box splits stop this deep; further lists too large for the designed search
// take the sampled one.
constexpr uint32_t MAX_BOX_DEPTH = 64;
constexpr uint32_t SPLITTER_SAMPLES = 64;
constexpr uint32_t NO_SPLITTER = UINT32_MAX;
// A node's passes over its list besides the search (sides, copies into the
// child lists with their allocations, the sort, the inheritance) cost about
// this many vector classifications per polygon. Counted, so that the budget
// follows the time a chain of nodes takes once its searches are inherited.
constexpr uint64_t LIST_PASS_WORK = 64;

struct Build {
    NodePool& pool;
    const BuildOptions& options;
    SearchScratch& scratch;
    TreeRule rule;
    BuildReport report;
    uint64_t heldPolygons = 0;
    bool overBudget = false;
    SplitSides split;
};

void hold(Build& b, uint64_t polygons)
{
    b.heldPolygons += polygons;
    b.report.peakPolygons = std::max(b.report.peakPolygons, b.heldPolygons);
}

void release(Build& b, PolygonList& list)
{
    b.heldPolygons -= list.count;
    list.release();
}

uint32_t chooseDesignedSplitter(const PolygonList& list, Build& b)
{
    b.report.work += uint64_t(list.count) * list.count;
    if (!b.options.fast || list.count <= PLAIN_SEARCH_MAX_POLYGONS)
        return chooseSplitterPlain(list);
    return chooseSplitterFast(list, b.scratch);
}

void distributeOver(BspNode& node, const Plane& plane, const PolygonList& list, uint32_t splitter,
                    PolygonList& back, PolygonList& front)
{
    node.normal = plane.normal;
    node.distance = plane.distance;
    uint32_t tests = 0, backs = 0, fronts = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        const Polygon& polygon = list.items[i];
        const PlaneSide side = classify(polygon, node);
        if (i == splitter || side == PlaneSide::Coplanar)
            node.tests[tests++] = makeTriangleTest(*polygon.triangle);  // the whole triangle, not the fragment
        else if (side == PlaneSide::Back)
            back.items[backs++] = polygon;
        else if (side == PlaneSide::Front)
            front.items[fronts++] = polygon;
        else
            split(node, polygon, back.items[backs++], front.items[fronts++]);
    }
}

void buildNodeWith(BspNode& node, PolygonList& list, Build& b, uint32_t depth, CandidateCounts& counts);

// The designed search takes lists largest polygon first. The box rule sorts
// only the lists it hands to a splitter search.
void sortLargestFirst(PolygonList& list, Build& b)
{
    if (b.options.fast)
        sortByCachedArea(list, b.scratch.areas);
    else
        sortByArea(list);
}

void sortForTheSearch(PolygonList& list, Build& b)
{
    if (b.rule == TreeRule::Designed || list.count <= DESIGNED_LIST_MAX_POLYGONS)
        sortLargestFirst(list, b);
}

// A child takes its counts from its parent's where correcting them costs
// less than a search; the work counted is the correction's.
void inheritFor(const PolygonList& parent, const CandidateCounts& parentCounts, PlaneSide side,
                const PolygonList& child, CandidateCounts& childCounts, Build& b)
{
    if (child.count == 0)
        return;
    const uint64_t work = inheritanceWork(b.split, side, parent, child);
    if (work == UINT64_MAX)
        return;
    if (b.report.work + work > b.options.designedWorkBudget) {
        b.overBudget = true;
        return;
    }
    const uint32_t recounted = inheritCounts(b.split, side, parent, parentCounts, child, childCounts);
    b.report.work += work + uint64_t(recounted) * child.count;
    b.report.inheritedNodes += 1;
    b.report.recounted += recounted;
}

// The node's tests and child lists from its plane; the node's own list is
// released before the subtrees are built, so that a chain of nodes holds
// only the lists still waiting for their turn. With the candidates' counts,
// the children inherit theirs.
void splitNode(BspNode& node, PolygonList& list, const Plane& plane, uint32_t splitter, const SideCounts& counts,
               Build& b, uint32_t depth, CandidateCounts* candidateCounts = nullptr)
{
    const bool inheriting = candidateCounts && candidateCounts->known();
    if (inheriting)
        recordSides(b.split, list, plane, splitter);
    node.testCount = counts.coplanar;
    PolygonList back(counts.back);
    PolygonList front(counts.front);
    hold(b, uint64_t(counts.back) + counts.front);
    if (counts.coplanar > 0)
        node.tests = new TriangleTest[counts.coplanar];
    distributeOver(node, plane, list, splitter, back, front);
    sortForTheSearch(back, b);
    sortForTheSearch(front, b);
    CandidateCounts backCounts, frontCounts;
    if (inheriting) {
        inheritFor(list, *candidateCounts, PlaneSide::Back, back, backCounts, b);
        inheritFor(list, *candidateCounts, PlaneSide::Front, front, frontCounts, b);
        *candidateCounts = CandidateCounts();
    }
    release(b, list);
    if (b.overBudget)
        return;
    if (counts.back > 0 || counts.front > 0) {
        // The pair is taken before either subtree, so the pool fills depth first.
        node.children = takeNodePair(b.pool);
        buildNodeWith(node.children[0], back, b, depth + 1, backCounts);
        if (b.overBudget)
            return;
        buildNodeWith(node.children[1], front, b, depth + 1, frontCounts);
    }
}

void splitByPolygon(BspNode& node, PolygonList& list, uint32_t splitter, Build& b, uint32_t depth,
                    CandidateCounts* candidateCounts = nullptr)
{
    const SideCounts counts = countSides(list, splitter);
    splitNode(node, list, splitterPlane(*list.items[splitter].triangle), splitter, counts, b, depth,
              candidateCounts);
}

// A box split that leaves every polygon on one side (or in the plane) would
// not shrink the lists; the sampled designed choice then always takes the
// splitter out. Polygons cut by the plane leave smaller fragments, so a
// split that cuts every one of them still makes progress.
bool splitByBox(BspNode& node, PolygonList& list, Build& b, uint32_t depth)
{
    const BoxSplit box = chooseBoxSplit(list);
    b.report.work += 2 * uint64_t(list.count);
    if (!box.found)
        return false;
    const SideCounts counts = countSides(list, box.plane, NO_SPLITTER);
    const bool oneSided = counts.spanning == 0 && (counts.back == list.count || counts.front == list.count);
    if (oneSided || counts.coplanar == list.count)
        return false;
    splitNode(node, list, box.plane, NO_SPLITTER, counts, b, depth);
    return true;
}

// The cheapest of known counts, the earliest of equal costs, as the search
// would choose.
uint32_t cheapestOf(const PolygonList& list, const CandidateCounts& candidates)
{
    uint32_t bestIndex = 0;
    float bestCost = NO_SPLITTER_COST;
    for (uint32_t i = 0; i < list.count; ++i) {
        if (!hasSplittingPlane(candidates.planes[i]))
            continue;
        const float cost = splitterCost(candidates.counts[i], list.count);
        if (cost < bestCost) {
            bestCost = cost;
            bestIndex = i;
        }
    }
    return bestIndex;
}

uint32_t searchWithCounts(const PolygonList& list, Build& b, CandidateCounts& candidates)
{
    candidates.counts.assign(list.count, SideCounts{});
    candidates.planes.resize(list.count);
    for (uint32_t i = 0; i < list.count; ++i)
        candidates.planes[i] = splitterPlane(*list.items[i].triangle);
    if (!b.options.fast || list.count <= PLAIN_SEARCH_MAX_POLYGONS)
        return chooseSplitterPlain(list, candidates.counts.data());
    return chooseSplitterFast(list, b.scratch, candidates.counts.data());
}

// The referee's check: what was inherited against a fresh count.
void compareInherited(const CandidateCounts& inherited, const CandidateCounts& fresh, Build& b)
{
    for (size_t i = 0; i < fresh.counts.size(); ++i) {
        if (!hasSplittingPlane(fresh.planes[i]))
            continue;
        const SideCounts& a = inherited.counts[i];
        const SideCounts& c = fresh.counts[i];
        const bool same = a.back == c.back && a.front == c.front && a.coplanar == c.coplanar &&
                          a.spanning == c.spanning && std::memcmp(&a.coplanarArea, &c.coplanarArea, sizeof(float)) == 0;
        b.report.inheritedMismatches += !same;
    }
}

// Counts nobody handed down are searched for, within the budget; handed-down
// ones are used as they are, or, in the referee's build, counted afresh and
// compared.
void buildDesignedNode(BspNode& node, PolygonList& list, Build& b, uint32_t depth, CandidateCounts& counts)
{
    const uint64_t passWork = LIST_PASS_WORK * list.count;
    if (b.report.work + passWork > b.options.designedWorkBudget) {
        b.overBudget = true;
        return;
    }
    b.report.work += passWork;
    uint32_t splitter;
    if (!counts.known()) {
        const uint64_t searchWork = uint64_t(list.count) * list.count;
        if (b.report.work + searchWork > b.options.designedWorkBudget) {
            b.overBudget = true;
            return;
        }
        b.report.work += searchWork;
        splitter = searchWithCounts(list, b, counts);
    } else if (b.options.inheritCounts) {
        splitter = cheapestOf(list, counts);
    } else {
        CandidateCounts fresh;
        splitter = searchWithCounts(list, b, fresh);
        compareInherited(counts, fresh, b);
        counts = std::move(fresh);
    }
    splitByPolygon(node, list, splitter, b, depth, &counts);
}

void buildNodeWith(BspNode& node, PolygonList& list, Build& b, uint32_t depth, CandidateCounts& counts)
{
    std::fputs(".", b.options.progress);
    if (list.count == 0)
        return;
    if (b.rule == TreeRule::Designed) {
        buildDesignedNode(node, list, b, depth, counts);
        return;
    }
    if (list.count > DESIGNED_LIST_MAX_POLYGONS) {
        uint32_t tried = 0;
        const uint32_t wall = findUncutWall(list, tried);
        b.report.work += (1 + uint64_t(tried)) * list.count;
        if (wall != NO_SPLITTER) {
            splitByPolygon(node, list, wall, b, depth);
            return;
        }
        if (depth < MAX_BOX_DEPTH && splitByBox(node, list, b, depth))
            return;
        b.report.work += uint64_t(SPLITTER_SAMPLES) * list.count;
        sortLargestFirst(list, b);
        splitByPolygon(node, list, chooseSampledSplitter(list, SPLITTER_SAMPLES), b, depth);
        return;
    }
    splitByPolygon(node, list, chooseDesignedSplitter(list, b), b, depth);
}

uint32_t helpersFor(const BuildOptions& options) { return options.fast && options.threads > 1 ? options.threads - 1 : 0; }

void fillList(PolygonList& list, Triangle* triangles)
{
    for (uint32_t k = 0; k < list.count; ++k) {
        Polygon& polygon = list.items[k];
        const Triangle& t = triangles[k];
        append(polygon) = t.p0;
        append(polygon) = t.p0 + t.e1;
        append(polygon) = t.p0 + t.e2;
        polygon.triangle = &triangles[k];
    }
}

// False when the designed rule gave up over its budget.
bool buildWithRule(TreeRule rule, Triangle* triangles, uint32_t triangleCount, NodePool& pool,
                   const BuildOptions& options, SearchScratch& scratch, BuildReport& report)
{
    Build b{pool, options, scratch, rule, {}, 0, false, {{}, std::vector<uint32_t>(triangleCount), triangles}};
    PolygonList list(triangleCount);
    hold(b, triangleCount);
    fillList(list, triangles);
    sortForTheSearch(list, b);
    CandidateCounts none;
    buildNodeWith(pool.chunks[0].nodes[0], list, b, 0, none);
    const uint64_t peak = std::max(report.peakPolygons, b.report.peakPolygons);
    const uint64_t designedWork = report.designedWork;
    report = b.report;
    report.rule = rule;
    report.peakPolygons = peak;
    report.designedWork = designedWork;
    if (rule == TreeRule::Designed)
        report.designedWork = b.report.work;
    return !b.overBudget;
}

}  // namespace

const char* treeRuleName(TreeRule rule)
{
    return rule == TreeRule::Designed ? "designed splitter search" : "box bins";
}

void distribute(BspNode& node, const PolygonList& list, uint32_t splitter, PolygonList& back, PolygonList& front)
{
    distributeOver(node, splitterPlane(*list.items[splitter].triangle), list, splitter, back, front);
    sortByArea(back);
    sortByArea(front);
}

void buildTree(Triangle* triangles, uint32_t triangleCount, NodePool& pool, const BuildOptions& options)
{
    std::fputs("Generate BSPTree", options.progress);
    ThreadCrew ownCrew(options.crew ? 0 : helpersFor(options));
    SearchScratch scratch;
    scratch.crew = options.crew ? options.crew : &ownCrew;
    BuildReport report;
    if (!buildWithRule(TreeRule::Designed, triangles, triangleCount, pool, options, scratch, report)) {
        resetNodePool(pool);
        std::fputs(" too much work for the designed search; by box bins", options.progress);
        buildWithRule(TreeRule::BoxBins, triangles, triangleCount, pool, options, scratch, report);
    }
    if (options.report)
        *options.report = report;
    std::fflush(options.progress);
}

void generateBspTree(Scene& scene, const BuildOptions& options)
{
    if (!scene.nodes || scene.nodeCount == 0) {
        delete[] scene.nodes;
        scene.nodes = new BspNode[1]();
        scene.nodeCount = 1;
    }
    NodePool pool = openNodePool(scene.nodes, scene.nodeCount);
    buildTree(scene.triangles, scene.triangleCount, pool, options);
    closeNodePool(pool, scene.nodes, scene.nodeCount);
}
