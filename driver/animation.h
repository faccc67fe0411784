// Camera and lights along the scene's keyframed paths, and the camera matrix
// built from an eye, an up direction and a target.
#pragma once

#include "content/scene.h"
#include "content/vec3.h"
#include "raytrace/camera_matrix.h"

// The animation clock runs in path time units, 2.25 per millisecond of show time.
constexpr float TICKS_TO_PATH_UNITS = 2.25f;

inline float pathTimeAt(uint32_t showMs) { return float(showMs) * TICKS_TO_PATH_UNITS; }

// Where the camera stands at one moment: the matrix the picture is seen
// through, and the eye and target it was built from, whose distance the
// depth of field focuses on.
struct CameraView {
    Vec3 eye{0.0f, 0.0f, 0.0f};
    Vec3 target{0.0f, 0.0f, 0.0f};
    CameraMatrix matrix{};
};

// The path's position at path time `time`. The path needs at least two keys
// and a last key time above 0, as the loader guarantees.
Vec3 evaluatePath(const Path& path, float time);

// Moves every light whose pathIndex is not LIGHT_STANDS_STILL to its path's
// position at path time `time`.
void updateLights(Scene& scene, float time);

// Eye on path 0, target on path 1, at path time `time`.
CameraView cameraAt(const Scene& scene, float time);

CameraMatrix lookAt(Vec3 eye, Vec3 up, Vec3 target);
