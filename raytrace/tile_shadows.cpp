// A light's cached blocker answers most of a tile's queries, and which it
// answers depends on the walks before: the queries it does not answer are
// walked ahead, eight at a time, and the cache is then replayed in order up
// to the first query that needs a walk not yet made.
#include "raytrace/tile_shadows.h"

#include <cmath>

#include "bsp/bsp_node.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "raytrace/intersect.h"
#include "raytrace/packet_walk.h"
#include "raytrace/ray_query.h"
#include "raytrace/shading.h"

namespace {

void collectAsks(TileShadows& shadows, const Scene& scene, const TileQueries& queries, Tile tile)
{
    shadows.asks.clear();
    for (uint32_t j = 0; j < tile.rows; ++j)
        for (uint32_t i = 0; i < tile.columns; ++i) {
            const RayQuery& query = queries[j * TILE + i];
            if (query.hitTriangle && query.hitTriangle->material->glow == 0.0f) {
                const Vec3 point = surfacePoint(query);
                const Vec3 normal = surfaceNormal(query);
                for (uint32_t l = 0; l < scene.lightCount; ++l) {
                    const LightFacing facing = lightFacing(normal, point, scene.lights[l].position);
                    if (facing.facing > 0.0f)
                        shadows.asks.push_back(
                            {point, nullptr, nullptr, l, false, false, false, false, nullptr, nullptr, facing});
                }
            }
            shadows.asksEnd[j * TILE + i] = uint32_t(shadows.asks.size());
        }
}

void groupByLight(TileShadows& shadows, uint32_t lightCount)
{
    uint32_t* end = shadows.lightEnd.data();
    for (uint32_t l = 0; l < lightCount; ++l)
        end[l] = 0;
    for (const ShadowAsk& ask : shadows.asks)
        ++end[ask.light];
    // Each light's start, which filling moves on to its end.
    uint32_t start = 0;
    for (uint32_t l = 0; l < lightCount; ++l) {
        const uint32_t count = end[l];
        end[l] = start;
        start += count;
    }
    shadows.byLight.resize(shadows.asks.size());
    for (uint32_t a = 0; a < uint32_t(shadows.asks.size()); ++a)
        shadows.byLight[end[shadows.asks[a].light]++] = a;
}

// The cached blocker's test, cachedOccluderBlocks step for step, with the
// terms that depend only on the light and the blocker worked out once for
// all the queries the blocker stays cached for.
struct BlockerTest {
    const Triangle* triangle;  // null when no blocker is cached
    Vec3 fromCorner;           // light - p0
    float normalOffset;        // dot(normal, fromCorner)
};

BlockerTest prepareBlockerTest(const Triangle* cached, Vec3 lightPosition)
{
    if (!cached)
        return {nullptr, {}, 0.0f};
    const Vec3 fromCorner = lightPosition - cached->p0;
    return {cached, fromCorner, dot(cached->normal, fromCorner)};
}

bool blocks(const BlockerTest& test, Vec3 point, Vec3 lightPosition)
{
    const Triangle& triangle = *test.triangle;
    const Vec3 direction = point - lightPosition;
    const Vec3 c = cross(direction, test.fromCorner);
    const float nD = dot(triangle.normal, direction);
    const float a = dot(triangle.e2, c);
    const float b = dot(triangle.e1, c);
    if (!meetsInside(a, b, nD))
        return false;
    const float t = -test.normalOffset / nD;
    return t > 0.0f && t < SHADOW_LIMIT;
}

// Made once per query and blocker: the queries passed over when walking
// ahead are mostly tested again with the same one.
bool blockedByCached(ShadowAsk& ask, const BlockerTest& cached, Vec3 lightPosition)
{
    if (!cached.triangle)
        return false;
    if (ask.testedBlocker != cached.triangle) {
        ask.testedBlocker = cached.triangle;
        ask.blockedByTested = blocks(cached, ask.point, lightPosition);
    }
    return ask.blockedByTested;
}

// Walks, in one packet, the first queries from first on that cached does not block.
void walkAhead(const BspNode& root, ShadowAsk* asks, const uint32_t* order, uint32_t first, uint32_t count,
               const BlockerTest& cached, Vec3 lightPosition)
{
    RayQuery queries[PACKET_LANES];
    RayQuery* lanes[PACKET_LANES] = {};
    ShadowAsk* walked[PACKET_LANES];
    uint32_t n = 0;
    for (uint32_t k = first; k < count && n < PACKET_LANES; ++k) {
        ShadowAsk& ask = asks[order[k]];
        if (k != first && blockedByCached(ask, cached, lightPosition))
            continue;
        queries[n] = makeShadowQuery(ask.point, lightPosition);
        lanes[n] = &queries[n];
        walked[n++] = &ask;
    }
    traversePacket(root, lanes, (1u << n) - 1u);
    for (uint32_t l = 0; l < n; ++l) {
        walked[l]->walkedAhead = true;
        walked[l]->foundAhead = queries[l].hitTriangle;
    }
}

void answerLight(TileShadows& shadows, const Scene& scene, uint32_t light, Triangle*& cached)
{
    const uint32_t* ofLight = shadows.byLight.data() + (light ? shadows.lightEnd[light - 1] : 0);
    const uint32_t count = shadows.lightEnd[light] - (light ? shadows.lightEnd[light - 1] : 0);
    const Vec3 lightPosition = scene.lights[light].position;
    ShadowAsk* asks = shadows.asks.data();
    BlockerTest test = prepareBlockerTest(cached, lightPosition);
    uint32_t k = 0;
    while (k < count) {
        ShadowAsk& ask = asks[ofLight[k]];
        ask.cachedBefore = cached;
        if (blockedByCached(ask, test, lightPosition)) {
            ask.shadowed = true;
            ++k;
            continue;
        }
        if (!ask.walkedAhead)
            walkAhead(scene.nodes[0], asks, ofLight, k, count, test, lightPosition);
        ask.walked = true;
        ask.blocker = ask.foundAhead;
        ask.shadowed = ask.blocker != nullptr;
        if (ask.blocker && ask.blocker != cached) {
            cached = ask.blocker;
            test = prepareBlockerTest(cached, lightPosition);
        }
        ++k;
    }
}

}  // namespace

