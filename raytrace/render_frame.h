// Ray-traces the scene into its render image: one primary ray per pixel, in
// tiles of 10 x 10, with the glow spheres around the lights.
#pragma once

#include <cstdint>

struct Scene;
struct CameraMatrix;
struct SearchCrew;

// How a frame's tiles are shared out. One part walks them all in order with
// the lights' occluder caches. More parts take every parts-th tile each, each
// part with its own copy of the caches as the frame began, so a part's
// pictures do not depend on which thread runs it or when; afterwards each
// light keeps the blocker found by the highest part that found a new one.
struct FrameSharing {
    SearchCrew* crew = nullptr;  // null: the calling thread runs every part
    uint32_t parts = 1;          // 1 to MAX_FRAME_PARTS
};

constexpr uint32_t MAX_FRAME_PARTS = 8;

// Writes colour and depth of every pixel whose ray hits a triangle; pixels
// whose ray misses keep their previous values. May update the lights'
// cached occluders.
void renderFrame(Scene& scene, const CameraMatrix& camera, const FrameSharing& sharing = {});
