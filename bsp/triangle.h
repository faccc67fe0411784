// A scene triangle with everything the per-ray work needs precomputed.
#pragma once

#include "content/vec3.h"

struct Material;

struct Triangle {
    Vec3 p0;                // first vertex
    Vec3 e1;                // second vertex - p0
    Vec3 e2;                // third vertex - p0
    Vec3 normal;            // e1 x e2, not normalised (length = twice the area)
    Material* material;     // points into the scene's materials
    float invNormalLength;  // 1 / sqrt(|normal|^2 + 0.00001)
    float uv0[2];           // texture coordinates of the first vertex
    float duv1[2];          // second vertex's minus uv0
    float duv2[2];          // third vertex's minus uv0
};
