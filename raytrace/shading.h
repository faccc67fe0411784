// Colour of a surface hit: ambient, per-light diffuse and specular terms with
// shadow queries, and the bilinearly filtered, wrapping texture.
#pragma once

#include <cstdint>

#include "content/vec3.h"

struct Scene;
struct Material;
struct Light;
struct Texture;
struct RayQuery;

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

Vec3 shade(Scene& scene, const SurfaceHit& hit, const Material& material);

// 1 when the light reaches the point, 1 - shadowStrength when something blocks
// it. Updates the light's cachedOccluder when a walk finds a blocker.
float shadowFactor(Scene& scene, const SurfaceHit& hit, Light& light);

// Rows and columns wrap, so the texture repeats.
TexelSample texel(const Texture& texture, uint32_t row, uint32_t column);

// u runs along a row (scaled by width), v down the rows; no half-texel offset.
TexelSample sampleBilinear(const Texture& texture, float u, float v);
