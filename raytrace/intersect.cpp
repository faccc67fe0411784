// Direct ray-triangle test in the barycentric form that needs no division
// until the ray is known to meet the triangle.
#include "raytrace/intersect.h"

#include "bsp/triangle.h"

bool intersectTriangle(Vec3 origin, Vec3 direction, const Triangle& triangle, float& t, float& u, float& v)
{
    const Vec3 s = origin - triangle.p0;
    const Vec3 c = cross(direction, s);
    const float nD = dot(triangle.normal, direction);
    const float a = dot(triangle.e2, c);
    const float b = dot(triangle.e1, c);
    if (!meetsInside(a, b, nD))
        return false;
    u = a / nD;
    v = -b / nD;
    t = -dot(triangle.normal, s) / nD;
    return true;
}
