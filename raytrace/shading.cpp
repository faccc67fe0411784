// Lighting of one surface hit, its shadow queries and texture sampling.
#include "raytrace/shading.h"

#include <cmath>

#include "bsp/bsp_node.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "raytrace/intersect.h"
#include "raytrace/ray_query.h"

// Lights one surface hit: the material's own colour comes first, then a term for each light the
// surface faces, then the texture factor multiplies the sum. The light loop gets its shadow
// factors through a callback, so live walks and recorded answers share it. A live query tries the
// light's cached triangle first and walks the tree only when that does not block. The shade
// overload without answers copies the lights' occluders into a cache, shades, then writes them
// back.
float shadowStrength = 1.0f;

namespace {

// 1 / 255 as the float the texel conversion multiplies by.
constexpr float BYTE_TO_UNIT = 0.003921569f;

inline Vec3 textureFactor(const RayQuery& query, const Material& material)
{
    if (!material.texture)
        return {1.0f, 1.0f, 1.0f};
    const Triangle& triangle = *query.hitTriangle;
    float t, u, v;
    float tu = 0.0f, tv = 0.0f;
    // The re-test fails only through rounding at an edge or for a grazing ray.
    if (intersectTriangle(query.origin, query.direction, triangle, t, u, v)) {
        // Corner 0's coordinates plus the hit's u and v along the two edge deltas: 0.25 + 0.5 *
        // 0.5 + 0 * v gives 0.5. After a failed re-test both stay 0, which samples the texel at
        // row 0, column 0 unblended.
        tu = triangle.uv0[0] + triangle.duv1[0] * u + triangle.duv2[0] * v;
        tv = triangle.uv0[1] + triangle.duv1[1] * u + triangle.duv2[1] * v;
    }
    const TexelSample sample = sampleBilinear(*material.texture, tu, tv);
    return {sample.channel[0], sample.channel[1], sample.channel[2]};
}

}  // namespace

bool cachedOccluderBlocks(const Triangle& occluder, Vec3 point, Vec3 lightPosition)
{
    float t, u, v;
    // The light is at t = 0 and the point at t = 1. The blocker test in tile_shadows.cpp repeats
    // these steps, so a change here must be made there too or the two could answer differently.
    return intersectTriangle(lightPosition, point - lightPosition, occluder, t, u, v) && t > 0.0f &&
           t < SHADOW_LIMIT;
}

RayQuery makeShadowQuery(Vec3 point, Vec3 lightPosition)
{
    // Not normalised: the surface point lies at parameter 1.
    return makeRayQuery(lightPosition, point - lightPosition, SHADOW_LIMIT);
}

Triangle* findOccluder(const BspNode& root, Vec3 point, Vec3 lightPosition)
{
    RayQuery query = makeShadowQuery(point, lightPosition);
    root.traverse(query);
    return query.hitTriangle;
}

ShadowOutcome askShadow(const BspNode& root, Vec3 point, Vec3 lightPosition, Triangle*& cachedOccluder)
{
    // No walk was made, so the blocker is null although the point is shadowed: callers must read
    // shadowed, not blocker.
    if (cachedOccluder && cachedOccluderBlocks(*cachedOccluder, point, lightPosition))
        return {nullptr, false, true};
    Triangle* found = findOccluder(root, point, lightPosition);
    // A walk that finds nothing leaves the old occluder cached. Replaying the answers in
    // render_frame.cpp depends on this same rule.
    if (found)
        cachedOccluder = found;
    return {found, true, found != nullptr};
}

bool asksShadow(const Material& material, Vec3 normal, Vec3 point, Vec3 lightPosition)
{
    // These must stay the conditions under which shade asks for a factor.
    return material.glow == 0.0f && lightFacing(normal, point, lightPosition).facing > 0.0f;
}


float shadowFactor(const BspNode& root, Vec3 point, Vec3 lightPosition, Triangle*& cachedOccluder)
{
    return shadowFactorFor(askShadow(root, point, lightPosition, cachedOccluder).shadowed);
}

float shadowFactor(Scene& scene, const SurfaceHit& hit, Light& light)
{
    return shadowFactor(scene.nodes[0], hit.point, light.position, light.cachedOccluder);
}

Vec3 unlitColour(const Material& material) { return material.glow != 0.0f ? material.diffuse : material.ambient; }

Vec3 viewDirection(const SurfaceHit& hit) { return shadingDirection(hit.query->origin - hit.point); }

