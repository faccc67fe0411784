// A light counts as seen when a straight line joins it to the eye, or when
// one of its rays ends on a surface the eye sees at the same time.
#include "tools/authoring/light_reach.h"

#include <algorithm>
#include <cmath>

#include "tools/authoring/segment_hits.h"
#include "tools/authoring/show_checks.h"

namespace {

// Times along the flight at which the eye looks straight at a light: every
// key step, or evenly spread ones when the flight is long.
constexpr uint32_t DIRECT_LOOKS = 400;
// Following rays costs more: fewer times, each with rays spread over the sphere.
constexpr uint32_t BOUNCE_LOOKS = 24;
constexpr uint32_t RAYS = 64;
// A ray's end is pulled back this far toward the light, off the surface it hit.
constexpr double NUDGE = 0.01;

Vec3 sphereDirection(uint32_t i)
{
    const double golden = 2.39996322972865332;
    const double y = 1 - 2 * (i + 0.5) / RAYS;
    const double r = std::sqrt(1 - y * y);
    return {float(std::cos(i * golden) * r), float(y), float(std::sin(i * golden) * r)};
}

// Far enough from `from` to pass every mesh.
float reachFrom(const SceneSpec& scene, Vec3 from)
{
    float reach = 1;
    for (const MeshSpec& mesh : scene.meshes) {
        const Vec3 centre = mesh.origin + Vec3{mesh.scale, mesh.scale, mesh.scale} * 0.5f;
        const Vec3 gap = centre - from;
        reach = std::max(reach, std::sqrt(dot(gap, gap)) + mesh.scale);
    }
    return reach;
}

bool seesALitSurface(const SceneSpec& scene, Vec3 eye, Vec3 light)
{
    const float reach = reachFrom(scene, light);
    for (uint32_t i = 0; i < RAYS; ++i) {
        const Vec3 direction = sphereDirection(i);
        const double t = firstHit(scene, light, light + direction * reach);
        if (t < 0)
            continue;
        const double distance = t * reach;
        const Vec3 lit = light + direction * float(distance - std::min(NUDGE, distance / 2));
        if (firstHit(scene, eye, lit) < 0)
            return true;
    }
    return false;
}

struct Walks {
    PathWalk eye, light;
    bool still;
    Vec3 position;

    Vec3 lightAt(uint32_t time) { return still ? position : light.at(time); }
};

bool lightIsSeen(const CompiledScene& scene, const LightSpec& light)
{
    const SceneSpec& records = scene.records;
    const PathSpec& eye = records.paths[0];
    const uint32_t steps = pathEnd(eye) / 240;
    const bool still = light.pathIndex == LIGHT_STANDS_STILL;
    const PathSpec& lightPath = still ? eye : records.paths[light.pathIndex];
    Walks direct{{eye}, {lightPath}, still, light.position};
    for (uint32_t look = 0; look <= std::min(steps, DIRECT_LOOKS); ++look) {
        const uint32_t time = uint32_t(uint64_t(steps) * look / std::max(1u, std::min(steps, DIRECT_LOOKS))) * 240;
        if (firstHit(records, direct.eye.at(time), direct.lightAt(time)) < 0)
            return true;
    }
    Walks bounce{{eye}, {lightPath}, still, light.position};
    for (uint32_t look = 0; look < BOUNCE_LOOKS; ++look) {
        const uint32_t time = uint32_t(uint64_t(steps) * look / (BOUNCE_LOOKS - 1)) * 240;
        if (seesALitSurface(records, bounce.eye.at(time), bounce.lightAt(time)))
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> unseenLightWarnings(const CompiledScene& scene)
{
    std::vector<std::string> warnings;
    for (size_t i = 0; i < scene.records.lights.size(); ++i)
        if (!lightIsSeen(scene, scene.records.lights[i]))
            warnings.push_back(scene.lightSources[i] +
                               ": the camera's eye sees neither it nor a surface it lights anywhere along the "
                               "flight: inside a shape or outside every room, it adds nothing to the picture");
    return warnings;
}
