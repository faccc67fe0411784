// Ray-traces the scene into its render image: one primary ray per pixel, in
// tiles of 10 x 10, with the glow spheres around the lights.
#pragma once

#include <cstdint>

struct Scene;
struct CameraMatrix;
struct ThreadCrew;

// How a frame's tiles are shared out: in one part, in order on the calling
// thread, or in parts that take every parts-th tile each, on the crew's
// threads. The picture and the lights' occluder caches afterwards are the
// same either way, bit for bit.
struct FrameSharing {
    ThreadCrew* crew = nullptr;  // null: the calling thread runs every part
    uint32_t parts = 1;          // 1 to MAX_FRAME_PARTS
};

constexpr uint32_t MAX_FRAME_PARTS = 8;

// Writes colour and depth of every pixel whose ray hits a triangle; pixels
// whose ray misses keep their previous values. May update the lights'
// cached occluders.
void renderFrame(Scene& scene, const CameraMatrix& camera, const FrameSharing& sharing = {});
