// Tracers the benchmarks compare, all on the shipped scene and one ray at a
// time: each answers a whole ray set, nearest hits for primary rays and
// blocked or not for shadow rays, into vectors sized to the set.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bsp/bsp_node.h"
#include "frame_rays.h"
#include "raytrace/packet_walk.h"
#include "raytrace/ray_query.h"
#include "shipped_scene.h"

namespace tracers {

// Triangle index of a ray that hits nothing.
constexpr uint32_t NO_HIT = UINT32_MAX;

struct Tracer {
    const char* name;
    // hits[i]: index in scene.triangles of the nearest triangle before the limit, or NO_HIT.
    void (*nearest)(const frame_rays::RaySet& rays, std::vector<uint32_t>& hits);
    // blocked[i]: 1 when anything lies before the limit.
    void (*occluded)(const frame_rays::RaySet& rays, std::vector<uint8_t>& blocked);
};

// The program's walk with neither the renderer's remembered triangle nor the
// lights' cached occluders, so every ray pays for a whole walk as in Embree.
inline void walkNearest(const frame_rays::RaySet& rays, std::vector<uint32_t>& hits)
{
    const Scene& scene = shipped::scene();
    const BspNode& root = scene.nodes[0];
    for (size_t i = 0; i < rays.size(); ++i) {
        RayQuery query = makeRayQuery(rays[i].origin, rays[i].direction, rays[i].limit);
        root.traverse(query);
        hits[i] = query.hitTriangle ? uint32_t(query.hitTriangle - scene.triangles) : NO_HIT;
    }
}

// The parameter of each ray's nearest hit; the limit where there is none.
inline void walkDistances(const frame_rays::RaySet& rays, std::vector<float>& distances)
{
    const BspNode& root = shipped::scene().nodes[0];
    for (size_t i = 0; i < rays.size(); ++i) {
        RayQuery query = makeRayQuery(rays[i].origin, rays[i].direction, rays[i].limit);
        root.traverse(query);
        distances[i] = query.bestT;
    }
}

// The walk has no any-hit mode: it finds the nearest blocker, as the renderer's shadows do.
inline void walkOccluded(const frame_rays::RaySet& rays, std::vector<uint8_t>& blocked)
{
    const BspNode& root = shipped::scene().nodes[0];
    for (size_t i = 0; i < rays.size(); ++i) {
        RayQuery query = makeRayQuery(rays[i].origin, rays[i].direction, rays[i].limit);
        root.traverse(query);
        blocked[i] = query.hitTriangle != nullptr;
    }
}

// The packet walk over the set's rays eight at a time (primary rays tile by
// tile, shadow rays light by light), with no remembered triangle either.
// order lists the rays' indices in the order they are packed.
template <typename Use>
void walkPackets(const frame_rays::RaySet& rays, const uint32_t* order, Use use)
{
    const BspNode& root = shipped::scene().nodes[0];
    RayQuery queries[PACKET_LANES];
    RayQuery* lanes[PACKET_LANES];
    for (uint32_t l = 0; l < PACKET_LANES; ++l)
        lanes[l] = &queries[l];
    for (size_t first = 0; first < rays.size(); first += PACKET_LANES) {
        const uint32_t count = uint32_t(std::min<size_t>(PACKET_LANES, rays.size() - first));
        for (uint32_t l = 0; l < count; ++l) {
            const frame_rays::Ray& ray = rays[order ? order[first + l] : first + l];
            queries[l] = makeRayQuery(ray.origin, ray.direction, ray.limit);
        }
        traversePacket(root, lanes, (1u << count) - 1u);
        for (uint32_t l = 0; l < count; ++l)
            use(order ? order[first + l] : first + l, queries[l]);
    }
}

// A shadow ray starts at its light: the set's rays grouped by light, each
// group in the set's order, so that a packet's lanes share an origin.
inline std::vector<uint32_t> byOrigin(const frame_rays::RaySet& rays)
{
    std::vector<uint32_t> order(rays.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::vector<Vec3> origins;
    std::vector<uint32_t> group(rays.size());
    for (uint32_t i = 0; i < rays.size(); ++i) {
        const Vec3 o = rays[i].origin;
        uint32_t g = 0;
        while (g < origins.size() && !(origins[g].x == o.x && origins[g].y == o.y && origins[g].z == o.z))
            ++g;
        if (g == origins.size())
            origins.push_back(o);
        group[i] = g;
    }
    std::stable_sort(order.begin(), order.end(), [&group](uint32_t a, uint32_t b) { return group[a] < group[b]; });
    return order;
}

inline void packetNearest(const frame_rays::RaySet& rays, std::vector<uint32_t>& hits)
{
    const Triangle* triangles = shipped::scene().triangles;
    walkPackets(rays, nullptr, [&](size_t i, const RayQuery& query) {
        hits[i] = query.hitTriangle ? uint32_t(query.hitTriangle - triangles) : NO_HIT;
    });
}

inline void packetOccluded(const frame_rays::RaySet& rays, std::vector<uint8_t>& blocked)
{
    // Grouping is part of the work: it is timed with the walk.
    const std::vector<uint32_t> order = byOrigin(rays);
    walkPackets(rays, order.data(), [&](size_t i, const RayQuery& query) { blocked[i] = query.hitTriangle != nullptr; });
}

}  // namespace tracers
