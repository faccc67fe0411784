// Start-up preparation of the scene's geometry: the meshes flattened into
// precomputed triangles, then the BSP tree over them.
#pragma once

#include <cstdint>

#include "bsp/bsp_builder.h"

struct Scene;

// The node pool holds this many nodes per triangle; the build grows it only
// for trees that need more.
constexpr uint32_t NODES_PER_TRIANGLE = 10;

// The triangle phase, then the tree. Throws ContentError, before anything is
// allocated, for a mesh whose indices name a missing vertex or whose material
// index names a missing material.
void prepareGeometry(Scene& scene, const BuildOptions& options = {});

// Room for n triangles (contents undefined) and NODES_PER_TRIANGLE * n zeroed
// nodes, at least one so that an empty scene still has a root. Releases any
// triangles and nodes the scene held before.
void allocateTriangles(Scene& scene, uint32_t triangleCount);

// The triangle phase alone: counts, allocates and fills the triangles.
void prepareTriangles(Scene& scene);
