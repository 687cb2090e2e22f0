#pragma once

// The directed graph of integer points whose edges are the split convolution segments of
// a Minkowski sum, and its decomposition into closed rings. The header exposes
// Boost.Graph; include it only where the graph is built or taken apart.

#include "intpolygon/inttypes.hpp"

#include <boost/graph/adjacency_list.hpp>

#include <vector>

namespace vngeo::d2 {

// Vertices in a vector (a vertex is its index), out- and in-edges per vertex in vectors,
// edges in a list, the point as vertex property. Parallel edges may exist.
using RingGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::bidirectionalS, IntPoint, boost::no_property,
                                        boost::no_property, boost::listS>;
using RingGraphEdge = RingGraph::edge_descriptor;
using RingGraphVertex = RingGraph::vertex_descriptor;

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

// Removes every edge that leads into a vertex without out-edges, repeatedly, until every
// edge ends at a vertex that has an out-edge.
void pruneDeadEnds(RingGraph &graph);

} // namespace vngeo::d2
