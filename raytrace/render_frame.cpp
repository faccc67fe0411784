// The frame renderer: primary rays per 10 x 10 tile, traced all before any is
// shaded, with the last hit triangle of the tile bounding the next walk.
#include "raytrace/render_frame.h"

#include <algorithm>
#include <cmath>

#include "bsp/bsp_node.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "driver/camera_matrix.h"
#include "post/image.h"
#include "raytrace/intersect.h"
#include "raytrace/ray_query.h"
#include "raytrace/shading.h"

namespace {

constexpr uint32_t TILE = 10;
constexpr float PRIMARY_LIMIT = 100000000.0f;
// pi / 8: half the vertical field of view; the horizontal one is the same in
// the designed picture and follows the picture's shape elsewhere.
constexpr float HALF_VIEW_ANGLE = 0.3926991f;
constexpr float GLOW_RADIUS_SQUARED = 9.0f;

// A tile and how much of it lies inside the image: the tiles at the right and
// bottom edges of a size that is no multiple of 10 are partial.
struct Tile {
    uint32_t x, y;
    uint32_t columns, rows;
};

// The image plane's half-extents: vertical h, horizontal h times the view's aspect.
struct ViewExtent {
    float horizontal, vertical;
};

void setUpTile(RayQuery (&queries)[TILE * TILE], const Scene& scene, const float* m, Vec3 eye, ViewExtent h,
               Tile tile)
{
    const float invWidth = 1.0f / scene.renderWidth;
    const float invHeight = 1.0f / scene.renderHeight;
    for (uint32_t j = 0; j < tile.rows; ++j) {
        // No half-pixel offset: sample column 0 lies at -h.
        const float sy = (float(tile.y + j) * invHeight * 2.0f - 1.0f) * h.vertical;
        for (uint32_t i = 0; i < tile.columns; ++i) {
            const float sx = (float(tile.x + i) * invWidth * 2.0f - 1.0f) * h.horizontal;
            const Vec3 direction = {m[0] * sx + m[1] * sy + m[2], m[4] * sx + m[5] * sy + m[6],
                                    m[8] * sx + m[9] * sy + m[10]};
            queries[j * TILE + i] = makeRayQuery(eye, direction, PRIMARY_LIMIT);
        }
    }
}

// The queries of the tile in index order, rows of the tile outer.
void traceTile(RayQuery (&queries)[TILE * TILE], const BspNode& root, Tile tile)
{
    const Triangle* remembered = nullptr;
    for (uint32_t index = 0; index < TILE * tile.rows; ++index) {
        if (index % TILE >= tile.columns)
            continue;
        RayQuery& query = queries[index];
        if (remembered) {
            float t, u, v;
            // Only lowers the bound so the walk can reject farther leaf planes early;
            // the walk must still find the hit itself.
            if (intersectTriangle(query.origin, query.direction, *remembered, t, u, v) && t > 0.0f &&
                t < query.bestT)
                query.bestT = t;
        }
        query.hitTriangle = nullptr;
        root.traverse(query);
        if (query.hitTriangle)
            remembered = query.hitTriangle;
    }
}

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

void shadeTile(RayQuery (&queries)[TILE * TILE], Scene& scene, Tile tile)
{
    Image& image = *scene.renderImage;
    for (uint32_t j = 0; j < tile.rows; ++j) {
        for (uint32_t i = 0; i < tile.columns; ++i) {
            RayQuery& query = queries[j * TILE + i];
            if (!query.hitTriangle)
                continue;
            const Triangle& triangle = *query.hitTriangle;
            const SurfaceHit hit = {query.pointAt(query.bestT), triangle.normal * triangle.invNormalLength, &query};
            Vec3 colour = shade(scene, hit, *triangle.material);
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

}  // namespace

void renderFrame(Scene& scene, const CameraMatrix& camera)
{
    const float h = std::sin(HALF_VIEW_ANGLE);
    const ViewExtent extent = {h * scene.viewAspect, h};
    const float* m = camera.m;
    const Vec3 eye = {m[3], m[7], m[11]};
    const BspNode& root = scene.nodes[0];
    const uint32_t width = scene.renderImage->width, height = scene.renderImage->height;
    RayQuery queries[TILE * TILE];
    for (uint32_t tileY = 0; tileY < height; tileY += TILE) {
        for (uint32_t tileX = 0; tileX < width; tileX += TILE) {
            const Tile tile = {tileX, tileY, std::min(TILE, width - tileX), std::min(TILE, height - tileY)};
            setUpTile(queries, scene, m, eye, extent, tile);
            traceTile(queries, root, tile);
            shadeTile(queries, scene, tile);
        }
    }
}
