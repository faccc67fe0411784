// The packet walk's kernel: up to PACKET_LANES rays walked down the tree
// together, one ray per lane, compiled once per vector instruction set.
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"

struct BspNode;
struct Triangle;

// Eight lanes on every instruction set: two SSE or NEON vectors, one AVX2.
constexpr uint32_t PACKET_LANES = 8;

// The lanes' queries, one array per coordinate. Lanes outside the walk's
// mask are read but never written.
struct PacketLanes {
    alignas(32) float startX[PACKET_LANES], startY[PACKET_LANES], startZ[PACKET_LANES];
    alignas(32) float endX[PACKET_LANES], endY[PACKET_LANES], endZ[PACKET_LANES];
    alignas(32) float originX[PACKET_LANES], originY[PACKET_LANES], originZ[PACKET_LANES];
    alignas(32) float directionX[PACKET_LANES], directionY[PACKET_LANES], directionZ[PACKET_LANES];
    alignas(32) float bestT[PACKET_LANES];
    // What the answers owe to the bounds the lanes began with (bestT at the
    // start): the nearest leaf parameter a lane's bound turned away, and the
    // lanes whose hit a leaf test took under that bound.
    alignas(32) float bound[PACKET_LANES];
    alignas(32) float rejectedAt[PACKET_LANES];
    uint32_t boundHit;
    bool tracksBounds;  // whether rejectedAt and boundHit are wanted
    Triangle* hit[PACKET_LANES];
    uint32_t found;  // bit l: lane l has found its triangle
};

// How the lanes of walks kept together, summed over walks.
struct PacketCounts {
    uint64_t walks;
    uint64_t lanes;          // lanes the walks began with
    uint64_t nodeVisits;     // nodes the packet visited
    uint64_t laneVisits;     // lanes present at those visits
    uint64_t aloneLanes;     // lanes that crossed a plane the other way and walked its subtree alone
    uint64_t aloneDepth;     // their depths in the tree, summed
    uint64_t splitVisits;    // visits where the lanes sat on both sides without crossing
    uint64_t crossVisits;    // visits where some lane crossed the plane
};

// Walks the lanes in mask from root, each exactly as root.traverse would walk
// its query alone: found and hit are set for each lane that finds a triangle,
// with bestT its parameter. counts may be null.
SHADESHOW_VECTOR_KERNEL(void walkPacket(const BspNode& root, PacketLanes& lanes, uint32_t mask,
                                        PacketCounts* counts))
