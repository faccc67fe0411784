// One ray query of the BSP walk, changed in place by the walk.
#pragma once

#include "content/vec3.h"

struct Triangle;

struct RayQuery {
    Vec3 segmentStart;     // start of the part still to walk; side decisions only
    Vec3 segmentEnd;       // end of that part; side decisions only
    Vec3 origin;
    Vec3 direction;        // not normalised; t is measured in units of it
    float bestT;           // limit before the walk, parameter of the hit after
    Triangle* hitTriangle; // null while none has been found

    Vec3 pointAt(float t) const { return {origin.x + direction.x * t, origin.y + direction.y * t, origin.z + direction.z * t}; }
};

// Query from origin along direction, hits wanted below limit.
inline RayQuery makeRayQuery(Vec3 origin, Vec3 direction, float limit)
{
    return {origin, origin + direction * limit, origin, direction, limit, nullptr};
}
