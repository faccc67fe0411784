// Trees built outside a Scene, and node-by-node comparison of two trees.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bsp/bsp_builder.h"
#include "bsp/node_pool.h"

// A tree over given triangles in a pool of its own, released at the end.
struct OwnedTree {
    BspNode* nodes = nullptr;
    uint32_t nodeCount = 0;
    std::string output;  // what the build printed

    OwnedTree(Triangle* triangles, uint32_t triangleCount, uint32_t poolSize, BuildOptions options)
    {
        nodes = new BspNode[poolSize]();
        nodeCount = poolSize;
        std::FILE* sink = std::tmpfile();
        options.progress = sink;
        NodePool pool = openNodePool(nodes, nodeCount);
        buildTree(triangles, triangleCount, pool, options);
        closeNodePool(pool, nodes, nodeCount);
        std::rewind(sink);
        for (int c = std::fgetc(sink); c != EOF; c = std::fgetc(sink))
            output += char(c);
        std::fclose(sink);
    }
    ~OwnedTree() { releaseNodes(nodes, nodeCount); }
    OwnedTree(const OwnedTree&) = delete;
    OwnedTree& operator=(const OwnedTree&) = delete;
};

inline bool sameBits(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

// Bit-for-bit the same tests (fields and triangle pointers, in order), planes
// and children structure; with samePositions, also where each node lies in its pool.
inline void expectSameTree(const BspNode* poolA, const BspNode* poolB, bool samePositions = true)
{
    std::vector<std::pair<const BspNode*, const BspNode*>> pending{{poolA, poolB}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        const long position = long(a - poolA);
        if (samePositions) {
            ASSERT_EQ(position, long(b - poolB));
        }
        ASSERT_TRUE(sameBits(&a->normal, &b->normal, sizeof(Vec3))) << "plane normal of node " << position;
        ASSERT_TRUE(sameBits(&a->distance, &b->distance, sizeof(float))) << "plane distance of node " << position;
        ASSERT_EQ(a->testCount, b->testCount) << "node " << position;
        ASSERT_EQ(a->tests == nullptr, b->tests == nullptr) << "node " << position;
        for (uint32_t i = 0; i < a->testCount; ++i)
            ASSERT_TRUE(sameBits(&a->tests[i], &b->tests[i], sizeof(TriangleTest))) << "test " << i << " of node " << position;
        ASSERT_EQ(a->children == nullptr, b->children == nullptr) << "node " << position;
        if (a->children) {
            pending.push_back({&a->children[0], &b->children[0]});
            pending.push_back({&a->children[1], &b->children[1]});
        }
    }
}
