// The splitter choice for lists too large for the designed search: an
// axis-aligned plane between bins of polygon centres, chosen by the surface
// areas of the boxes it leaves on either side.
#pragma once

#include <cstdint>

#include "bsp/bsp_node.h"
#include "bsp/polygon.h"

constexpr uint32_t BOX_BINS = 16;

struct BoxSplit {
    bool found;   // false when every centre falls in one bin on every axis
    Plane plane;  // normal +x, +y or +z
};

// The boundary between bins that minimises
// area(box of the polygons left of it) * count + the same on the right.
// Ties go to the earlier axis (x, y, z), then the lower boundary.
BoxSplit chooseBoxSplit(const PolygonList& list);

// A large polygon whose plane cuts no other, the earliest of the largest
// when several qualify: a room's wall or floor, which the designed tree puts
// near its root and which the walk then passes cheaply. Large means a
// doubled area of at least the list box's half surface / LARGE_POLYGON_SHARE;
// at most LARGE_POLYGON_CANDIDATES are tried. UINT32_MAX when none.
constexpr float LARGE_POLYGON_SHARE = 64.0f;
constexpr uint32_t LARGE_POLYGON_CANDIDATES = 8;
uint32_t findUncutWall(const PolygonList& list, uint32_t& tried);

// The designed splitter cost over at most sampleCount candidates spread evenly
// through the list (all of them when the list is no longer): the cheapest, the
// earliest of equal costs; polygon 0 when none has a splitting plane.
uint32_t chooseSampledSplitter(const PolygonList& list, uint32_t sampleCount);
