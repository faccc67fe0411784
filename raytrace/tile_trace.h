// The primary rays of one 10 x 10 tile: set up from the camera, then walked
// in index order with the last hit triangle bounding the next walk.
#pragma once

#include <cstdint>

#include "raytrace/ray_query.h"

struct Scene;
struct BspNode;
struct CameraMatrix;

constexpr uint32_t TILE = 10;

// A tile and how much of it lies inside the image: the tiles at the right and
// bottom edges of a size that is no multiple of 10 are partial.
struct Tile {
    uint32_t x, y;
    uint32_t columns, rows;
};

// The tile's queries, row j and column i at j * TILE + i.
using TileQueries = RayQuery[TILE * TILE];

// The image's tiles, rows of tiles outer: index / tilesAcross is the tile row.
uint32_t tilesAcross(const Scene& scene);
uint32_t tileCount(const Scene& scene);
Tile tileAt(const Scene& scene, uint32_t index);

void setUpTile(TileQueries& queries, const Scene& scene, const CameraMatrix& camera, Tile tile);

// The queries of the tile in index order, rows of the tile outer, each but
// the first bounded by the last triangle found: one ray at a time.
void traceTileRayByRay(TileQueries& queries, const BspNode& root, Tile tile);

// The same answers, bit for bit, from rays walked in packets. counts, when
// given, sums how the packets' lanes kept together.
struct PacketCounts;
void traceTile(TileQueries& queries, const BspNode& root, Tile tile, PacketCounts* counts = nullptr);
