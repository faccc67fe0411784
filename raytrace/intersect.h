// Direct ray-triangle test, used to re-test one known triangle without a tree walk.
#pragma once

#include "content/vec3.h"

struct Triangle;

// True when origin + t * direction = p0 + u * e1 + v * e2 with u, v >= 0 and
// u + v <= 1 (edges count as inside). No condition is put on t.
bool intersectTriangle(Vec3 origin, Vec3 direction, const Triangle& triangle, float& t, float& u, float& v);
