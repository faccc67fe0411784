// Splitter costs, node distribution and the recursive tree build.
#include "bsp/bsp_builder.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "crew/thread_crew.h"
#include "bsp/splitter_search.h"
#include "bsp/triangle.h"
#include "content/scene.h"

Plane splitterPlane(const Triangle& triangle)
{
    const Vec3 n = triangle.normal;
    const Vec3 unit = n * (1.0f / std::sqrt(dot(n, n) + 0.000001f));
    return {unit, dot(unit, triangle.p0)};
}

SideCounts countSides(const PolygonList& list, uint32_t splitter)
{
    const Plane plane = splitterPlane(*list.items[splitter].triangle);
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

void distributeUnsorted(BspNode& node, const PolygonList& list, uint32_t splitter, PolygonList& back,
                        PolygonList& front)
{
    const Plane plane = splitterPlane(*list.items[splitter].triangle);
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

void sortByCachedArea(PolygonList& list, std::vector<float>& areas)
{
    areas.resize(list.count);
    for (uint32_t i = 0; i < list.count; ++i)
        areas[i] = doubleArea(list.items[i]);
    sortByArea(list, areas.data());
}

// Up to this many polygons, setting up the vector layout costs more than it saves.
constexpr uint32_t PLAIN_SEARCH_MAX_POLYGONS = 8;

uint32_t chooseSplitter(const PolygonList& list, const BuildOptions& options, SearchScratch& scratch)
{
    if (!options.fast || list.count <= PLAIN_SEARCH_MAX_POLYGONS)
        return chooseSplitterPlain(list);
    return chooseSplitterFast(list, scratch);
}

void buildNodeWith(BspNode& node, const PolygonList& list, NodePool& pool, const BuildOptions& options,
                   SearchScratch& scratch)
{
    std::fputs(".", options.progress);
    if (list.count == 0)
        return;
    const uint32_t splitter = chooseSplitter(list, options, scratch);
    const SideCounts counts = countSides(list, splitter);
    node.testCount = counts.coplanar;
    PolygonList back(counts.back);
    PolygonList front(counts.front);
    if (counts.coplanar > 0)
        node.tests = new TriangleTest[counts.coplanar];
    if (options.fast) {
        distributeUnsorted(node, list, splitter, back, front);
        sortByCachedArea(back, scratch.areas);
        sortByCachedArea(front, scratch.areas);
    } else {
        distribute(node, list, splitter, back, front);
    }
    if (counts.back > 0 || counts.front > 0) {
        // The pair is taken before either subtree, so the pool fills depth first.
        node.children = takeNodePair(pool);
        buildNodeWith(node.children[0], back, pool, options, scratch);
        buildNodeWith(node.children[1], front, pool, options, scratch);
    }
}

uint32_t helpersFor(const BuildOptions& options) { return options.fast && options.threads > 1 ? options.threads - 1 : 0; }

}  // namespace

void distribute(BspNode& node, const PolygonList& list, uint32_t splitter, PolygonList& back, PolygonList& front)
{
    distributeUnsorted(node, list, splitter, back, front);
    sortByArea(back);
    sortByArea(front);
}

void buildNode(BspNode& node, const PolygonList& list, NodePool& pool, const BuildOptions& options)
{
    ThreadCrew crew(helpersFor(options));
    SearchScratch scratch;
    scratch.crew = &crew;
    buildNodeWith(node, list, pool, options, scratch);
}

void buildTree(Triangle* triangles, uint32_t triangleCount, NodePool& pool, const BuildOptions& options)
{
    std::fputs("Generate BSPTree", options.progress);
    {
        PolygonList list(triangleCount);
        for (uint32_t k = 0; k < triangleCount; ++k) {
            Polygon& polygon = list.items[k];
            const Triangle& t = triangles[k];
            append(polygon) = t.p0;
            append(polygon) = t.p0 + t.e1;
            append(polygon) = t.p0 + t.e2;
            polygon.triangle = &triangles[k];
        }
        ThreadCrew crew(helpersFor(options));
        SearchScratch scratch;
        scratch.crew = &crew;
        if (options.fast)
            sortByCachedArea(list, scratch.areas);
        else
            sortByArea(list);
        buildNodeWith(pool.chunks[0].nodes[0], list, pool, options, scratch);
    }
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
