// The BSP walk for up to eight rays at once. Each ray visits exactly the
// nodes the single walk visits, in the same order, with the same arithmetic,
// so each finds the same triangle at the same bestT; the rays only share the
// nodes they happen to visit together, and part where their ways part.
#pragma once

#include <cstdint>

struct BspNode;
struct RayQuery;

constexpr uint32_t PACKET_LANES = 8;

// Walks queries[0 .. count) (count at most PACKET_LANES) like
// BspNode::traverse walks each. Where boundHit is given, boundHit[k] tells
// whether the hit of query k was accepted by a leaf against the bestT the
// query started with, the only acceptance a lower starting bestT can change.
void traversePacket(const BspNode& root, RayQuery* const* queries, uint32_t count, bool* boundHit = nullptr);
