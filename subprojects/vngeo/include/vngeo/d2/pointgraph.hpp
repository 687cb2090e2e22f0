#pragma once

// The directed graph of points that ring building and repair take apart into closed
// loops, and the pruning of its dead ends. The header exposes Boost.Graph; include it
// only where such a graph is built or taken apart.

#include "vngeo/d2/integertypes.hpp"

#include <boost/graph/adjacency_list.hpp>

#include <cstddef>
#include <cstdint>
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
// in-edges and out-edges, the lowest number on ties; none when no vertex has both. From
// `firstLive` on: the vertices before it have lost their in-edges or their out-edges for
// good (edges are only ever removed), and the cursor moves past those it finds. Two edges
// are the fewest there can be, so the first such vertex ends the search.
template <typename Graph>
[[nodiscard]] std::optional<typename boost::graph_traits<Graph>::vertex_descriptor>
walkStartVertex(const Graph &graph, std::size_t &firstLive)
{
    using Vertex = typename boost::graph_traits<Graph>::vertex_descriptor;
    std::optional<Vertex> best;
    std::size_t bestDegree = std::numeric_limits<std::size_t>::max();
    const std::size_t count = boost::num_vertices(graph);
    const auto live = [&](Vertex v) { return boost::out_degree(v, graph) > 0 && boost::in_degree(v, graph) > 0; };
    while (firstLive < count && !live(Vertex(firstLive))) {
        ++firstLive;
    }
    for (Vertex v = firstLive; v < count; ++v) {
        const std::size_t out = boost::out_degree(v, graph);
        const std::size_t in = boost::in_degree(v, graph);
        if (out > 0 && in > 0 && out + in < bestDegree) {
            best = v;
            bestDegree = out + in;
            if (bestDegree == 2) {
                break;
            }
        }
    }
    return best;
}

template <typename Graph>
[[nodiscard]] std::optional<typename boost::graph_traits<Graph>::vertex_descriptor> walkStartVertex(const Graph &graph)
{
    std::size_t firstLive = 0;
    return walkStartVertex(graph, firstLive);
}

template <typename Graph>
void pruneDeadEndsFrom(Graph &graph, std::vector<typename boost::graph_traits<Graph>::vertex_descriptor> &pending);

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
    pruneDeadEndsFrom(graph, pending);
}

