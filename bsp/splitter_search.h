// The splitter search of one node: the cheapest candidate, the earliest of equal costs.
#pragma once

#include <cstdint>

#include "bsp/polygon.h"

// Every candidate's splitterCost in list order; polygon 0 when none costs less
// than NO_SPLITTER_COST. For a non-empty list.
uint32_t chooseSplitterPlain(const PolygonList& list);

// The same choice, bit for bit: the same side tests and cost arithmetic on
// vertex arrays laid out for vector code, with each polygon's doubleArea taken
// from areas (list.count entries); large lists are shared between threads.
uint32_t chooseSplitterFast(const PolygonList& list, const float* areas, uint32_t threads);

// Every candidate's cost as the fast search computes it, into costs (list.count entries).
void splitterCostsFast(const PolygonList& list, const float* areas, float* costs);
