// Colour of a surface hit: ambient, per-light diffuse and specular terms with
// shadow queries, and the bilinearly filtered, wrapping texture.
#pragma once

#include <cmath>
#include <cstdint>

#include "content/scene.h"
#include "content/vec3.h"

struct Texture;
struct RayQuery;
struct Triangle;
struct BspNode;

// The light count is stored in a byte.
constexpr uint32_t MAX_LIGHTS = 256;

// The last blocker each light's shadow queries found, re-tested before a
// walk. The lights carry one set; each part of a shared frame has its own.
struct OccluderCache {
    Triangle* occluder[MAX_LIGHTS];
};

// The lights' own set, copied out, and a set given back to them.
OccluderCache lightsOccluders(const Scene& scene);
void keepOccluders(Scene& scene, const OccluderCache& cache);

// What the renderer hands to shading for one hit.
struct SurfaceHit {
    Vec3 point;             // origin + direction * bestT of the query
    Vec3 normal;            // unit normal of the hit triangle
    const RayQuery* query;  // the primary query: eye, direction and hit triangle
};

// Four channels of a texture sample; the fourth is always 0.
struct TexelSample {
    float channel[4];
};

// An occluded light contributes with the factor 1 - shadowStrength.
extern float shadowStrength;

// Gives the factor of each light's shadow query, asked light by light in order.
struct ShadowAnswers {
    float (*factor)(void* context, uint32_t light, Vec3 point);
    void* context;
};

// Answers from an occluder cache and the walk: the way a single thread shades.
struct CachedShadows {
    const Scene* scene;
    OccluderCache* cache;
};
float cachedShadowFactor(void* context, uint32_t light, Vec3 point);

// With the lights' own occluder caches, or with answers from elsewhere.
Vec3 shade(Scene& scene, const SurfaceHit& hit, const Material& material);
Vec3 shade(const Scene& scene, const SurfaceHit& hit, const Material& material, const ShadowAnswers& answers);

// Divides rather than multiplying by a reciprocal, and adds a little so that a
// zero vector stays finite: the rounding is part of every shaded colour, and
// of which lights face a surface.
inline Vec3 shadingDirection(Vec3 a)
{
    const float length = std::sqrt(dot(a, a) + 1e-6f);
    return {a.x / length, a.y / length, a.z / length};
}

// One shadow query: answered by the cached occluder, or walked, which
// updates the cache when the walk finds a blocker.
struct ShadowOutcome {
    Triangle* blocker;  // what the walk found; null when not walked or nothing blocks
    bool walked;
    bool shadowed;
};
ShadowOutcome askShadow(const BspNode& root, Vec3 point, Vec3 lightPosition, Triangle*& cachedOccluder);

// Whether shading a hit of the material asks the light's shadow query: a lit
// material asks for every light in front of the surface.
bool asksShadow(const Material& material, Vec3 normal, Vec3 point, Vec3 lightPosition);

// Which way a light lies from a surface point and how squarely the surface
// faces it. A light whose facing is not above 0 adds nothing and asks no
// shadow query.
struct LightFacing {
    Vec3 toLight;
    float facing;
};
inline LightFacing lightFacing(Vec3 normal, Vec3 point, Vec3 lightPosition)
{
    const Vec3 toLight = shadingDirection(lightPosition - point);
    return {toLight, dot(normal, toLight)};
}

// Shading in steps, for a caller that already knows which lights a lit hit
// faces: the colour before any light, each faced light's terms scaled by its
// shadow factor, then the texture. shade() is these steps.
Vec3 unlitColour(const Material& material);
Vec3 viewDirection(const SurfaceHit& hit);
inline void addLight(Vec3& colour, const Light& light, const Material& material, Vec3 normal, Vec3 view,
                     LightFacing facing, float shadowFactor)
{
    const float d = facing.facing;
    const Vec3 toLight = facing.toLight;
    const float e = material.exponent;
    const float twoD = 2.0f * d;
    const Vec3 mirrored =
        shadingDirection({twoD * normal.x - toLight.x, twoD * normal.y - toLight.y, twoD * normal.z - toLight.z});
    float s = dot(mirrored, view);
    if (s < 0.0f)
        s = 0.0f;
    const float specular = std::pow(s, e) * e;
    colour.x += light.colour.x * (material.diffuse.x * d + material.specular.x * specular) * shadowFactor;
    colour.y += light.colour.y * (material.diffuse.y * d + material.specular.y * specular) * shadowFactor;
    colour.z += light.colour.z * (material.diffuse.z * d + material.specular.z * specular) * shadowFactor;
}
Vec3 textured(Vec3 colour, const RayQuery& query, const Material& material);

// 1 for a lit point, 1 - shadowStrength for a shadowed one.
inline float shadowFactorFor(bool shadowed) { return shadowed ? 1.0f - shadowStrength : 1.0f; }

// 1 when the light reaches the point, 1 - shadowStrength when something blocks
// it. Updates the cached occluder when a walk finds a blocker.
float shadowFactor(Scene& scene, const SurfaceHit& hit, Light& light);
float shadowFactor(const BspNode& root, Vec3 point, Vec3 lightPosition, Triangle*& cachedOccluder);

// Only this much of the way from the light is searched, so the lit surface
// itself, and anything just in front of it, never blocks the light.
constexpr float SHADOW_LIMIT = 0.9999f;

// The query from the light towards the point, which lies at parameter 1.
RayQuery makeShadowQuery(Vec3 point, Vec3 lightPosition);

// The walk alone, without the cache: the blocker nearest the light, or null.
Triangle* findOccluder(const BspNode& root, Vec3 point, Vec3 lightPosition);
// Whether the cached triangle blocks the way from the light to the point.
bool cachedOccluderBlocks(const Triangle& occluder, Vec3 point, Vec3 lightPosition);

// Rows and columns wrap, so the texture repeats.
TexelSample texel(const Texture& texture, uint32_t row, uint32_t column);

// u runs along a row (scaled by width), v down the rows; no half-texel offset.
TexelSample sampleBilinear(const Texture& texture, float u, float v);
