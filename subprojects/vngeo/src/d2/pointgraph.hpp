#pragma once

// The directed graph of points that ring building and repair take apart into closed
// loops, and the pruning of its dead ends. The header exposes Boost.Graph; include it
// only where such a graph is built or taken apart.

#include "d2/integertypes.hpp"

#include <boost/graph/adjacency_list.hpp>

#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace vngeo::d2 {

// Vertices in a vector (a vertex is its index), out- and in-edges per vertex in vectors,
// edges in a list, the point as vertex property and an optional edge property (such as
// where an edge comes from). Parallel edges may exist.
template <typename Point, typename EdgeProperty = boost::no_property>
using PointGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::bidirectionalS, Point, EdgeProperty,
                                         boost::no_property, boost::listS>;

using RingGraph = PointGraph<IntPoint>;
using RingGraphEdge = RingGraph::edge_descriptor;
using RingGraphVertex = RingGraph::vertex_descriptor;

// Where a walk through the graph starts: the vertex of fewest edges among those with both
// in-edges and out-edges, the lowest number on ties; none when no vertex has both.
template <typename Graph>
[[nodiscard]] std::optional<typename boost::graph_traits<Graph>::vertex_descriptor> walkStartVertex(const Graph &graph)
{
    using Vertex = typename boost::graph_traits<Graph>::vertex_descriptor;
    std::optional<Vertex> best;
    std::size_t bestDegree = std::numeric_limits<std::size_t>::max();
    const std::size_t count = boost::num_vertices(graph);
    for (Vertex v = 0; v < count; ++v) {
        const std::size_t out = boost::out_degree(v, graph);
        const std::size_t in = boost::in_degree(v, graph);
        if (out > 0 && in > 0 && out + in < bestDegree) {
            best = v;
            bestDegree = out + in;
        }
    }
    return best;
}

// Removes every edge that leads into a vertex without out-edges, repeatedly, until every
// edge ends at a vertex that has an out-edge. Vertices stay.
template <typename Graph>
void pruneDeadEnds(Graph &graph)
{
    using Vertex = typename boost::graph_traits<Graph>::vertex_descriptor;
    const auto isDeadEnd = [&graph](Vertex v) { return boost::out_degree(v, graph) == 0 && boost::in_degree(v, graph) > 0; };
    // Removing the in-edges of a dead end can only make their sources dead ends, so a
    // work list reaches the same graph as searching from the first vertex again.
    std::vector<Vertex> pending;
    const std::size_t count = boost::num_vertices(graph);
    for (Vertex v = 0; v < count; ++v) {
        if (isDeadEnd(v)) {
            pending.push_back(v);
        }
    }
    std::vector<Vertex> sources;
    while (!pending.empty()) {
        const Vertex v = pending.back();
        pending.pop_back();
        if (!isDeadEnd(v)) {
            continue;
        }
        sources.clear();
        for (auto [it, end] = boost::in_edges(v, graph); it != end; ++it) {
            sources.push_back(boost::source(*it, graph));
        }
        boost::clear_vertex(v, graph);
        for (Vertex s : sources) {
            if (isDeadEnd(s)) {
                pending.push_back(s);
            }
        }
    }
}

} // namespace vngeo::d2