// The same pruning from the listed vertices only: where the dead ends are known to lie
// among them (and among the sources of the edges the pruning removes), it reaches the
// same graph as the search of every vertex. Empties the list.
template <typename Graph>
void pruneDeadEndsFrom(Graph &graph, std::vector<typename boost::graph_traits<Graph>::vertex_descriptor> &pending)
{
    using Vertex = typename boost::graph_traits<Graph>::vertex_descriptor;
    const auto isDeadEnd = [&graph](Vertex v) { return boost::out_degree(v, graph) == 0 && boost::in_degree(v, graph) > 0; };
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

// One step of a walk through a point graph.
template <typename Graph>
struct WalkStep
{
    typename boost::graph_traits<Graph>::vertex_descriptor from;
    typename boost::graph_traits<Graph>::vertex_descriptor to;
    typename boost::graph_traits<Graph>::edge_descriptor edge;
};

// The out-edge of v to take after arriving in direction f (cross and dot products of
// the point differences, compared with 0 exactly): the sharpest right turn, then straight
// on, then the gentlest left turn; back along f only when nothing else leaves v. Of
// edges in one direction the earliest. v must have an out-edge.
template <typename Graph, typename Direction>
[[nodiscard]] typename boost::graph_traits<Graph>::edge_descriptor sharpestRightTurn(
    const Graph &graph, typename boost::graph_traits<Graph>::vertex_descriptor v, const Direction &f)
{
    const auto isReversal = [&f](const Direction &d) { return cross(f, d) == 0 && dot(f, d) < 0; };
    auto [it, end] = boost::out_edges(v, graph);
    auto best = *it;
    Direction w = graph[boost::target(best, graph)] - graph[v];
    for (++it; it != end; ++it) {
        const Direction c = graph[boost::target(*it, graph)] - graph[v];
        bool replace = false;
        if (isReversal(c)) {
            replace = false;
        } else if (isReversal(w)) {
            replace = true;
        } else if (cross(c, w) == 0 && dot(c, w) > 0) {
            replace = false;
        } else if (cross(f, c) < 0 && cross(f, w) > 0) {
            replace = true;
        } else if (cross(f, c) > 0 && cross(f, w) < 0) {
            replace = false;
        } else {
            replace = cross(c, w) > 0;
        }
        if (replace) {
            best = *it;
            w = c;
        }
    }
    return best;
}

// One walk from the start vertex (walkStartVertex), always taking the sharpest right turn
// (the previous vertex of the first step is the source of the start's first in-edge).
// Where the walk comes back to a vertex on it, the cycle from there is cut off: cycle(walk,
// first) gets the walk and the position of the cycle's first step, then the cycle's edges
// leave the graph and the walk goes on from the vertex where it closed; an empty walk
// starts again at a new start vertex. Returns true when the walk stopped at a vertex
// without out-edges, false when no vertex with both in-edges and out-edges is left.
//
// The state keeps what one walk leaves to the next (see CycleWalkState).
template <typename Graph>
struct CycleWalkState
{
    using Vertex = typename boost::graph_traits<Graph>::vertex_descriptor;
    std::size_t firstLive = 0;           // see walkStartVertex
    std::vector<std::uint8_t> marked;    // the vertices on the walk; all 0 between walks
    std::vector<WalkStep<Graph>> walk;
    std::vector<Vertex> touched;         // where dead ends may have formed since the last pruning
    bool pruned = false;                 // every vertex has been searched for dead ends once
};

template <typename Graph, typename OnCycle>
bool walkCycles(Graph &graph, OnCycle &&cycle, CycleWalkState<Graph> &state)
{
    using Vertex = typename boost::graph_traits<Graph>::vertex_descriptor;
    std::optional<Vertex> start = walkStartVertex(graph, state.firstLive);
    if (!start) {
        return false;
    }
    std::vector<std::uint8_t> &marked = state.marked;
    marked.resize(boost::num_vertices(graph), 0);
    std::vector<WalkStep<Graph>> &walk = state.walk;
    walk.clear();
    Vertex v = *start;
    while (true) {
        if (marked[v] != 0) {
            std::size_t first = 0;
            while (walk[first].from != v) {
                ++first;
            }
            cycle(static_cast<const std::vector<WalkStep<Graph>> &>(walk), first);
            for (std::size_t k = first; k < walk.size(); ++k) {
                marked[walk[k].from] = 0;
                marked[walk[k].to] = 0;
                boost::remove_edge(walk[k].edge, graph);
                state.touched.push_back(walk[k].from);
            }
            walk.resize(first);
            if (walk.empty()) {
                start = walkStartVertex(graph, state.firstLive);
                if (!start) {
                    return false;
                }
                v = *start;
            }
            continue;
        }
        if (boost::out_degree(v, graph) == 0) {
            for (const WalkStep<Graph> &step : walk) {
                marked[step.from] = 0;
                marked[step.to] = 0;
            }
            state.touched.push_back(v);
            return true;
        }
        const Vertex previous =
            walk.empty() ? boost::source(*boost::in_edges(v, graph).first, graph) : walk.back().from;
        const auto e = boost::out_degree(v, graph) == 1 ? *boost::out_edges(v, graph).first
                                                        : sharpestRightTurn(graph, v, graph[v] - graph[previous]);
        marked[v] = 1;
        const Vertex target = boost::target(e, graph);
        walk.push_back({v, target, e});
        v = target;
    }
}

template <typename Graph, typename OnCycle>
bool walkCycles(Graph &graph, OnCycle &&cycle)
{
    CycleWalkState<Graph> state;
    return walkCycles(graph, cycle, state);
}

// Takes the whole graph apart into cycles: walks (walkCycles) until no vertex with both
// in-edges and out-edges is left, pruning the dead ends after every walk that ran into
// one. Only edges are removed. The first pruning searches every vertex; later ones start
// from where the walks since have removed edges or stopped.
template <typename Graph, typename OnCycle>
void takeApartIntoCycles(Graph &graph, OnCycle &&cycle)
{
    CycleWalkState<Graph> state;
    while (walkCycles(graph, cycle, state)) {
        if (!state.pruned) {
            pruneDeadEnds(graph);
            state.pruned = true;
            state.touched.clear();
        } else {
            pruneDeadEndsFrom(graph, state.touched);
        }
    }
}

} // namespace vngeo::d2
