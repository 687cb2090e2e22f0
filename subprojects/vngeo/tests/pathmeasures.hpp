#pragma once

// Exact measures of closed contours for tests, arcs taken as arcs rather than by their
// chord points.

#include "vngeo/d2/path.hpp"
#include "vngeo/d2/segment.hpp"

#include <cmath>

namespace pathtest {

// The signed area that a closed path encloses: the polygon of the end points plus the
// circular segment of each arc on its chord.
[[nodiscard]] inline double enclosedArea(const vngeo::d2::Path &path)
{
    double area = 0;
    for (const vngeo::d2::Segment &s : path) {
        area += (s.from.x() * s.to.y() - s.to.x() * s.from.y()) / 2;
        if (isArc(s)) {
            const double sweep = sweepAngle(s);
            area += s.radius * s.radius / 2 * (sweep - std::sin(sweep));
        }
    }
    return area;
}

} // namespace pathtest
