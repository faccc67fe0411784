// The shadow queries of a tile, answered before it is shaded: grouped per
// light and walked in packets, with each light's cached blocker replayed in
// the order shading asks, so every answer and every cached blocker is what
// asking one query at a time gives.
#pragma once

#include <cstdint>
#include <vector>

#include "content/vec3.h"
#include "raytrace/shading.h"
#include "raytrace/tile_trace.h"

struct Scene;
struct Triangle;

// One query as asking it alone would have gone.
struct ShadowAsk {
    Vec3 point;
    Triangle* cachedBefore;  // the light's cached blocker as the query began
    Triangle* blocker;       // what the walk found; null when not walked or nothing blocks
    uint32_t light;
    bool walked;             // false when the cached blocker answered
    bool shadowed;
    // Working state of the packets, not part of the answer.
    bool walkedAhead;
    bool blockedByTested;     // whether testedBlocker blocks it
    Triangle* foundAhead;
    const Triangle* testedBlocker;  // the cached blocker last tested, if any
    LightFacing facing;             // for shading, which would work it out again
};

// The queries of the tile's hit pixels, pixel by pixel in index order and
// light by light within a pixel, as shading asks them.
struct TileShadows {
    std::vector<ShadowAsk> asks;
    uint32_t asksEnd[TILE * TILE];  // per hit pixel, one past its last query
    // The asks' indices, light by light, each light's in order: light l's
    // end at lightEnd[l] and begin where light l - 1's end.
    std::vector<uint32_t> byLight;
    std::vector<uint32_t> lightEnd;
};

// The point shading lights for a primary hit.
Vec3 surfacePoint(const RayQuery& query);
// Unit normal of the hit triangle.
Vec3 surfaceNormal(const RayQuery& query);

// Room for a tile's queries with a few lights, so that frames after the
// first allocate nothing.
void reserveTileShadows(TileShadows& shadows, const Scene& scene);

// Fills shadows with the tile's queries and their answers, updating cache.
void answerTileShadows(TileShadows& shadows, const Scene& scene, const TileQueries& queries, Tile tile,
                       OccluderCache& cache);

// The hit's colour lit by the lights its queries ask, with their answers:
// what shade() gives with the same answers.
Vec3 shadeAnswered(const Scene& scene, const SurfaceHit& hit, const Material& material, const ShadowAsk* first,
                   const ShadowAsk* end);
