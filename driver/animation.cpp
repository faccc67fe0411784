// Path evaluation by a linear segment scan, light animation and the look-at camera.
#include "driver/animation.h"

#include <cmath>

namespace {

// Added under the square root so that a zero vector normalises to zero, not NaN.
constexpr float NORMALISE_EPSILON = 0.000001f;

Vec3 normalised(Vec3 v) { return v * (1.0f / std::sqrt(dot(v, v) + NORMALISE_EPSILON)); }

}  // namespace

Vec3 evaluatePath(const Path& path, float time)
{
    const uint32_t* t = path.keyTimes;
    uint32_t n = path.keyCount;
    uint32_t i = uint32_t(time);
    uint32_t last = t[n - 1];
    // Past the last key the whole part is held just below it; the fraction keeps moving.
    uint32_t c = i < last ? i : last - 1;
    float held = (float(c) + time) - float(i);

    uint32_t s = n - 1;
    if (t[0] <= c) {
        uint32_t k = 1;
        while (k < n && t[k] <= c)
            ++k;
        s = k - 1;
    }
    uint32_t next = (s + 1) % n;
    // The unsigned difference is deliberate: it is what the wrap to key 0 would give.
    float f = (held - float(t[s])) / float(uint32_t(t[next] - t[s]));
    return path.positions[s] + (path.positions[next] - path.positions[s]) * f;
}

void updateLights(Scene& scene, float time)
{
    for (uint32_t i = 0; i < scene.lightCount; ++i) {
        Light& light = scene.lights[i];
        if (light.pathIndex == LIGHT_STANDS_STILL)
            continue;
        Vec3 p = evaluatePath(scene.paths[light.pathIndex], time);
        // Moved by the difference rather than assigned: in single precision the
        // result can differ from p in the last bit, and that is what it was.
        light.position = light.position + (p - light.position);
    }
}

CameraView cameraAt(const Scene& scene, float time)
{
    CameraView view;
    view.eye = evaluatePath(scene.paths[0], time);
    view.target = evaluatePath(scene.paths[1], time);
    view.matrix = lookAt(view.eye, Vec3{0.0f, 1.0f, 0.0f}, view.target);
    return view;
}

CameraMatrix lookAt(Vec3 eye, Vec3 up, Vec3 target)
{
    Vec3 d = target - eye;
    Vec3 forward = normalised(d);
    // The side axis is built from the unnormalised view vector, up first.
    Vec3 side = normalised(cross(up, d));
    Vec3 upAxis = cross(forward, side);  // not normalised again
    return CameraMatrix{{
        side.x, upAxis.x, forward.x, eye.x,
        side.y, upAxis.y, forward.y, eye.y,
        side.z, upAxis.z, forward.z, eye.z,
        0.0f, 0.0f, 0.0f, 1.0f,
    }};
}