Vec3 textured(Vec3 colour, const RayQuery& query, const Material& material)
{
    const Vec3 factor = textureFactor(query, material);
    return {colour.x * factor.x, colour.y * factor.y, colour.z * factor.z};
}

Vec3 shade(const Scene& scene, const SurfaceHit& hit, const Material& material, const ShadowAnswers& answers)
{
    Vec3 colour = unlitColour(material);
    if (material.glow == 0.0f) {
        const Vec3 view = viewDirection(hit);
        for (uint32_t i = 0; i < scene.lightCount; ++i) {
            const Light& light = scene.lights[i];
            const LightFacing facing = lightFacing(hit.normal, hit.point, light.position);
            // A light in the surface's plane or behind it adds nothing and casts no query.
            if (!(facing.facing > 0.0f))
                continue;
            // One call per facing light, in rising index. The replay in render_frame.cpp ignores
            // the index and hands out its records by position, so an extra, missing or reordered
            // call would shift every later answer of the pixel.
            addLight(colour, light, material, hit.normal, view, facing, answers.factor(answers.context, i, hit.point));
        }
    }
    return textured(colour, *hit.query, material);
}

float cachedShadowFactor(void* context, uint32_t light, Vec3 point)
{
    const CachedShadows& shadows = *static_cast<const CachedShadows*>(context);
    return shadowFactor(shadows.scene->nodes[0], point, shadows.scene->lights[light].position,
                        shadows.cache->occluder[light]);
}

OccluderCache lightsOccluders(const Scene& scene)
{
    // Entries from lightCount on stay uninitialised and must not be read.
    OccluderCache cache;
    for (uint32_t i = 0; i < scene.lightCount; ++i)
        cache.occluder[i] = scene.lights[i].cachedOccluder;
    return cache;
}

void keepOccluders(Scene& scene, const OccluderCache& cache)
{
    for (uint32_t i = 0; i < scene.lightCount; ++i)
        scene.lights[i].cachedOccluder = cache.occluder[i];
}

Vec3 shade(Scene& scene, const SurfaceHit& hit, const Material& material)
{
    OccluderCache cache = lightsOccluders(scene);
    CachedShadows shadows = {&scene, &cache};
    const Vec3 colour = shade(scene, hit, material, ShadowAnswers{cachedShadowFactor, &shadows});
    // Hands the blockers just found to the next hit's queries.
    keepOccluders(scene, cache);
    return colour;
}

TexelSample texel(const Texture& texture, uint32_t row, uint32_t column)
{
    // In a 4 x 4 texture, row 5, column 4 wraps to row 1, column 0, which is index 4.
    const uint32_t word = texture.texels[(row % texture.height) * texture.width + column % texture.width];
    // The lowest byte is channel 0 and the top byte is dropped: 0x00FF8000 gives about 0, 0.5 and
    // 1.
    return {{float(word & 255u) * BYTE_TO_UNIT, float((word >> 8) & 255u) * BYTE_TO_UNIT,
             float((word >> 16) & 255u) * BYTE_TO_UNIT, 0.0f}};
}

TexelSample sampleBilinear(const Texture& texture, float u, float v)
{
    const float x = u * float(texture.width);
    const float y = v * float(texture.height);
    // Coordinates lie in 0 ... 1, so truncation gives the whole part. Out of
    // range values are pinned first: converting them would be undefined.
    const int32_t ix = int32_t(std::fmin(std::fmax(x, -2e9f), 2e9f));
    const int32_t iy = int32_t(std::fmin(std::fmax(y, -2e9f), 2e9f));
    // The fraction is the weight of the next column: width 4 and u = 0.4 give x = 1.6, so column 1
    // weighs 0.4 and column 2 weighs 0.6.
    const float fx = x - float(ix);
    const float fy = y - float(iy);
    const uint32_t column = uint32_t(ix), row = uint32_t(iy);
    const TexelSample a = texel(texture, row, column);
    const TexelSample b = texel(texture, row, column + 1u);
    const TexelSample c = texel(texture, row + 1u, column);
    const TexelSample d = texel(texture, row + 1u, column + 1u);
    TexelSample result;
    for (int k = 0; k < 4; ++k) {
        const float top = a.channel[k] * (1.0f - fx) + b.channel[k] * fx;
        const float bottom = c.channel[k] * (1.0f - fx) + d.channel[k] * fx;
        result.channel[k] = bottom * fy + top * (1.0f - fy);
    }
    return result;
}
