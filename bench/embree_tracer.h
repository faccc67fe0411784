// Embree 3 as a reference tracer over the shipped scene's triangles.
#pragma once

#include <embree3/rtcore.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bsp/triangle.h"
#include "frame_rays.h"
#include "shipped_scene.h"
#include "tracers.h"

namespace embree_tracer {

// Reading the error also clears it, so each call covers the Embree calls since the previous one.
// With a null device Embree reports the calling thread's error, which is how a failed rtcNewDevice
// is caught.
inline void failOnError(RTCDevice device, const char* what)
{
    const RTCError error = rtcGetDeviceError(device);
    if (error == RTC_ERROR_NONE)
        return;
    std::fprintf(stderr, "Embree failed to %s (error %d)\n", what, int(error));
    std::exit(1);
}

// One geometry of every scene triangle, vertices p0, p0 + e1, p0 + e2, so
// primitive ids are indices in scene.triangles.
inline RTCGeometry triangleGeometry(RTCDevice device, const Scene& scene)
{
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    const uint32_t count = scene.triangleCount;
    auto* vertices = static_cast<float*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * count));
    auto* indices = static_cast<uint32_t*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(uint32_t), count));
    // Checked before the loop because a failed allocation leaves a null pointer, which the writes
    // below would go through.
    failOnError(device, "allocate the triangle buffers");
    for (uint32_t i = 0; i < count; ++i) {
        const Triangle& t = scene.triangles[i];
        const Vec3 corners[3] = {t.p0, t.p0 + t.e1, t.p0 + t.e2};
        for (uint32_t c = 0; c < 3; ++c) {
            // Corners are not shared between triangles: triangle 2, corner 1 is vertex 7, so its
            // floats go to 21, 22 and 23, and index slot 7 holds 7.
            vertices[9 * i + 3 * c + 0] = corners[c].x;
            vertices[9 * i + 3 * c + 1] = corners[c].y;
            vertices[9 * i + 3 * c + 2] = corners[c].z;
            indices[3 * i + c] = 3 * i + c;
        }
    }
    rtcCommitGeometry(geometry);
    return geometry;
}

