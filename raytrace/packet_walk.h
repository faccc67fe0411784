// Rays walked down the tree in packets of up to PACKET_LANES, each finding
// what its own walk would find, bit for bit.
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"
#include "raytrace/packet_walk_kernel.h"

struct BspNode;
struct RayQuery;

// Walks each query of the packet whose bit is set in mask as root.traverse
// would: afterwards hitTriangle and bestT are what that walk leaves. The
// segment ends are left as they were. A null entry outside the mask is
// allowed. counts, when given, sums how the lanes kept together.
void traversePacket(const BspNode& root, RayQuery* const (&queries)[PACKET_LANES], uint32_t mask,
                    PacketCounts* counts = nullptr);

// The same with the kernel compiled for isa, which must be usable here.
void traversePacketWith(VectorIsa isa, const BspNode& root, RayQuery* const (&queries)[PACKET_LANES],
                        uint32_t mask, PacketCounts* counts = nullptr);
