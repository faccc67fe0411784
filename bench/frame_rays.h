// The rays one frame of the show casts, rebuilt outside the renderer so the
// walk and other tracers can be fed the very same rays one at a time.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "bsp/bsp_node.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "raytrace/camera_matrix.h"
#include "post/image.h"
#include "raytrace/ray_query.h"
#include "raytrace/shading.h"
#include "raytrace/tile_trace.h"

namespace frame_rays {

// t is measured in units of direction, which is not normalised.
struct Ray {
    Vec3 origin;
    Vec3 direction;
    float limit;
};

using RaySet = std::vector<Ray>;

// The picture the rays are cast for: render size and the view's aspect.
struct View {
    uint32_t width, height;
    float viewAspect;
};

// The renderer's own primary rays for a picture of the view's size and shape,
// tile by tile in its order; the scene's render size is set back afterwards.
inline RaySet primaryRays(Scene& scene, const CameraMatrix& camera, View view)
{
    const uint32_t width = scene.renderImage->width, height = scene.renderImage->height;
    const float aspect = scene.viewAspect;
    setRenderSize(scene, view.width, view.height);
    scene.viewAspect = view.viewAspect;
    RaySet rays;
    rays.reserve(size_t(view.width) * view.height);
    TileQueries queries;
    for (uint32_t index = 0; index < tileCount(scene); ++index) {
        const Tile tile = tileAt(scene, index);
        setUpTile(queries, scene, camera, tile);
        for (uint32_t j = 0; j < tile.rows; ++j)
            for (uint32_t i = 0; i < tile.columns; ++i) {
                const RayQuery& query = queries[j * TILE + i];
                rays.push_back({query.origin, query.direction, query.bestT});
            }
    }
    setRenderSize(scene, width, height);
    scene.viewAspect = aspect;
    return rays;
}

// The shadow rays shade() casts for these primary rays with the lights where
// they are now: one per hit of a lit (not glowing) material and light in front
// of the surface, from the light towards the point, which lies at t = 1.
// Hits come from a plain walk; the renderer's remembered-triangle bound could
// only change a tie, which would not change the figures.
inline RaySet shadowRays(const Scene& scene, const RaySet& primary)
{
    RaySet rays;
    for (const Ray& ray : primary) {
        RayQuery query = makeRayQuery(ray.origin, ray.direction, ray.limit);
        scene.nodes[0].traverse(query);
        if (!query.hitTriangle || query.hitTriangle->material->glow != 0.0f)
            continue;
        const Triangle& triangle = *query.hitTriangle;
        const Vec3 point = query.pointAt(query.bestT);
        const Vec3 normal = triangle.normal * triangle.invNormalLength;
        for (uint32_t l = 0; l < scene.lightCount; ++l) {
            const Vec3 light = scene.lights[l].position;
            if (dot(normal, shadingDirection(light - point)) > 0.0f) {
                const RayQuery shadow = makeShadowQuery(point, light);
                rays.push_back({shadow.origin, shadow.direction, shadow.bestT});
            }
        }
    }
    return rays;
}

}  // namespace frame_rays
