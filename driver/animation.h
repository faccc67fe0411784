// Camera and lights along the scene's keyframed paths, and the camera matrix
// built from an eye, an up direction and a target.
#pragma once

#include "content/scene.h"
#include "content/vec3.h"
#include "raytrace/camera_matrix.h"

// The animation clock in path time units (2.25 per millisecond since the show started).
extern float animationTime;
// Eye and target of the last computeCamera; the driver focuses depth of field on them.
extern Vec3 cameraEye;
extern Vec3 cameraTarget;

// The path's position at `time` (or at animationTime). The path needs at least
// two keys and a last key time above 0, as the loader guarantees.
Vec3 evaluatePath(const Path& path, float time);
Vec3 evaluatePath(const Path& path);

// Moves every light whose pathIndex is not LIGHT_STANDS_STILL to its path's position.
void updateLights(Scene& scene);

// Eye on path 0, target on path 1, at animationTime; sets cameraEye and cameraTarget.
CameraMatrix computeCamera(Scene& scene);

CameraMatrix lookAt(Vec3 eye, Vec3 up, Vec3 target);
