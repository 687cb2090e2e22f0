#pragma once

// The directed graph of integer points whose edges are the split convolution segments of
// a Minkowski sum, and its decomposition into closed rings. The header exposes
// Boost.Graph; include it only where the graph is built or taken apart.

#include "vngeo/d2/pointgraph.hpp"
#include "nesting/intpolygon/inttypes.hpp"

#include <vector>

namespace vngeo::d2 {

// Takes the graph apart into rings, appended to `rings`: walks always taking the
// right-most turn, cuts a ring off where the walk closes and prunes dead ends, until no
// vertex has both out-edges and in-edges. Only edges are removed.
void ringsFromEdgeGraph(RingGraph &graph, std::vector<IntegerRing> &rings);

// One walk: true when it stopped at a vertex without out-edges, false when no vertex with
// both out-edges and in-edges is left. Rings cut off on the way are appended.
bool extractCycles(RingGraph &graph, std::vector<IntegerRing> &rings);

// The out-edge of v to follow after the top edge of the walk (or after v's first in-edge
// when the walk is empty): the smallest turn measured counter-clockwise from the incoming
// direction, in (-180, 180] degrees; the earlier edge on equal directions. v must have an
// out-edge, and an in-edge when the walk is empty.
[[nodiscard]] RingGraphEdge nextRingEdge(const RingGraph &graph, const std::vector<RingGraphEdge> &walk,
                                         RingGraphVertex v);

} // namespace vngeo::d2