Vec3 surfacePoint(const RayQuery& query) { return query.pointAt(query.bestT); }

Vec3 surfaceNormal(const RayQuery& query)
{
    const Triangle& triangle = *query.hitTriangle;
    return triangle.normal * triangle.invNormalLength;
}

void reserveTileShadows(TileShadows& shadows, const Scene& scene)
{
    const uint32_t lights = scene.lightCount < 4 ? scene.lightCount : 4;
    shadows.asks.reserve(TILE * TILE * lights);
    shadows.byLight.reserve(TILE * TILE * lights);
    shadows.lightEnd.reserve(scene.lightCount);
}

void answerTileShadows(TileShadows& shadows, const Scene& scene, const TileQueries& queries, Tile tile,
                       OccluderCache& cache)
{
    collectAsks(shadows, scene, queries, tile);
    shadows.lightEnd.resize(scene.lightCount);
    groupByLight(shadows, scene.lightCount);
    for (uint32_t light = 0; light < scene.lightCount; ++light)
        answerLight(shadows, scene, light, cache.occluder[light]);
}

Vec3 shadeAnswered(const Scene& scene, const SurfaceHit& hit, const Material& material, const ShadowAsk* first,
                   const ShadowAsk* end)
{
    Vec3 colour = unlitColour(material);
    if (first != end) {
        const Vec3 view = viewDirection(hit);
        for (const ShadowAsk* ask = first; ask != end; ++ask)
            addLight(colour, scene.lights[ask->light], material, hit.normal, view, ask->facing,
                     shadowFactorFor(ask->shadowed));
    }
    return textured(colour, *hit.query, material);
}
