#pragma once

// Closed loops from loose segments that may cross, overlap, touch and end near each
// other: the segments are cut at their crossings, ends within 0.001 of each other are
// snapped together, and the directed graph of the pieces is walked into loops. Pieces
// keep their direction, so only directed cycles become polygons; at a junction the walk
// takes the rightmost turn. The polygons come in the order their loops are found, each
// running the way its pieces run.

#include "vngeo/d2/polygon.hpp"

#include <optional>
#include <vector>

namespace vngeo::d2 {

[[nodiscard]] std::vector<Polygon> extractLoops(const std::vector<Segment> &segments);

// The segments cut at every point where one meets another's interior, in input order,
// each cut into pieces in its own direction.
[[nodiscard]] std::vector<Segment> splitAtIntersections(const std::vector<Segment> &segments);

// The point 0.001 along the segment from the point on it, or from its start.
[[nodiscard]] Point2d pointAlongSegment(const Segment &segment, const std::optional<Point2d> &from);

} // namespace vngeo::d2
