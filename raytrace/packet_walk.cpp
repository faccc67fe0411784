// The packet walk keeps, per lane, what the single walk keeps per ray, and an
// explicit stack in place of the single walk's recursion: a lane that crosses
// a node's plane leaves a continuation there (its crossing, and the segment
// end and bestT to restore), and lanes whose first child differs leave the
// other child for later. Lanes are independent, so walking one group of lanes
// before another changes no lane's result.
#include "raytrace/packet_walk.h"

#include <bit>

#include "bsp/bsp_node.h"
#include "raytrace/ray_query.h"

namespace {

constexpr uint32_t LANES = PACKET_LANES;
// Each node on a lane's way leaves at most a continuation and a deferred
// child; the tree is far shallower than this.
constexpr uint32_t STACK_DEPTH = 512;

struct Lanes {
    float x[LANES], y[LANES], z[LANES];
};

struct PacketState {
    Lanes start, end, origin, direction;
    float bestT[LANES];
    bool atStartBound[LANES];  // bestT is still the query's own starting bound
    Triangle* hit[LANES];
};

enum class EntryKind : uint8_t { Descend, Continue };

struct StackEntry {
    const BspNode* node;  // Descend: where to start; Continue: the crossed node
    uint32_t lanes;
    EntryKind kind;
    uint8_t farSide;      // Continue: the child after the crossing
    // Continue, per lane: the crossing and what the far side restores.
    float t[LANES];
    Lanes crossing, savedEnd;
    float savedBestT[LANES];
    bool savedAtStartBound[LANES];
};

inline Vec3 laneOf(const Lanes& lanes, uint32_t k) { return {lanes.x[k], lanes.y[k], lanes.z[k]}; }

inline void setLane(Lanes& lanes, uint32_t k, Vec3 v)
{
    lanes.x[k] = v.x;
    lanes.y[k] = v.y;
    lanes.z[k] = v.z;
}

// Bit k set where lane k's point lies in front of the plane (as sideOf: a
// point on the plane, or a not-a-number, is back). All lanes are computed;
// the caller keeps the bits of those it walks.
inline uint32_t frontMask(const BspNode& node, const Lanes& p)
{
    float d[LANES];
    for (uint32_t k = 0; k < LANES; ++k)
        d[k] = node.normal.x * p.x[k] + node.normal.y * p.y[k] + node.normal.z * p.z[k];
    uint32_t mask = 0;
    for (uint32_t k = 0; k < LANES; ++k)
        mask |= uint32_t(d[k] > node.distance) << k;
    return mask;
}

inline float planeParameter(const BspNode& node, Vec3 origin, Vec3 direction)
{
    return (node.distance - dot(node.normal, origin)) / dot(node.normal, direction);
}

inline Vec3 pointAt(Vec3 origin, Vec3 direction, float t)
{
    return {origin.x + direction.x * t, origin.y + direction.y * t, origin.z + direction.z * t};
}

inline Triangle* firstContaining(const BspNode& node, Vec3 x)
{
    for (uint32_t i = 0; i < node.testCount; ++i)
        if (node.tests[i].contains(x))
            return node.tests[i].triangle;
    return nullptr;
}

struct PacketWalk {
    PacketState s;
    StackEntry stack[STACK_DEPTH];
    uint32_t depth = 0;
    uint32_t done = 0;  // lanes that found their hit

    // The lanes in `crossing` cross node's plane from side `startSide`: the
    // near side may only accept hits before the crossing.
    void leaveContinuation(const BspNode& node, uint32_t crossing, uint32_t startSide)
    {
        StackEntry& e = stack[depth++];
        e.node = &node;
        e.lanes = crossing;
        e.kind = EntryKind::Continue;
        e.farSide = uint8_t(startSide ^ 1u);
        for (uint32_t rest = crossing; rest; rest &= rest - 1) {
            const uint32_t k = uint32_t(std::countr_zero(rest));
            const Vec3 o = laneOf(s.origin, k), d = laneOf(s.direction, k);
            const float t = planeParameter(node, o, d);
            const Vec3 x = pointAt(o, d, t);
            e.t[k] = t;
            setLane(e.crossing, k, x);
            setLane(e.savedEnd, k, laneOf(s.end, k));
            e.savedBestT[k] = s.bestT[k];
            e.savedAtStartBound[k] = s.atStartBound[k];
            setLane(s.end, k, x);
            s.bestT[k] = t;
            s.atStartBound[k] = false;
        }
    }

    void leaveDescent(const BspNode& node, uint32_t lanes)
    {
        StackEntry& e = stack[depth++];
        e.node = &node;
        e.lanes = lanes;
        e.kind = EntryKind::Descend;
    }

