// Straight segments against the quantised meshes, as the show decodes them:
// the camera's flight through walls, lights hidden from the eye.
#pragma once

#include <cstddef>

#include "content/content_writer.h"

struct Triangle {
    Vec3 p0, e1, e2;  // a corner and the edges from it
};

// The mesh's triangle i (indices i, i+1, i+2) decoded from its byte grid.
Triangle meshTriangle(const MeshSpec& mesh, size_t i);

// Where along a + t d, 0 <= t <= 1, the segment meets the triangle (either
// side), in double precision; -1 when it does not.
double segmentHit(Vec3 a, Vec3 d, const Triangle& tri);

// Whether the segment from a to b can meet the box around the mesh.
bool segmentNearMesh(Vec3 a, Vec3 b, const MeshSpec& mesh);

// The nearest share of a to b at which the segment meets any mesh; -1 when none.
double firstHit(const SceneSpec& scene, Vec3 a, Vec3 b);
