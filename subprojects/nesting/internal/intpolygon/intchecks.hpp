#pragma once

// Invariant checks of the integer polygons that the exact operations hand on, run where
// ZORV_CHECK runs them (see vnchecks.hpp). Each throws VNexception saying what failed.

#include "nesting/intpolygon/inttypes.hpp"

#include "vnstd/vnchecks.hpp"

#include <string_view>
#include <vector>

namespace vngeo::d2 {

// Every polygon's rings have at least three points, its outer ring runs counter-clockwise
// and its holes clockwise (each enclosing area), and no two edges of the polygons cross
// (rings may meet at points and along edges, as Boost.Polygon's pieces touch).
void checkIntegerPolygons(const std::vector<IntegerPolygon> &polygons, std::string_view where);

} // namespace vngeo::d2
