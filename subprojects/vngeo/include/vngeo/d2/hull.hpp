#pragma once

// The convex hull of a point set and the least-area rectangle around a closed point
// sequence with a side along one of its edges. Exact comparisons, no tolerance: callers
// compare the results byte for byte.

#include "vngeo/vngeotypes.hpp"

#include <array>
#include <vector>

namespace vngeo::d2 {

// Corners counter-clockwise; c0->c1 along the rectangle's direction.
struct OrientedRectangle
{
    std::array<Point2d, 4> corners{};
};

// Counter-clockwise from the greatest point (by x, then y), each vertex once, no
// vertex in the middle of a hull edge; fewer than three distinct points come back
// sorted and without repeats.
[[nodiscard]] std::vector<Point2d> convexHull(std::vector<Point2d> points);
[[nodiscard]] OrientedRectangle minimumAreaRectangle(const std::vector<Point2d> &points);

} // namespace vngeo::d2
