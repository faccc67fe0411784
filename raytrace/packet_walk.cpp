// Loads queries into the kernel's lanes and picks the kernel for this machine.
#include "raytrace/packet_walk.h"

#include <cmath>

#include "raytrace/ray_query.h"

namespace {

using Walk = void(const BspNode&, PacketLanes&, uint32_t, PacketCounts*);
// Indexed by the value of VectorIsa, so the kernels must stand in that enumeration's order.
constexpr Walk* WALKS[VECTOR_ISA_COUNT] = SHADESHOW_VECTOR_KERNELS(walkPacket);

void loadLane(PacketLanes& lanes, uint32_t l, const RayQuery& query)
{
    lanes.startX[l] = query.segmentStart.x, lanes.startY[l] = query.segmentStart.y;
    lanes.startZ[l] = query.segmentStart.z;
    lanes.endX[l] = query.segmentEnd.x, lanes.endY[l] = query.segmentEnd.y, lanes.endZ[l] = query.segmentEnd.z;
    lanes.originX[l] = query.origin.x, lanes.originY[l] = query.origin.y, lanes.originZ[l] = query.origin.z;
    lanes.directionX[l] = query.direction.x, lanes.directionY[l] = query.direction.y;
    lanes.directionZ[l] = query.direction.z;
    lanes.bestT[l] = query.bestT;
    // Keeps the starting bound while bestT changes during the walk: the kernel compares the two to
    // tell whether a leaf hit was turned away by the query's own bound or by a nearer crossing.
    lanes.bound[l] = query.bestT;
    // The kernel only ever lowers this, so infinity remains when no leaf hit was turned away at
    // the bound.
    lanes.rejectedAt[l] = INFINITY;
    lanes.hit[l] = nullptr;
}

}  // namespace

void traversePacketWith(VectorIsa isa, const BspNode& root, RayQuery* const (&queries)[PACKET_LANES],
                        uint32_t mask, PacketCounts* counts, BoundUse* use)
{
    if (!mask)
        return;
    PacketLanes lanes;
    // Lanes outside the mask get a walked lane's ray: their sums are made but
    // never used, and stay ordinary numbers.
    uint32_t first = 0;
    // Ends because mask is not zero. For mask 0b1100 first becomes 2, and lanes 0, 1 and 4 to 7
    // are loaded from query 2, so entries outside the mask are never dereferenced.
    while (!(mask >> first & 1u))
        ++first;
    for (uint32_t l = 0; l < PACKET_LANES; ++l)
        loadLane(lanes, l, *queries[mask >> l & 1u ? l : first]);
    lanes.found = 0;
    lanes.boundHit = 0;
    lanes.tracksBounds = use != nullptr;
    WALKS[int(isa)](root, lanes, mask, counts);
    for (uint32_t l = 0; l < PACKET_LANES; ++l) {
        if (!(mask >> l & 1u))
            continue;
        // A lane that found nothing gets a null hitTriangle, while its query's bestT stays as the
        // caller set it.
        const bool found = lanes.found >> l & 1u;
        queries[l]->hitTriangle = found ? lanes.hit[l] : nullptr;
        if (found)
            queries[l]->bestT = lanes.bestT[l];
        if (use)
            use->rejectedAt[l] = lanes.rejectedAt[l];
    }
    if (use)
        use->boundHit = lanes.boundHit & mask;
}

void traversePacket(const BspNode& root, RayQuery* const (&queries)[PACKET_LANES], uint32_t mask,
                    PacketCounts* counts, BoundUse* use)
{
    traversePacketWith(widestVectorIsa(), root, queries, mask, counts, use);
}
