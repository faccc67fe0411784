// Primary rays: one per pixel, no half-pixel offset, in tiles of 10 x 10.
#include "raytrace/tile_trace.h"

#include <algorithm>
#include <cmath>

#include "bsp/bsp_node.h"
#include "content/scene.h"
#include "raytrace/camera_matrix.h"
#include "post/image.h"
#include "raytrace/intersect.h"
#include "raytrace/packet_walk.h"

namespace {

constexpr float PRIMARY_LIMIT = 100000000.0f;
// pi / 8: half the vertical field of view; the horizontal one is the same in
// the designed picture and follows the picture's shape elsewhere.
constexpr float HALF_VIEW_ANGLE = 0.3926991f;

// Only lowers the bound so the walk can reject farther leaf planes early;
// the walk must still find the hit itself.
void boundByRemembered(RayQuery& query, const Triangle* remembered)
{
    if (!remembered)
        return;
    float t, u, v;
    if (intersectTriangle(query.origin, query.direction, *remembered, t, u, v) && t > 0.0f && t < query.bestT)
        query.bestT = t;
}

}  // namespace

uint32_t tilesAcross(const Scene& scene) { return (scene.renderImage->width + TILE - 1) / TILE; }

uint32_t tileCount(const Scene& scene)
{
    return tilesAcross(scene) * ((scene.renderImage->height + TILE - 1) / TILE);
}

Tile tileAt(const Scene& scene, uint32_t index)
{
    const uint32_t width = scene.renderImage->width, height = scene.renderImage->height;
    const uint32_t x = index % tilesAcross(scene) * TILE, y = index / tilesAcross(scene) * TILE;
    return {x, y, std::min(TILE, width - x), std::min(TILE, height - y)};
}

void setUpTile(TileQueries& queries, const Scene& scene, const CameraMatrix& camera, Tile tile)
{
    // The image plane's half-extents: vertical h, horizontal h times the view's aspect.
    const float h = std::sin(HALF_VIEW_ANGLE);
    const float horizontal = h * scene.viewAspect;
    const float* m = camera.m;
    const Vec3 eye = {m[3], m[7], m[11]};
    const float invWidth = 1.0f / scene.renderWidth;
    const float invHeight = 1.0f / scene.renderHeight;
    for (uint32_t j = 0; j < tile.rows; ++j) {
        // No half-pixel offset: sample column 0 lies at -h.
        const float sy = (float(tile.y + j) * invHeight * 2.0f - 1.0f) * h;
        for (uint32_t i = 0; i < tile.columns; ++i) {
            const float sx = (float(tile.x + i) * invWidth * 2.0f - 1.0f) * horizontal;
            const Vec3 direction = {m[0] * sx + m[1] * sy + m[2], m[4] * sx + m[5] * sy + m[6],
                                    m[8] * sx + m[9] * sy + m[10]};
            queries[j * TILE + i] = makeRayQuery(eye, direction, PRIMARY_LIMIT);
        }
    }
}

void traceTileRayByRay(TileQueries& queries, const BspNode& root, Tile tile)
{
    const Triangle* remembered = nullptr;
    for (uint32_t index = 0; index < TILE * tile.rows; ++index) {
        if (index % TILE >= tile.columns)
            continue;
        RayQuery& query = queries[index];
        boundByRemembered(query, remembered);
        query.hitTriangle = nullptr;
        root.traverse(query);
        if (query.hitTriangle)
            remembered = query.hitTriangle;
    }
}

// Whether a walk under otherBound would leave the answer the lane's walk left.
bool sameAnswer(const RayQuery& walked, float walkedBound, float otherBound, const BoundUse& use, uint32_t l)
{
    if (otherBound == walkedBound)
        return true;
    const bool hitKept = !walked.hitTriangle || !(use.boundHit >> l & 1u) || walked.bestT < otherBound;
    return otherBound <= use.rejectedAt[l] && hitKept;
}

// Each ray's bound depends on the hits of the rays before it, which a packet
// walks at the same time: each lane's remembered triangle is guessed, and the
// lanes whose guess the hits prove wrong are walked again with the right one
// until none is, unless the right one's bound gives the same answer. Lane l's
// guess is right from the (l + 1)-th round on, and mostly from the first.
void traceTile(TileQueries& queries, const BspNode& root, Tile tile, PacketCounts* counts)
{
    RayQuery* order[TILE * TILE];
    uint32_t n = 0;
    for (uint32_t j = 0; j < tile.rows; ++j)
        for (uint32_t i = 0; i < tile.columns; ++i)
            order[n++] = &queries[j * TILE + i];
    const Triangle* remembered = nullptr;
    // The triangle each ray of the tile was bounded by, once known.
    const Triangle* rememberedAt[TILE * TILE];
    for (uint32_t first = 0; first < n; first += PACKET_LANES) {
        const uint32_t count = std::min(PACKET_LANES, n - first);
        RayQuery* lanes[PACKET_LANES] = {};
        float limit[PACKET_LANES], bound[PACKET_LANES];
        const Triangle* guess[PACKET_LANES];
        BoundUse use = {};  // each lane's from the walk that left its answer
        rememberedAt[first] = remembered;
        for (uint32_t l = 0; l < count; ++l) {
            lanes[l] = order[first + l];
            limit[l] = lanes[l]->bestT;
            // The ray above the one before mostly hit what that one hits.
            const uint32_t above = first + l - tile.columns;
            guess[l] = first + l >= tile.columns && above <= first ? rememberedAt[above] : remembered;
        }
        uint32_t walk = (1u << count) - 1u;
        while (walk) {
            for (uint32_t l = 0; l < count; ++l)
                if (walk >> l & 1u) {
                    lanes[l]->bestT = limit[l];
                    boundByRemembered(*lanes[l], guess[l]);
                    bound[l] = lanes[l]->bestT;
                }
            BoundUse walked;
            traversePacket(root, lanes, walk, counts, &walked);
            use.boundHit = (use.boundHit & ~walk) | walked.boundHit;
            for (uint32_t l = 0; l < count; ++l)
                if (walk >> l & 1u)
                    use.rejectedAt[l] = walked.rejectedAt[l];
            walk = 0;
            const Triangle* chain = remembered;
            for (uint32_t l = 0; l < count; ++l) {
                if (guess[l] != chain) {
                    guess[l] = chain;
                    RayQuery bounded = *lanes[l];
                    bounded.bestT = limit[l];
                    boundByRemembered(bounded, chain);
                    if (!sameAnswer(*lanes[l], bound[l], bounded.bestT, use, l))
                        walk |= 1u << l;
                    else if (!lanes[l]->hitTriangle)
                        lanes[l]->bestT = bounded.bestT;
                }
                if (lanes[l]->hitTriangle)
                    chain = lanes[l]->hitTriangle;
            }
            remembered = walk ? remembered : chain;
        }
        for (uint32_t l = 0; l < count; ++l)
            rememberedAt[first + l] = guess[l];
    }
}