    void accept(uint32_t k, Triangle* triangle, float t)
    {
        s.hit[k] = triangle;
        s.bestT[k] = t;
        done |= 1u << k;
    }

    // Down to a leaf with the lanes in `lanes`, leaving what the other lanes
    // and the far sides need on the stack; returns the leaf.
    const BspNode* descend(const BspNode* node, uint32_t& lanes)
    {
        while (node->children) {
            const uint32_t startFront = frontMask(*node, s.start) & lanes;
            const uint32_t endFront = frontMask(*node, s.end) & lanes;
            const uint32_t crossing = startFront ^ endFront;
            const uint32_t firstFront = startFront, firstBack = lanes & ~startFront;
            if (firstFront && firstBack) {
                // The front-first lanes wait; their crossings are set up now.
                if (crossing & firstFront)
                    leaveContinuation(*node, crossing & firstFront, 1);
                leaveDescent(node->children[1], firstFront);
            }
            if (firstBack) {
                if (crossing & firstBack)
                    leaveContinuation(*node, crossing & firstBack, 0);
                lanes = firstBack;
                node = &node->children[0];
            } else {
                if (crossing)
                    leaveContinuation(*node, crossing, 1);
                node = &node->children[1];
            }
        }
        return node;
    }

    void leaf(const BspNode& node, uint32_t lanes)
    {
        // An empty leaf's plane is all zero and never evaluated.
        if (!node.tests)
            return;
        for (uint32_t rest = lanes; rest; rest &= rest - 1) {
            const uint32_t k = uint32_t(std::countr_zero(rest));
            const Vec3 o = laneOf(s.origin, k), d = laneOf(s.direction, k);
            const float t = planeParameter(node, o, d);
            if (!(t > 0.0f && s.bestT[k] > t))
                continue;
            if (Triangle* triangle = firstContaining(node, pointAt(o, d, t))) {
                const bool atStartBound = s.atStartBound[k];
                accept(k, triangle, t);
                s.atStartBound[k] = atStartBound;
            }
        }
    }

    // The lanes of a continuation without a hit so far try the node's own
    // triangles at their crossings; those still without one go on from the
    // crossing to the far side. Returns them.
    uint32_t resume(const StackEntry& e)
    {
        uint32_t lanes = e.lanes & ~done;
        for (uint32_t rest = lanes; rest; rest &= rest - 1) {
            const uint32_t k = uint32_t(std::countr_zero(rest));
            const Vec3 x = laneOf(e.crossing, k);
            if (Triangle* triangle = firstContaining(*e.node, x)) {
                accept(k, triangle, e.t[k]);
                s.atStartBound[k] = false;
                continue;
            }
            setLane(s.start, k, x);
            setLane(s.end, k, laneOf(e.savedEnd, k));
            s.bestT[k] = e.savedBestT[k];
            s.atStartBound[k] = e.savedAtStartBound[k];
        }
        return lanes & ~done;
    }

    void run(const BspNode& root, uint32_t lanes)
    {
        const BspNode* node = &root;
        for (;;) {
            const BspNode* reached = descend(node, lanes);
            leaf(*reached, lanes);
            lanes = 0;
            while (!lanes && depth > 0) {
                const StackEntry& e = stack[--depth];
                if (e.kind == EntryKind::Descend) {
                    lanes = e.lanes & ~done;
                    node = e.node;
                } else {
                    lanes = resume(e);
                    node = &e.node->children[e.farSide];
                }
            }
            if (!lanes)
                return;
        }
    }
};

}  // namespace

void traversePacket(const BspNode& root, RayQuery* const* queries, uint32_t count, bool* boundHit)
{
    static thread_local PacketWalk walk;
    PacketState& s = walk.s;
    for (uint32_t k = 0; k < LANES; ++k) {
        // Unused lanes repeat the first query so that every lane's arithmetic is harmless.
        const RayQuery& q = *queries[k < count ? k : 0];
        setLane(s.start, k, q.segmentStart);
        setLane(s.end, k, q.segmentEnd);
        setLane(s.origin, k, q.origin);
        setLane(s.direction, k, q.direction);
        s.bestT[k] = q.bestT;
        s.atStartBound[k] = true;
        s.hit[k] = nullptr;
    }
    walk.depth = 0;
    walk.done = 0;
    walk.run(root, (1u << count) - 1u);
    for (uint32_t k = 0; k < count; ++k) {
        RayQuery& q = *queries[k];
        q.hitTriangle = s.hit[k];
        if (s.hit[k])
            q.bestT = s.bestT[k];
        if (boundHit)
            boundHit[k] = s.hit[k] && s.atStartBound[k];
    }
}
