// Shape figures of a built tree, for the benchmark report and the tests.
#pragma once

#include <cstdint>

#include "bsp/bsp_node.h"

struct TreeStats {
    uint32_t nodes;      // reachable from the root, the root included
    uint32_t leaves;     // nodes without children, empty ones included
    uint32_t depth;      // nodes on the longest root-to-leaf path
    uint32_t tests;      // triangle tests over all nodes
};

TreeStats measureTree(const BspNode& root);
