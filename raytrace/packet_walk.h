// Rays walked down the tree in packets of up to PACKET_LANES, each finding
// what its own walk would find, bit for bit.
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"
#include "raytrace/packet_walk_kernel.h"

struct BspNode;
struct RayQuery;

// How far a walk's answers hold under other bounds (the bestT a query
// starts with): a lane's answer is the same under any bound no larger than
// rejectedAt, if the lane found nothing, or its hit is not in boundHit, or
// its hit lies before that bound. The walk's way down does not depend on the
// bound, which only turns away leaf hits at or beyond it.
struct BoundUse {
    float rejectedAt[PACKET_LANES];
    uint32_t boundHit;
};

// Walks each query of the packet whose bit is set in mask as root.traverse
// would: afterwards hitTriangle and bestT are what that walk leaves. The
// segment ends are left as they were. A null entry outside the mask is
// allowed. counts, when given, sums how the lanes kept together; use, when
// given, receives how the answers depend on the bounds.
void traversePacket(const BspNode& root, RayQuery* const (&queries)[PACKET_LANES], uint32_t mask,
                    PacketCounts* counts = nullptr, BoundUse* use = nullptr);

// The same with the kernel compiled for isa, which must be usable here.
void traversePacketWith(VectorIsa isa, const BspNode& root, RayQuery* const (&queries)[PACKET_LANES],
                        uint32_t mask, PacketCounts* counts = nullptr, BoundUse* use = nullptr);
