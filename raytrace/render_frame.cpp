// The frame renderer: primary rays per 10 x 10 tile, traced all before any is
// shaded, with the last hit triangle of the tile bounding the next walk.
#include "raytrace/render_frame.h"

#include <algorithm>
#include <cmath>

#include "bsp/bsp_node.h"
#include "bsp/search_crew.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "driver/camera_matrix.h"
#include "post/image.h"
#include "raytrace/ray_query.h"
#include "raytrace/shading.h"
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

void shadeTile(TileQueries& queries, const Scene& scene, Tile tile, OccluderCache& cache)
{
    Image& image = *scene.renderImage;
    for (uint32_t j = 0; j < tile.rows; ++j) {
        for (uint32_t i = 0; i < tile.columns; ++i) {
            RayQuery& query = queries[j * TILE + i];
            if (!query.hitTriangle)
                continue;
            const Triangle& triangle = *query.hitTriangle;
            const SurfaceHit hit = {query.pointAt(query.bestT), triangle.normal * triangle.invNormalLength, &query};
            Vec3 colour = shade(scene, hit, *triangle.material, cache);
            addLightGlow(scene, query, colour);
            // Sample row 0 is below the view axis: image row 0 is the top of the view.
            float* pixel = image.pixel(tile.x + i, image.height - 1 - (tile.y + j));
            pixel[0] = colour.x;
            pixel[1] = colour.y;
            pixel[2] = colour.z;
            pixel[3] = query.bestT;
        }
    }
}


void renderPart(const Scene& scene, const CameraMatrix& camera, uint32_t part, uint32_t parts, OccluderCache& cache)
{
    TileQueries queries;
    const uint32_t count = tileCount(scene);
    for (uint32_t index = part; index < count; index += parts) {
        const Tile tile = tileAt(scene, index);
        setUpTile(queries, scene, camera, tile);
        traceTile(queries, scene.nodes[0], tile);
        shadeTile(queries, scene, tile, cache);
    }
}

}  // namespace

void renderFrame(Scene& scene, const CameraMatrix& camera, const FrameSharing& sharing)
{
    const uint32_t parts = std::clamp(sharing.parts, 1u, MAX_FRAME_PARTS);
    // Kept between frames: the lights' caches as the frame began, one copy per part.
    static thread_local OccluderCache caches[MAX_FRAME_PARTS];
    for (uint32_t part = 0; part < parts; ++part)
        for (uint32_t l = 0; l < scene.lightCount; ++l)
            caches[part].occluder[l] = scene.lights[l].cachedOccluder;
    struct PartJob {
        const Scene& scene;
        const CameraMatrix& camera;
        uint32_t parts;
        OccluderCache* caches;  // the calling thread's: a helper has its own thread_local set
    } const frame = {scene, camera, parts, caches};
    if (parts == 1 || !sharing.crew) {
        for (uint32_t part = 0; part < parts; ++part)
            renderPart(scene, camera, part, parts, caches[part]);
    } else {
        // One pointer captured: small enough for the job to need no allocation.
        const PartJob* job = &frame;
        runChunks(*sharing.crew, parts, [job](uint32_t part, uint32_t) {
            renderPart(job->scene, job->camera, part, job->parts, job->caches[part]);
        });
    }
    for (uint32_t l = 0; l < scene.lightCount; ++l) {
        Triangle* kept = scene.lights[l].cachedOccluder;
        for (uint32_t part = 0; part < parts; ++part)
            if (caches[part].occluder[l] != scene.lights[l].cachedOccluder)
                kept = caches[part].occluder[l];
        scene.lights[l].cachedOccluder = kept;
    }
}
