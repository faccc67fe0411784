// The rays one frame of the show casts, rebuilt outside the renderer so the
// walk and other tracers can be fed the very same rays one at a time.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "bsp/bsp_node.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "driver/camera_matrix.h"
#include "raytrace/ray_query.h"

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

// Copied from raytrace/render_frame.cpp (setUpTile, renderFrame) so that the
// benchmark keeps its rays even while the renderer is being reworked: 10 x 10
// tiles, rows of a tile outer, no half-pixel offset, limit 1e8.
inline RaySet primaryRays(const CameraMatrix& camera, View view)
{
    constexpr uint32_t TILE = 10;
    const float h = std::sin(0.3926991f);
    const float horizontal = h * view.viewAspect;
    const float invWidth = 1.0f / float(view.width);
    const float invHeight = 1.0f / float(view.height);
    const float* m = camera.m;
    const Vec3 eye = {m[3], m[7], m[11]};
    RaySet rays;
    rays.reserve(size_t(view.width) * view.height);
    for (uint32_t tileY = 0; tileY < view.height; tileY += TILE)
        for (uint32_t tileX = 0; tileX < view.width; tileX += TILE)
            for (uint32_t y = tileY; y < tileY + TILE && y < view.height; ++y) {
                const float sy = (float(y) * invHeight * 2.0f - 1.0f) * h;
                for (uint32_t x = tileX; x < tileX + TILE && x < view.width; ++x) {
                    const float sx = (float(x) * invWidth * 2.0f - 1.0f) * horizontal;
                    const Vec3 direction = {m[0] * sx + m[1] * sy + m[2], m[4] * sx + m[5] * sy + m[6],
                                            m[8] * sx + m[9] * sy + m[10]};
                    rays.push_back({eye, direction, 100000000.0f});
                }
            }
    return rays;
}

// As raytrace/shading.cpp's normalised: the facing test below must round as
// the renderer's does, or a grazing light would be counted differently.
inline Vec3 normalised(Vec3 a)
{
    const float length = std::sqrt(dot(a, a) + 1e-6f);
    return {a.x / length, a.y / length, a.z / length};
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
            if (dot(normal, normalised(light - point)) > 0.0f)
                rays.push_back({light, point - light, 0.9999f});
        }
    }
    return rays;
}

}  // namespace frame_rays
