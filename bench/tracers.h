// Tracers the benchmarks compare, all on the shipped scene and one ray at a
// time: each answers a whole ray set, nearest hits for primary rays and
// blocked or not for shadow rays, into vectors sized to the set.
#pragma once

#include <cstdint>
#include <vector>

#include "bsp/bsp_node.h"
#include "frame_rays.h"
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

}  // namespace tracers
