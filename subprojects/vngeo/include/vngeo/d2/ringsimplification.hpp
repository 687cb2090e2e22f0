#pragma once

// Simple rings from integer rings that cross or touch themselves: the ring is split at
// all its crossings into a directed graph, the graph is taken apart into cycles that meet
// at the former crossings without crossing each other, and the cycle of largest area in
// the ring's own orientation is kept. Exact throughout: no tolerance.

#include "vngeo/d2/integertypes.hpp"
#include "vngeo/d2/pointgraph.hpp"

namespace vngeo::d2 {

// No two vertices hold the same point and no edge joins a point to itself; vertices are
// numbered in creation order.
using CrossingGraph = RingGraph;

// The ring unchanged when it is simple. Otherwise the largest cycle in the ring's own
// direction (a ring of doubled area 0 counts as clockwise); the empty ring when the ring
// collapses while repeated points and spikes are removed; the ring unchanged when no
// cycle of more than two points encloses area in its direction.
[[nodiscard]] IntegerRing toSimpleRing(const IntegerRing &ring);

// toSimpleRing of a counter-clockwise ring.
[[nodiscard]] IntegerRing simplifyPositiveRing(const IntegerRing &ring);

// The ring's edges split against each other until no two of them meet other than at a
// shared end point, as a graph over their end points.
[[nodiscard]] CrossingGraph crossingGraph(const IntegerRing &ring);

// The grid point where two touching segments meet: a shared end point first, else the
// point where the polygon library's split of the two segments joins their pieces.
// Segments whose end points lie 2^31 or more apart in x or y, which that library cannot
// take, meet at an end point of one that lies on the other, else where their lines cross,
// rounded down.
[[nodiscard]] IntPoint crossingPoint(const IntegerSegment &a, const IntegerSegment &b);

} // namespace vngeo::d2
