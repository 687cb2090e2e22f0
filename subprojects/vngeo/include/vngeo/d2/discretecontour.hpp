#pragma once

// Discretised contours: closed polylines whose every edge remembers the contour segment
// it stands for, and the tolerant test whether such a polyline crosses itself.

#include "vngeo/d2/edgeorigin.hpp"
#include "vngeo/vngeotypes.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace vngeo::d2 {

// One straight edge: (start, end).
using DiscreteSegment = std::pair<Point2d, Point2d>;

// A closed polyline, stored open. Origin i belongs to the edge from point i to point
// i + 1, the last one to the closing edge. No points and no origins is the empty result.
struct DiscreteContour
{
    std::vector<Point2d> points;
    std::vector<EdgeOrigin> origins;

    // No two edges that are not neighbours along the polyline touch or cross.
    [[nodiscard]] bool isSimple() const;

    friend bool operator==(const DiscreteContour &, const DiscreteContour &) = default;
};

// (point i, point (i + 1) mod n); i must be below the point count.
[[nodiscard]] DiscreteSegment ringEdge(const DiscreteContour &contour, std::uint32_t i);

// The point q lies on the segment (p0, p1) within a small tolerance: the cross product
// with the segment below 1e-4 and the foot of the point within 1e-4 of it.
[[nodiscard]] bool isPointNearSegment(const Point2d &q, const Point2d &p0, const Point2d &p1);

// The segments touch or cross: an end point of one lies on the other (with the tolerance
// of isPointNearSegment), or they meet exactly.
[[nodiscard]] bool segmentsTouch(const DiscreteSegment &s, const DiscreteSegment &t);

} // namespace vngeo::d2
