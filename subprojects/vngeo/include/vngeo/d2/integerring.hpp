#pragma once

// Queries on integer rings that the exact geometry builds on: edges, exact point-on-
// segment tests and simplicity.

#include "vngeo/d2/integertypes.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace vngeo::d2 {

// (p[i], p[(i + 1) mod n]); i must be below the point count.
[[nodiscard]] IntegerSegment ringEdge(const IntegerRing &ring, std::uint32_t i);

// The point p lies on the closed segment (s, e), exactly.
[[nodiscard]] bool isPointOnSegment(const IntPoint &p, const IntPoint &s, const IntPoint &e);

// The closed segments share a point: an end point of one lies on the other, or they
// cross or touch otherwise. A segment of zero length meets another only at its point.
[[nodiscard]] bool segmentsTouch(const IntegerSegment &a, const IntegerSegment &b);

// The first pair (i < j) of edges that are no neighbours along the ring and share a
// point, in the order of the sweep of isSimpleRing; none for a simple ring.
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> firstMeetingEdges(const IntegerRing &ring);

// No two edges that are not neighbours along the ring share a point (crossing, touching
// or overlapping). Rings of at most three points are simple.
[[nodiscard]] bool isSimpleRing(const IntegerRing &ring);

// The shoelace sum (twice the signed area), positive for counter-clockwise rings; 0 for
// fewer than three points.
[[nodiscard]] std::int64_t doubledSignedArea(const IntegerRing &ring);

} // namespace vngeo::d2
