#pragma once

// The smallest circle that encloses a set of points, and the one around a contour.

#include "vngeo/vngeotypes.hpp"

#include <vector>

namespace vngeo::d2 {

class Polygon;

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

// The smallest circle around a contour of either orientation, as a polygon of one full
// counter-clockwise arc from the circle's rightmost point back to it. The contour is
// discretised outward at tolerance 0.01 first, so that no arc bulges beyond the points
// and the circle exceeds the true one by at most that much. The same contour always gives
// the same circle. The empty contour, and one whose circle has a radius below 1e-4, give
// the empty polygon.
[[nodiscard]] Polygon enclosingCircle(const Polygon &contour);

} // namespace vngeo::d2
