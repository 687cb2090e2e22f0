#pragma once

// Integer contours: integer rings whose every edge remembers the contour segment it
// comes from, and their repair after the points were moved to the grid. Exact: points are
// equal only when both coordinates are.

#include "vngeo/d2/edgeorigin.hpp"
#include "vngeo/d2/integertypes.hpp"
#include "vnstd/vnindexedvector.hpp"
#include "vnstd/vnstrongtype.hpp"

#include <vector>

namespace vngeo::d2 {

struct ContourEdgeTag;
// The number of an edge of a contour: edge i runs from point i to point (i + 1) mod n.
using ContourEdgeIndex = ::detail::VNStrongTypeBaseMinimal<std::size_t, ContourEdgeTag>;

// Origin i belongs to the edge from point i to point (i + 1) mod n, the last one to the
// closing edge. As many origins as points.
struct IntegerContour
{
    IntegerRing points;
    vnstd::IndexedVector<ContourEdgeIndex, EdgeOrigin> origins;

    friend bool operator==(const IntegerContour &, const IntegerContour &) = default;
};

// For a counter-clockwise contour: the contour without repeated points and spike tips
// when that is simple (empty when it collapses), else its cycle of largest positive area
// with the origins of its edges; the argument unchanged when no cycle of more than two
// points encloses positive area.
[[nodiscard]] IntegerContour repairIntegerContour(const IntegerContour &contour);

// The contour's edges split at all their crossings and taken apart into closed cycles
// that meet without crossing, in the order they are found; every piece keeps the origin
// of the edge it was cut from.
[[nodiscard]] std::vector<IntegerContour> integerContourCycles(const IntegerContour &contour);

} // namespace vngeo::d2
