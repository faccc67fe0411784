// The frame renderer: primary rays per 10 x 10 tile, traced all before any is
// shaded, with the last hit triangle of the tile bounding the next walk.
#include "raytrace/render_frame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bsp/bsp_node.h"
#include "crew/thread_crew.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "raytrace/camera_matrix.h"
#include "post/image.h"
#include "raytrace/ray_query.h"
#include "raytrace/shading.h"
#include "raytrace/tile_shadows.h"
#include "raytrace/tile_trace.h"

namespace {

constexpr float GLOW_RADIUS_SQUARED = 9.0f;

// Adds the glow of every light whose radius-3 sphere the ray enters before
// the surface; each entry lowers bestT for the lights after it.
void addLightGlow(const Scene& scene, RayQuery& query, Vec3& colour)
{
    const Vec3 d = query.direction;
    const float a = dot(d, d);
    for (uint32_t l = 0; l < scene.lightCount; ++l) {
        const Light& light = scene.lights[l];
        const Vec3 m = query.origin - light.position;
        const float b = 2.0f * dot(m, d);
        const float k = dot(m, m) - GLOW_RADIUS_SQUARED;
        const float disc = b * b - 4.0f * a * k;
        if (!(disc > 0.0f))
            continue;
        const float q = std::sqrt(disc);
        const float entry = (-b - q) / (2.0f * a);
        if (!(entry > 0.0f && entry < query.bestT))
            continue;
        query.bestT = entry;
        // The whole chord counts, even where the sphere reaches behind the surface.
        const float passage = q / a;
        colour.x += light.colour.x * passage;
        colour.y += light.colour.y * passage;
        colour.z += light.colour.z * passage;
    }
}

void writePixel(Image& image, uint32_t x, uint32_t y, Vec3 colour, float depth)
{
    // Sample row 0 is below the view axis: image row 0 is the top of the view.
    float* pixel = image.pixel(x, image.height - 1 - y);
    pixel[0] = colour.x;
    pixel[1] = colour.y;
    pixel[2] = colour.z;
    pixel[3] = depth;
}

// Adds the glow, which moves bestT to a sphere's entry, to a shaded hit.
void finishPixel(const Scene& scene, RayQuery& query, uint32_t x, uint32_t y, Vec3 colour)
{
    addLightGlow(scene, query, colour);
    writePixel(*scene.renderImage, x, y, colour, query.bestT);
}

SurfaceHit surfaceHit(const RayQuery& query) { return {surfacePoint(query), surfaceNormal(query), &query}; }

// Shades one hit with answers given one by one.
void shadePixel(const Scene& scene, RayQuery& query, uint32_t x, uint32_t y, const ShadowAnswers& answers)
{
    const Vec3 colour = shade(scene, surfaceHit(query), *query.hitTriangle->material, answers);
    finishPixel(scene, query, x, y, colour);
}

// Shades the tile's hit pixels with the answers of its queries.
void shadeTile(const Scene& scene, TileQueries& queries, Tile tile, const TileShadows& shadows)
{
    const ShadowAsk* asks = shadows.asks.data();
    uint32_t first = 0;
    for (uint32_t j = 0; j < tile.rows; ++j)
        for (uint32_t i = 0; i < tile.columns; ++i) {
            RayQuery& query = queries[j * TILE + i];
            if (!query.hitTriangle)
                continue;
            const uint32_t end = shadows.asksEnd[j * TILE + i];
            const Vec3 colour =
                shadeAnswered(scene, surfaceHit(query), *query.hitTriangle->material, asks + first, asks + end);
            finishPixel(scene, query, tile.x + i, tile.y + j, colour);
            first = end;
        }
}

void renderAlone(Scene& scene, const CameraMatrix& camera)
{
    OccluderCache cache = lightsOccluders(scene);
    static thread_local TileShadows shadows;
    reserveTileShadows(shadows, scene);
    TileQueries queries;
    for (uint32_t index = 0; index < tileCount(scene); ++index) {
        const Tile tile = tileAt(scene, index);
        setUpTile(queries, scene, camera, tile);
        traceTile(queries, scene.nodes[0], tile);
        answerTileShadows(shadows, scene, queries, tile, cache);
        shadeTile(scene, queries, tile, shadows);
    }
    keepOccluders(scene, cache);
}

// A frame shared out: the parts take every parts-th tile, each shading with
// its own copy of the occluder caches and noting every shadow query and what
// it answered. One thread then replays the queries in the order of a single
// thread, with the caches as they would have been, and shades again the few
// pixels for which some answer differs.
struct ShadowRecord {
    Vec3 point;
    Triangle* cachedBefore;  // the part's cached blocker of the light as the query began
    Triangle* blocker;       // what a walk found, if walked
    uint32_t light;
    bool walked;        // false when the part's cache answered
    bool shadowed;      // the answer given
};

struct PixelRecord {
    RayQuery query;        // as shading found it, before the glow moved bestT
    uint32_t firstShadow;  // its queries run to the next pixel's first
    uint32_t x, y;
};

struct PartRecords {
    const Scene* scene;
    OccluderCache cache;
    std::vector<ShadowRecord> shadows;
    std::vector<PixelRecord> pixels;
    std::vector<uint32_t> tileFirstPixel;  // per tile of the part, and one past the last
    TileShadows tileShadows;
};

float replayAnswer(void* context, uint32_t, Vec3)
{
    const ShadowRecord*& next = *static_cast<const ShadowRecord**>(context);
    return shadowFactorFor((next++)->shadowed);
}

// Notes the tile's hit pixels and their queries with how each was answered.
void noteTile(PartRecords& records, const TileQueries& queries, Tile tile)
{
    records.tileFirstPixel.push_back(uint32_t(records.pixels.size()));
    const TileShadows& shadows = records.tileShadows;
    uint32_t first = 0;
    for (uint32_t j = 0; j < tile.rows; ++j)
        for (uint32_t i = 0; i < tile.columns; ++i) {
            const RayQuery& query = queries[j * TILE + i];
            if (!query.hitTriangle)
                continue;
            records.pixels.push_back({query, uint32_t(records.shadows.size()), tile.x + i, tile.y + j});
            const uint32_t end = shadows.asksEnd[j * TILE + i];
            for (; first < end; ++first) {
                const ShadowAsk& ask = shadows.asks[first];
                records.shadows.push_back(
                    {ask.point, ask.cachedBefore, ask.blocker, ask.light, ask.walked, ask.shadowed});
            }
        }
}

void renderPart(PartRecords& records, const CameraMatrix& camera, uint32_t part, uint32_t parts)
{
    const Scene& scene = *records.scene;
    records.shadows.clear();
    records.pixels.clear();
    records.tileFirstPixel.clear();
    TileQueries queries;
    for (uint32_t index = part; index < tileCount(scene); index += parts) {
        const Tile tile = tileAt(scene, index);
        setUpTile(queries, scene, camera, tile);
        traceTile(queries, scene.nodes[0], tile);
        answerTileShadows(records.tileShadows, scene, queries, tile, records.cache);
        noteTile(records, queries, tile);
        shadeTile(scene, queries, tile, records.tileShadows);
    }
    records.tileFirstPixel.push_back(uint32_t(records.pixels.size()));
}

// The answers of one pixel's queries as a single thread would have given
// them; true when any differs from what the part gave.
bool settlePixel(const Scene& scene, ShadowRecord* first, ShadowRecord* end, OccluderCache& cache)
{
    bool changed = false;
    for (ShadowRecord* record = first; record != end; ++record) {
        Triangle*& cached = cache.occluder[record->light];
        // The same cache gives the same answer and leaves the same blocker.
        if (cached == record->cachedBefore) {
            if (record->walked && record->blocker)
                cached = record->blocker;
            continue;
        }
        const Vec3 lightPosition = scene.lights[record->light].position;
        bool shadowed = true;
        if (!(cached && cachedOccluderBlocks(*cached, record->point, lightPosition))) {
            if (!record->walked) {
                record->blocker = findOccluder(scene.nodes[0], record->point, lightPosition);
                record->walked = true;
            }
            if (record->blocker)
                cached = record->blocker;
            shadowed = record->blocker != nullptr;
        }
        changed = changed || shadowed != record->shadowed;
        record->shadowed = shadowed;
    }
    return changed;
}

void settleFrame(Scene& scene, PartRecords* records, uint32_t parts)
{
    OccluderCache cache = lightsOccluders(scene);
    for (uint32_t index = 0; index < tileCount(scene); ++index) {
        PartRecords& part = records[index % parts];
        const uint32_t block = index / parts;
        for (uint32_t p = part.tileFirstPixel[block]; p < part.tileFirstPixel[block + 1]; ++p) {
            PixelRecord& pixel = part.pixels[p];
            const uint32_t end = p + 1 < part.pixels.size() ? part.pixels[p + 1].firstShadow
                                                            : uint32_t(part.shadows.size());
            ShadowRecord* first = part.shadows.data() + pixel.firstShadow;
            if (!settlePixel(scene, first, part.shadows.data() + end, cache))
                continue;
            const ShadowRecord* next = first;
            shadePixel(scene, pixel.query, pixel.x, pixel.y, ShadowAnswers{replayAnswer, &next});
        }
    }
    keepOccluders(scene, cache);
}

// Room for the most a frame of this size can note with a few lights, so that
// frames after the first allocate nothing.
void reserveRecords(PartRecords& records, const Scene& scene, uint32_t parts)
{
    const size_t pixels = size_t(tileCount(scene) / parts + 1) * TILE * TILE;
    records.pixels.reserve(pixels);
    records.shadows.reserve(pixels * std::min(scene.lightCount, 4u));
    records.tileFirstPixel.reserve(tileCount(scene) / parts + 2);
    reserveTileShadows(records.tileShadows, scene);
}

void renderShared(Scene& scene, const CameraMatrix& camera, ThreadCrew& crew, uint32_t parts)
{
    // Kept between frames; a helper thread reaches them through the job.
    static thread_local PartRecords records[MAX_FRAME_PARTS];
    for (uint32_t part = 0; part < parts; ++part) {
        records[part].scene = &scene;
        records[part].cache = lightsOccluders(scene);
        reserveRecords(records[part], scene, parts);
    }
    struct PartJob {
        PartRecords* records;
        const CameraMatrix& camera;
        uint32_t parts;
    } const frame = {records, camera, parts};
    // One pointer captured: small enough for the job to need no allocation.
    const PartJob* job = &frame;
    runChunks(crew, parts,
              [job](uint32_t part, uint32_t) { renderPart(job->records[part], job->camera, part, job->parts); });
    settleFrame(scene, records, parts);
}

}  // namespace

void renderFrame(Scene& scene, const CameraMatrix& camera, const FrameSharing& sharing)
{
    const uint32_t parts = std::clamp(sharing.parts, 1u, MAX_FRAME_PARTS);
    if (parts == 1 || !sharing.crew)
        renderAlone(scene, camera);
    else
        renderShared(scene, camera, *sharing.crew, parts);
}
