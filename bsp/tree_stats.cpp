// Walks a tree with an explicit stack: a badly balanced tree may be deep.
#include "bsp/tree_stats.h"

#include <algorithm>
#include <utility>
#include <vector>

TreeStats measureTree(const BspNode& root)
{
    TreeStats stats{0, 0, 0, 0};
    std::vector<std::pair<const BspNode*, uint32_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        ++stats.nodes;
        stats.tests += node->testCount;
        stats.depth = std::max(stats.depth, level);
        if (!node->children) {
            ++stats.leaves;
            continue;
        }
        pending.push_back({&node->children[1], level + 1});
        pending.push_back({&node->children[0], level + 1});
    }
    return stats;
}
