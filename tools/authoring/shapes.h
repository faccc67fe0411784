// Float geometry of the scene language's primitives, before quantisation:
// each shape is built around its own origin, wound so that its triangles face
// out of solids (and into rooms), then turned and placed.
#pragma once

#include <cstdint>
#include <vector>

#include "content/scene.h"

struct ShapeMesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle
};

struct Placement {
    Vec3 at = {0, 0, 0};
    double turn = 0;  // degrees about the vertical axis, after the tilt
    double tilt = 0;  // degrees about the x axis
};

// Adds a triangle wound so that its normal (b - a) x (c - a) points along `outward`.
void addTriangle(ShapeMesh& mesh, MeshVertex a, MeshVertex b, MeshVertex c, Vec3 outward);
// Adds a quad a b c d (in order around its edge) as two triangles facing `outward`.
void addQuad(ShapeMesh& mesh, MeshVertex a, MeshVertex b, MeshVertex c, MeshVertex d, Vec3 outward);

// Merges vertices that are equal in position and texture coordinates, in
// order of first use, and drops unused ones.
void weld(ShapeMesh& mesh);

// Tilts, turns and moves every vertex.
void place(ShapeMesh& mesh, const Placement& placement);

// Solids standing on their base centre (y = 0), unless said otherwise.
ShapeMesh makeBox(Vec3 size);
// `levels` boxes stacked, each narrower by size / levels; no bottom faces.
ShapeMesh makeSteps(Vec3 size, uint32_t levels);
ShapeMesh makePyramid(Vec3 size);
// A cylinder with a top cap; `plinths` adds square blocks at the foot and the head.
ShapeMesh makePillar(double radius, double height, uint32_t sides, bool plinths);
// Centred on its origin, lying flat (axis vertical).
ShapeMesh makeRing(double radius, double tube, uint32_t segments, uint32_t tubeSegments);
// Centred on its origin.
ShapeMesh makeSphere(double radius, uint32_t segments, uint32_t rings);
// An arch across the z axis: an opening `width` wide with a round top, the whole
// arch `height` tall, `depth` deep along z, `thickness` thick around the opening.
ShapeMesh makeArch(double width, double height, double depth, double thickness, uint32_t segments);
// The inside of a tunnel along +z from z = 0: walls `wallHeight` tall under a
// half-round roof, `length` long; faces inward.
ShapeMesh makeVault(double width, double wallHeight, double length, uint32_t segments);

// One tile of a flat panel: corner, two edges, facing edge1 x edge2 (or the other
// way when flipped); u runs along edge1, v along edge2.
ShapeMesh makeTile(Vec3 corner, Vec3 edge1, Vec3 edge2, bool flip);
