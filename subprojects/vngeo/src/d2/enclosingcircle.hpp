#pragma once

// The smallest circle that encloses a set of points.

#include "vngeotypes.hpp"

#include <vector>

namespace vngeo::d2 {

struct Circle
{
    Point2d center;
    double radius = -1; // -1: no circle (no points given)

    friend bool operator==(const Circle &, const Circle &) = default;
};

// Welzl's algorithm over the points in a fixed pseudo-random order (the minimal standard
// generator seeded with 1), so that the same points always give the same circle and the
// expected time is linear. Runs in loops, not recursion, so that the depth does not grow
// with the number of points. A point counts as inside a circle when its squared distance
// from the centre is at most r² or within 1e-4 of it. No points: radius -1.
[[nodiscard]] Circle smallestEnclosingCircle(const std::vector<Point2d> &points);

} // namespace vngeo::d2
