// The node pool the tree builder takes its nodes from. It starts as the scene's
// pool and grows by extra chunks instead of running past its end; nodes never
// move while the tree is built, and closing the pool joins everything into one array.
#pragma once

#include <cstdint>
#include <vector>

#include "bsp/bsp_node.h"

struct NodeChunk {
    BspNode* nodes;  // size zeroed nodes
    uint32_t size;
    uint32_t used;   // the cursor: nodes taken from the front of this chunk
};

struct NodePool {
    // chunks[0] is the pool the build started with, its element 0 the root; the
    // others are allocated only when the last one cannot hold another pair.
    std::vector<NodeChunk> chunks;
};

// Opens a pool over nodes (nodeCount >= 1 zeroed nodes, still owned by the caller
// until closeNodePool). Element 0 is taken as the root; pairs start at element 1.
NodePool openNodePool(BspNode* nodes, uint32_t nodeCount);

// The next pair of consecutive zeroed nodes, [0] back and [1] front.
BspNode* takeNodePair(NodePool& pool);

// Gives back every node taken so far: their tests are released, the nodes
// zeroed (the root included), extra chunks freed; the pool is as just opened.
void resetNodePool(NodePool& pool);

// Nodes taken so far, the root included.
uint32_t nodesUsed(const NodePool& pool);

// Ends the build. Without extra chunks, nodes and nodeCount stay as they are.
// Otherwise all chunks are copied into one new array (the first chunk whole,
// the others as far as used), children pointers are moved with them, the old
// arrays are released and nodes and nodeCount describe the new array.
void closeNodePool(NodePool& pool, BspNode*& nodes, uint32_t& nodeCount);

// Releases every node's tests, last node first, then the array itself.
void releaseNodes(BspNode* nodes, uint32_t nodeCount);
