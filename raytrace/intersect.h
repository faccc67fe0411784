// Direct ray-triangle test, used to re-test one known triangle without a tree walk.
#pragma once

#include <cmath>

#include "content/vec3.h"

struct Triangle;

// True when origin + t * direction = p0 + u * e1 + v * e2 with u, v >= 0 and
// u + v <= 1 (edges count as inside). No condition is put on t.
bool intersectTriangle(Vec3 origin, Vec3 direction, const Triangle& triangle, float& t, float& u, float& v);

// Whether u = a / nD and v = -b / nD lie in the triangle (u, v >= 0 and
// u + v <= 1, edges inside), tested multiplied through by nD so that no
// division is made for a miss; written as "meets" so that a not-a-number
// fails every test, as does a ray along the triangle's plane.
inline bool meetsInside(float a, float b, float nD)
{
    const float absND = std::fabs(nD);
    return a * nD >= 0.0f && std::fabs(a) <= absND && b * nD <= 0.0f && std::fabs(a - b) <= absND && absND > 1e-8f;
}
