// Ray-traces the scene into its render image: one primary ray per pixel, in
// tiles of 10 x 10, with the glow spheres around the lights.
#pragma once

struct Scene;
struct CameraMatrix;

// Writes colour and depth of every pixel whose ray hits a triangle; pixels
// whose ray misses keep their previous values. May update the lights'
// cached occluders.
void renderFrame(Scene& scene, const CameraMatrix& camera);
