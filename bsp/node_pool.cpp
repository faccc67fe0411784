// Node pool growth by chunks and the final join into one array.
#include "bsp/node_pool.h"

#include <algorithm>

namespace {

// Later chunks at least double the pool, so a runaway tree needs few of them.
constexpr uint32_t MIN_CHUNK_NODES = 64;

uint32_t capacityOf(const NodePool& pool)
{
    uint32_t total = 0;
    for (const NodeChunk& chunk : pool.chunks)
        total += chunk.size;
    return total;
}

// Where a pointer into one of the chunks lands in the joined array.
BspNode* relocate(const NodePool& pool, const uint32_t* offsets, BspNode* joined, const BspNode* p)
{
    for (size_t c = 0; c < pool.chunks.size(); ++c) {
        const NodeChunk& chunk = pool.chunks[c];
        if (p >= chunk.nodes && p < chunk.nodes + chunk.size)
            return joined + offsets[c] + (p - chunk.nodes);
    }
    return nullptr;  // not reached: children always point into the pool
}

}  // namespace

NodePool openNodePool(BspNode* nodes, uint32_t nodeCount)
{
    NodePool pool;
    pool.chunks.push_back({nodes, nodeCount, 1});
    return pool;
}

BspNode* takeNodePair(NodePool& pool)
{
    NodeChunk* chunk = &pool.chunks.back();
    if (chunk->size - chunk->used < 2) {
        const uint32_t size = std::max(MIN_CHUNK_NODES, capacityOf(pool) & ~1u);
        pool.chunks.push_back({new BspNode[size](), size, 0});
        chunk = &pool.chunks.back();
    }
    BspNode* pair = chunk->nodes + chunk->used;
    chunk->used += 2;
    return pair;
}

void resetNodePool(NodePool& pool)
{
    for (size_t c = 0; c < pool.chunks.size(); ++c) {
        NodeChunk& chunk = pool.chunks[c];
        for (uint32_t i = 0; i < chunk.used; ++i) {
            delete[] chunk.nodes[i].tests;
            chunk.nodes[i] = BspNode{};
        }
        if (c > 0)
            delete[] chunk.nodes;
    }
    pool.chunks.resize(1);
    pool.chunks[0].used = 1;
}

uint32_t nodesUsed(const NodePool& pool)
{
    uint32_t used = 0;
    for (const NodeChunk& chunk : pool.chunks)
        used += chunk.used;
    return used;
}

void closeNodePool(NodePool& pool, BspNode*& nodes, uint32_t& nodeCount)
{
    if (pool.chunks.size() <= 1)
        return;
    std::vector<uint32_t> offsets(pool.chunks.size());
    uint32_t total = pool.chunks[0].size;
    for (size_t c = 1; c < pool.chunks.size(); ++c) {
        offsets[c] = total;
        total += pool.chunks[c].used;
    }
    BspNode* joined = new BspNode[total]();
    for (size_t c = 0; c < pool.chunks.size(); ++c) {
        const NodeChunk& chunk = pool.chunks[c];
        const uint32_t count = c == 0 ? chunk.size : chunk.used;
        std::copy(chunk.nodes, chunk.nodes + count, joined + offsets[c]);
    }
    for (uint32_t i = 0; i < total; ++i) {
        if (joined[i].children)
            joined[i].children = relocate(pool, offsets.data(), joined, joined[i].children);
    }
    // The tests arrays now belong to the joined copies.
    for (const NodeChunk& chunk : pool.chunks)
        delete[] chunk.nodes;
    pool.chunks.clear();
    nodes = joined;
    nodeCount = total;
}

void releaseNodes(BspNode* nodes, uint32_t nodeCount)
{
    for (uint32_t i = nodeCount; i-- > 0;)
        delete[] nodes[i].tests;
    delete[] nodes;
}