// Built once, before any timing. One build thread: the machine is shared,
// and the build is not what is measured.
inline RTCScene scene()
{
    // The initialiser runs on the first call only, so whoever calls first pays for the build;
    // later calls just return the handle.
    static RTCScene built = [] {
        RTCDevice device = rtcNewDevice("threads=1");
        failOnError(device, "start");
        RTCScene s = rtcNewScene(device);
        rtcSetSceneBuildQuality(s, RTC_BUILD_QUALITY_HIGH);
        RTCGeometry geometry = triangleGeometry(device, shipped::scene());
        // The scene takes its own reference to the geometry, so the one from triangleGeometry can
        // be released at once.
        rtcAttachGeometry(s, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(s);
        failOnError(device, "build the scene");
        return s;
    }();
    return built;
}

// The direction is passed on as it is, not normalised, so tfar and the limit are in the same units
// of direction. The full mask keeps the ray from being filtered out by geometry masks.
inline RTCRay embreeRay(const frame_rays::Ray& ray)
{
    RTCRay r;
    r.org_x = ray.origin.x;
    r.org_y = ray.origin.y;
    r.org_z = ray.origin.z;
    r.tnear = 0.0f;
    r.dir_x = ray.direction.x;
    r.dir_y = ray.direction.y;
    r.dir_z = ray.direction.z;
    r.time = 0.0f;
    r.tfar = ray.limit;
    r.mask = UINT32_MAX;
    r.id = 0;
    r.flags = 0;
    return r;
}

// Each ray's nearest hit, handed to use(i, hit).
template <typename Use>
void intersectAll(const frame_rays::RaySet& rays, Use use)
{
    RTCScene s = scene();
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    for (size_t i = 0; i < rays.size(); ++i) {
        RTCRayHit rayHit;
        rayHit.ray = embreeRay(rays[i]);
        // Embree leaves the hit fields alone on a miss, so the invalid id set here is what later
        // tells a miss from a hit.
        rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        // On a hit this also shortens ray.tfar to the hit's parameter, which nearestDistances
        // reads; on a miss tfar still holds the limit.
        rtcIntersect1(s, &context, &rayHit);
        use(i, rayHit);
    }
}

inline void nearest(const frame_rays::RaySet& rays, std::vector<uint32_t>& hits)
{
    intersectAll(rays, [&hits](size_t i, const RTCRayHit& rayHit) {
        // With a single geometry in the scene, geomID only says whether anything was hit; primID
        // alone names the triangle. Results are written by index, so hits must already have one
        // entry per ray.
        hits[i] = rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID ? tracers::NO_HIT : rayHit.hit.primID;
    });
}

// The parameter of each ray's nearest hit; the limit where there is none.
inline void nearestDistances(const frame_rays::RaySet& rays, std::vector<float>& distances)
{
    intersectAll(rays, [&distances](size_t i, const RTCRayHit& rayHit) { distances[i] = rayHit.ray.tfar; });
}

// Embree marks a blocked ray by setting tfar to minus infinity.
inline void occluded(const frame_rays::RaySet& rays, std::vector<uint8_t>& blocked)
{
    RTCScene s = scene();
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    for (size_t i = 0; i < rays.size(); ++i) {
        RTCRay ray = embreeRay(rays[i]);
        rtcOccluded1(s, &context, &ray);
        // An unblocked ray keeps its limit in tfar, so the test relies on limits not being
        // negative.
        blocked[i] = ray.tfar < 0.0f;
    }
}

// Embree's 8-wide packets, eight rays of the set at a time in its order; the
// last packet's missing lanes are switched off.
constexpr size_t WIDTH = 8;

// A packet stores one array per component, so a ray is spread over slot l of each array; the
// values match those of embreeRay.
inline void loadLane(RTCRay8& r, size_t l, const frame_rays::Ray& ray)
{
    r.org_x[l] = ray.origin.x;
    r.org_y[l] = ray.origin.y;
    r.org_z[l] = ray.origin.z;
    r.tnear[l] = 0.0f;
    r.dir_x[l] = ray.direction.x;
    r.dir_y[l] = ray.direction.y;
    r.dir_z[l] = ray.direction.z;
    r.time[l] = 0.0f;
    r.tfar[l] = ray.limit;
    r.mask[l] = UINT32_MAX;
    r.id[l] = 0;
    r.flags[l] = 0;
}

inline void nearest8(const frame_rays::RaySet& rays, std::vector<uint32_t>& hits)
{
    RTCScene s = scene();
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    for (size_t first = 0; first < rays.size(); first += WIDTH) {
        // Embree requires 32-byte alignment for the mask and the packet of its 8-wide calls.
        alignas(32) int valid[WIDTH];
        alignas(32) RTCRayHit8 rayHit;
        for (size_t l = 0; l < WIDTH; ++l) {
            // In the mask -1 switches a lane on and 0 off. With 20 rays the third packet starts at
            // 16, so lanes 0 to 3 are on and 4 to 7 off.
            valid[l] = first + l < rays.size() ? -1 : 0;
            // A lane that is off gets a copy of the packet's first ray, which keeps the index
            // inside the set.
            loadLane(rayHit.ray, l, rays[valid[l] ? first + l : first]);
            rayHit.hit.geomID[l] = RTC_INVALID_GEOMETRY_ID;
            rayHit.hit.instID[0][l] = RTC_INVALID_GEOMETRY_ID;
        }
        rtcIntersect8(valid, s, &context, &rayHit);
        // Stops at the end of the set, so lanes that are off never write past hits.
        for (size_t l = 0; l < WIDTH && first + l < rays.size(); ++l)
            hits[first + l] = rayHit.hit.geomID[l] == RTC_INVALID_GEOMETRY_ID ? tracers::NO_HIT : rayHit.hit.primID[l];
    }
}

// Packets are filled as in nearest8, but any hit within the limit settles a lane, and the answer
// comes back in tfar instead of a hit record.
inline void occluded8(const frame_rays::RaySet& rays, std::vector<uint8_t>& blocked)
{
    RTCScene s = scene();
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    for (size_t first = 0; first < rays.size(); first += WIDTH) {
        alignas(32) int valid[WIDTH];
        alignas(32) RTCRay8 ray;
        for (size_t l = 0; l < WIDTH; ++l) {
            valid[l] = first + l < rays.size() ? -1 : 0;
            loadLane(ray, l, rays[valid[l] ? first + l : first]);
        }
        rtcOccluded8(valid, s, &context, &ray);
        for (size_t l = 0; l < WIDTH && first + l < rays.size(); ++l)
            blocked[first + l] = ray.tfar[l] < 0.0f;
    }
}

}  // namespace embree_tracer
