// A light's cached blocker answers most of a tile's queries, and which it
// answers depends on the walks before: the queries it does not answer are
// walked ahead, eight at a time, and the cache is then replayed in order up
// to the first query that needs a walk not yet made.
#include "raytrace/tile_shadows.h"

#include "bsp/bsp_node.h"
#include "bsp/triangle.h"
#include "content/scene.h"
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

// The cached blocker's test, made once per query and blocker: the queries
// passed over when walking ahead are mostly tested again with the same one.
bool blockedByCached(ShadowAsk& ask, const Triangle* cached, Vec3 lightPosition)
{
    if (!cached)
        return false;
    if (ask.testedBlocker != cached) {
        ask.testedBlocker = cached;
        ask.blockedByTested = cachedOccluderBlocks(*cached, ask.point, lightPosition);
    }
    return ask.blockedByTested;
}

// Walks, in one packet, the first queries from first on that cached does not block.
void walkAhead(const BspNode& root, ShadowAsk* asks, const uint32_t* order, uint32_t first, uint32_t count,
               const Triangle* cached, Vec3 lightPosition)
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
    uint32_t k = 0;
    while (k < count) {
        ShadowAsk& ask = asks[ofLight[k]];
        ask.cachedBefore = cached;
        if (blockedByCached(ask, cached, lightPosition)) {
            ask.shadowed = true;
            ++k;
            continue;
        }
        if (!ask.walkedAhead)
            walkAhead(scene.nodes[0], asks, ofLight, k, count, cached, lightPosition);
        ask.walked = true;
        ask.blocker = ask.foundAhead;
        ask.shadowed = ask.blocker != nullptr;
        if (ask.blocker)
            cached = ask.blocker;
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
