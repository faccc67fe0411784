// The packet walk as plain loops over the lanes. Every lane makes the single
// walk's decisions with the single walk's arithmetic, written out here rather
// than taken from the headers' inline functions: this file is compiled once
// per instruction set, and the linker keeps one copy of an inline function
// for the whole program, which might be a wider set's.
//
// At a split the lanes that start on the side most crossing lanes start on
// go first, all together, then those that cross go on to the far side with
// the lanes that lie on the far side alone. A lane that crosses the other way
// must see the far side first: it walks this subtree alone, as the single
// walk would from here, and then rejoins for what its walk does above.
#include "raytrace/packet_walk_kernel.h"

#include <bit>

#if defined(__SSE2__)
#include <immintrin.h>
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "bsp/bsp_node.h"
#include "raytrace/ray_query.h"

namespace SHADESHOW_VECTOR_NAMESPACE {
namespace {

constexpr uint32_t W = PACKET_LANES;
// Every loop over the lanes is marked "unroll 1": unrolled first, as GCC
// does with so short a loop once it is inlined, it is no longer vectorised.
// A lane's bit, as an array so that a loop over lanes can select by it.
constexpr uint32_t LANE_BIT[W] = {1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u};

float magnitude(float x) { return x < 0.0f ? -x : x; }

uint32_t laneCount(uint32_t mask)
{
    uint32_t n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

// mask must not be zero.
uint32_t lowestLane(uint32_t mask) { return uint32_t(std::countr_zero(mask)); }

// A lane test's answers, all ones or zero per lane, as lane bits. Left to
// itself GCC gathers the bits with a chain of shifts and ors; x86 and
// WebAssembly have one move for it, and NEON keeps each lane's bit and adds
// them across.
struct LaneWords {
    alignas(32) int32_t word[W];
};

uint32_t laneBits(const LaneWords& lanes)
{
#if defined(__AVX__)
    return uint32_t(_mm256_movemask_ps(_mm256_load_ps(reinterpret_cast<const float*>(lanes.word))));
#elif defined(__SSE2__)
    const float* words = reinterpret_cast<const float*>(lanes.word);
    return uint32_t(_mm_movemask_ps(_mm_load_ps(words))) | uint32_t(_mm_movemask_ps(_mm_load_ps(words + 4))) << 4;
#elif defined(__ARM_NEON) && defined(__aarch64__)
    const uint32_t* words = reinterpret_cast<const uint32_t*>(lanes.word);
    const uint32x4_t low = vandq_u32(vld1q_u32(words), vld1q_u32(LANE_BIT));
    const uint32x4_t high = vandq_u32(vld1q_u32(words + 4), vld1q_u32(LANE_BIT + 4));
    return vaddvq_u32(vorrq_u32(low, high));
#elif defined(__wasm_simd128__)
    return uint32_t(wasm_i32x4_bitmask(wasm_v128_load(lanes.word))) |
           uint32_t(wasm_i32x4_bitmask(wasm_v128_load(lanes.word + 4))) << 4;
#else
    uint32_t bits = 0;
#pragma GCC unroll 1
    for (uint32_t l = 0; l < W; ++l)
        bits |= lanes.word[l] ? LANE_BIT[l] : 0u;
    return bits;
#endif
}

// Bits of the lanes whose point lies in front: dot(normal, point) > distance.
uint32_t frontBits(const Plane& plane, const float* x, const float* y, const float* z)
{
    const float nx = plane.normal.x, ny = plane.normal.y, nz = plane.normal.z, d = plane.distance;
    LaneWords front;
#pragma GCC unroll 1
    for (uint32_t l = 0; l < W; ++l)
        front.word[l] = nx * x[l] + ny * y[l] + nz * z[l] > d ? -1 : 0;
    return laneBits(front);
}

struct Crossing {
    alignas(32) float t[W], x[W], y[W], z[W];
};

// Every lane's plane parameter, measured from its ray, and the point there.
void planeCrossing(const Plane& plane, const PacketLanes& __restrict p, Crossing& __restrict c)
{
    const float nx = plane.normal.x, ny = plane.normal.y, nz = plane.normal.z, d = plane.distance;
#pragma GCC unroll 1
    for (uint32_t l = 0; l < W; ++l) {
        const float t = (d - (nx * p.originX[l] + ny * p.originY[l] + nz * p.originZ[l])) /
                        (nx * p.directionX[l] + ny * p.directionY[l] + nz * p.directionZ[l]);
        c.t[l] = t;
        c.x[l] = p.originX[l] + p.directionX[l] * t;
        c.y[l] = p.originY[l] + p.directionY[l] * t;
        c.z[l] = p.originZ[l] + p.directionZ[l] * t;
    }
}

// The lanes in mask whose point lies in the test's triangle. Most of a
// node's triangles lie away from all the lanes, and one band mostly shows it:
// each test is made only while some lane is left.
uint32_t containedBits(const TriangleTest& test, const Crossing& c, uint32_t mask)
{
    const Vec3 n0 = test.edge0Normal, n1 = test.edge1Normal, n2 = test.edge2Normal;
    LaneWords inBand0;
#pragma GCC unroll 1
    for (uint32_t l = 0; l < W; ++l)
        inBand0.word[l] =
            magnitude(n0.x * c.x[l] + n0.y * c.y[l] + n0.z * c.z[l] - test.edge0Centre) < test.edge0HalfWidth ? -1 : 0;
    mask &= laneBits(inBand0);
    if (!mask)
        return 0;
    LaneWords inBand1;
#pragma GCC unroll 1
    for (uint32_t l = 0; l < W; ++l)
        inBand1.word[l] =
            magnitude(n1.x * c.x[l] + n1.y * c.y[l] + n1.z * c.z[l] - test.edge1Centre) < test.edge1HalfWidth ? -1 : 0;
    mask &= laneBits(inBand1);
    if (!mask)
        return 0;
    LaneWords inside2;
#pragma GCC unroll 1
    for (uint32_t l = 0; l < W; ++l)
        inside2.word[l] = n2.x * c.x[l] + n2.y * c.y[l] + n2.z * c.z[l] < test.edge2Offset ? -1 : 0;
    return laneBits(inside2) & mask;
}

// The node's tests in order at the lanes' points: each lane in mask takes the
// first that contains its point.
void tryTests(const BspNode& node, const Crossing& c, uint32_t mask, PacketLanes& p)
{
    for (uint32_t i = 0; i < node.testCount && mask; ++i) {
        uint32_t in = containedBits(node.tests[i], c, mask);
        mask &= ~in;
        p.found |= in;
        for (; in; in &= in - 1) {
            const uint32_t l = lowestLane(in);
            p.bestT[l] = c.t[l];
            p.hit[l] = node.tests[i].triangle;
        }
    }
}

// Walked alone, the lane's bound is taken to have decided its hit and to
// have turned away leaves from the bound on.
void walkAlone(const BspNode& node, uint32_t l, PacketLanes& p)
{
    p.boundHit |= LANE_BIT[l];
    p.rejectedAt[l] = p.rejectedAt[l] < p.bound[l] ? p.rejectedAt[l] : p.bound[l];
    RayQuery query = {{p.startX[l], p.startY[l], p.startZ[l]},
                      {p.endX[l], p.endY[l], p.endZ[l]},
                      {p.originX[l], p.originY[l], p.originZ[l]},
                      {p.directionX[l], p.directionY[l], p.directionZ[l]},
                      p.bestT[l],
                      nullptr};
    node.traverse(query);
    if (query.hitTriangle) {
        p.found |= LANE_BIT[l];
        p.bestT[l] = query.bestT;
        p.hit[l] = query.hitTriangle;
    }
}

// Until the far side: the crossing lanes' segments end at the crossing and
// only accept hits before it.
struct Saved {
    alignas(32) float endX[W], endY[W], endZ[W], bestT[W];
};

void enterNearSide(const Crossing& __restrict c, uint32_t crossing, PacketLanes& __restrict p, Saved& __restrict s)
{
#pragma GCC unroll 1
    for (uint32_t l = 0; l < W; ++l) {
        const bool on = (crossing & LANE_BIT[l]) != 0;
        s.endX[l] = p.endX[l], s.endY[l] = p.endY[l], s.endZ[l] = p.endZ[l], s.bestT[l] = p.bestT[l];
        p.endX[l] = on ? c.x[l] : p.endX[l];
        p.endY[l] = on ? c.y[l] : p.endY[l];
        p.endZ[l] = on ? c.z[l] : p.endZ[l];
        p.bestT[l] = on ? c.t[l] : p.bestT[l];
    }
}

void enterFarSide(const Crossing& __restrict c, const Saved& __restrict s, uint32_t crossing,
                  PacketLanes& __restrict p)
{
#pragma GCC unroll 1
    for (uint32_t l = 0; l < W; ++l) {
        const bool on = (crossing & LANE_BIT[l]) != 0;
        p.startX[l] = on ? c.x[l] : p.startX[l];
        p.startY[l] = on ? c.y[l] : p.startY[l];
        p.startZ[l] = on ? c.z[l] : p.startZ[l];
        p.endX[l] = on ? s.endX[l] : p.endX[l];
        p.endY[l] = on ? s.endY[l] : p.endY[l];
        p.endZ[l] = on ? s.endZ[l] : p.endZ[l];
        p.bestT[l] = on ? s.bestT[l] : p.bestT[l];
    }
}

void testLeaf(const BspNode& node, uint32_t mask, PacketLanes& p)
{
    // An empty leaf's plane is all zero and never evaluated.
    if (!node.tests)
        return;
    Crossing c;
    planeCrossing(node, p, c);
    LaneWords inRangeWords;
#pragma GCC unroll 1
    for (uint32_t l = 0; l < W; ++l)
        inRangeWords.word[l] = -int32_t(c.t[l] > 0.0f) & -int32_t(p.bestT[l] > c.t[l]);
    const uint32_t inRange = laneBits(inRangeWords);
    uint32_t atBound = 0;
    if (p.tracksBounds) {
#pragma GCC unroll 1
        for (uint32_t l = 0; l < W; ++l) {
            const bool lanesBound = p.bestT[l] == p.bound[l];
            const bool turnedAway = lanesBound && (mask & LANE_BIT[l]) != 0 && c.t[l] > 0.0f && !(p.bestT[l] > c.t[l]);
            p.rejectedAt[l] = turnedAway && c.t[l] < p.rejectedAt[l] ? c.t[l] : p.rejectedAt[l];
            atBound |= lanesBound ? LANE_BIT[l] : 0u;
        }
    }
    if (inRange & mask) {
        const uint32_t before = p.found;
        tryTests(node, c, inRange & mask, p);
        p.boundHit |= p.found & ~before & atBound;
    }
}

template <bool COUNT>
void walkFrom(const BspNode* node, uint32_t mask, uint32_t depth, PacketLanes& p, PacketCounts* counts)
{
    while (node->children) {
        if (COUNT)
            ++counts->nodeVisits, counts->laneVisits += laneCount(mask);
        const uint32_t startFront = frontBits(*node, p.startX, p.startY, p.startZ) & mask;
        const uint32_t endFront = frontBits(*node, p.endX, p.endY, p.endZ) & mask;
        const uint32_t startBack = mask & ~startFront;
        const uint32_t backToFront = startBack & endFront, frontToBack = startFront & ~endFront;
        const unsigned near = laneCount(frontToBack) > laneCount(backToFront);
        const uint32_t nearStart = near ? startFront : startBack;
        const uint32_t nearCross = near ? frontToBack : backToFront;
        const uint32_t farCross = near ? backToFront : frontToBack;
        const uint32_t farOnly = mask & ~nearStart & ~farCross;
        if (COUNT && farCross)
            counts->aloneLanes += laneCount(farCross), counts->aloneDepth += uint64_t(depth) * laneCount(farCross);
        for (uint32_t alone = farCross; alone; alone &= alone - 1)
            walkAlone(*node, lowestLane(alone), p);
        const BspNode* nearChild = &node->children[near];
        const BspNode* farChild = &node->children[near ^ 1u];
        ++depth;
        if (!nearCross) {
            if (COUNT && nearStart && farOnly)
                ++counts->splitVisits;
            if (nearStart && farOnly)
                walkFrom<COUNT>(nearChild, nearStart, depth, p, counts);
            else if (nearStart) {
                node = nearChild;
                continue;
            }
            if (!farOnly)
                return;
            node = farChild, mask = farOnly;
            continue;
        }
        if (COUNT)
            ++counts->crossVisits;
        Crossing c;
        Saved s;
        planeCrossing(*node, p, c);
        enterNearSide(c, nearCross, p, s);
        walkFrom<COUNT>(nearChild, nearStart, depth, p, counts);
        uint32_t going = nearCross & ~p.found;
        // The crossing lies on the segment, so its parameter needs no range test.
        if (going)
            tryTests(*node, c, going, p);
        going &= ~p.found;
        enterFarSide(c, s, going, p);
        mask = going | farOnly;
        if (!mask)
            return;
        node = farChild;
    }
    testLeaf(*node, mask, p);
}

}  // namespace

void walkPacket(const BspNode& root, PacketLanes& lanes, uint32_t mask, PacketCounts* counts)
{
    lanes.found &= ~mask;
    if (!mask)
        return;
    if (counts) {
        ++counts->walks, counts->lanes += laneCount(mask);
        walkFrom<true>(&root, mask, 0, lanes, counts);
    } else
        walkFrom<false>(&root, mask, 0, lanes, nullptr);
}

}  // namespace SHADESHOW_VECTOR_NAMESPACE
