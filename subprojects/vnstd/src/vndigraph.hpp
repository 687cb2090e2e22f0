#pragma once

// The program's directed graph: a thin class over Boost.Graph's bidirectional adjacency
// list with vertices in a vector, out- and in-arc lists in vectors and the arcs in a list.
//
// Index conventions: a vertex is its position 0 .. n-1 in order of addition; removing a
// vertex moves every higher-numbered vertex down by one (in the arc lists and in the
// stored arcs). Arcs lead from a source to a target. The targets of a vertex are listed
// in the order their arcs were added, its sources likewise, and the graph's arcs in the
// order of addition. The edits keep at most one arc per ordered pair of vertices.

#include "vnexception.hpp"

#include <boost/graph/adjacency_list.hpp>
#include <boost/range/iterator_range.hpp>

#include <cstddef>
#include <deque>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vngraph {

using Vertex = std::size_t;

// Thrown by orderings that need a graph without directed cycles; the message is empty,
// the code that reports it supplies its own wording.
class NotAcyclic : public VNexception
{
public:
    NotAcyclic() = default;
    ~NotAcyclic() override;
};

namespace detail {
struct NoGraphProperty
{
    friend bool operator==(const NoGraphProperty &, const NoGraphProperty &) = default;
};
} // namespace detail

template <typename VertexProperty, typename ArcProperty, typename GraphProperty = detail::NoGraphProperty>
class DiGraph
{
public:
    using AdjacencyList = boost::adjacency_list<boost::vecS, boost::vecS, boost::bidirectionalS, VertexProperty,
                                                ArcProperty, GraphProperty, boost::listS>;
    using Arc = typename AdjacencyList::edge_descriptor;

    DiGraph() = default;
    explicit DiGraph(GraphProperty property)
        : list(std::move(property))
    {
    }

    [[nodiscard]] std::size_t vertexCount() const { return boost::num_vertices(list); }
    [[nodiscard]] std::size_t arcCount() const { return boost::num_edges(list); }
    [[nodiscard]] std::size_t inDegree(Vertex v) const { return boost::in_degree(v, list); }
    [[nodiscard]] std::size_t outDegree(Vertex v) const { return boost::out_degree(v, list); }

    Vertex addVertex(VertexProperty property) { return boost::add_vertex(std::move(property), list); }

    // The arc source -> target and whether it was added now: an existing arc of the pair
    // stays as it is. Both vertices must exist (std::out_of_range otherwise; the
    // adjacency list would add them).
    std::pair<Arc, bool> addArc(Vertex source, Vertex target, ArcProperty property = {})
    {
        if (source >= vertexCount() || target >= vertexCount()) {
            throw std::out_of_range("vngraph: arc to a vertex that does not exist");
        }
        if (const auto existing = findArc(source, target)) {
            return {*existing, false};
        }
        return {boost::add_edge(source, target, std::move(property), list).first, true};
    }

    // The first out-arc of source that leads to target.
    [[nodiscard]] std::optional<Arc> findArc(Vertex source, Vertex target) const
    {
        if (source >= vertexCount() || target >= vertexCount()) {
            return std::nullopt;
        }
        for (const Arc &a : outArcs(source)) {
            if (boost::target(a, list) == target) {
                return a;
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] const ArcProperty *arcData(Vertex source, Vertex target) const
    {
        const auto a = findArc(source, target);
        return a ? &list[*a] : nullptr;
    }
    [[nodiscard]] ArcProperty *arcData(Vertex source, Vertex target)
    {
        const auto a = findArc(source, target);
        return a ? &list[*a] : nullptr;
    }

    // Removes the first arc source -> target; nothing when there is none.
    void removeArc(Vertex source, Vertex target)
    {
        if (const auto a = findArc(source, target)) {
            boost::remove_edge(*a, list);
        }
    }
    void removeArc(const Arc &a) { boost::remove_edge(a, list); }
    // Removes every arc into or out of v.
    void clearVertex(Vertex v) { boost::clear_vertex(v, list); }
    // The vertex must have no arcs left.
    void removeVertex(Vertex v) { boost::remove_vertex(v, list); }
    // Removes the vertices (pairwise distinct, valid) with their arcs in one pass over the
    // graph: the others move down in their order and every arc list keeps its order.
    void removeVertices(const std::vector<Vertex> &positions)
    {
        if (positions.empty()) {
            return;
        }
        constexpr Vertex gone = static_cast<Vertex>(-1);
        std::vector<Vertex> renumbered(vertexCount(), 0);
        for (const Vertex p : positions) {
            renumbered.at(p) = gone;
        }
        AdjacencyList kept;
        kept[boost::graph_bundle] = std::move(list[boost::graph_bundle]);
        for (Vertex v = 0; v < renumbered.size(); ++v) {
            if (renumbered[v] != gone) {
                renumbered[v] = boost::add_vertex(kept);
                kept[renumbered[v]] = std::move(list[v]);
            }
        }
        // The arc list is in order of addition, so adding its survivors in that order
        // rebuilds every out- and in-arc list in its old order.
        for (const Arc &a : arcs()) {
            const Vertex u = renumbered[boost::source(a, list)];
            const Vertex v = renumbered[boost::target(a, list)];
            if (u != gone && v != gone) {
                boost::add_edge(u, v, std::move(list[a]), kept);
            }
        }
        list.swap(kept);
    }

    [[nodiscard]] static Vertex source(const Arc &a) { return a.m_source; }
    [[nodiscard]] static Vertex target(const Arc &a) { return a.m_target; }

    VertexProperty &operator[](Vertex v) { return list[v]; }
    const VertexProperty &operator[](Vertex v) const { return list[v]; }
    ArcProperty &operator[](const Arc &a) { return list[a]; }
    const ArcProperty &operator[](const Arc &a) const { return list[a]; }
    GraphProperty &graphProperty() { return list[boost::graph_bundle]; }
    const GraphProperty &graphProperty() const { return list[boost::graph_bundle]; }

    [[nodiscard]] auto vertices() const { return boost::make_iterator_range(boost::vertices(list)); }
    // In order of addition.
    [[nodiscard]] auto arcs() const { return boost::make_iterator_range(boost::edges(list)); }
    [[nodiscard]] auto outArcs(Vertex v) const { return boost::make_iterator_range(boost::out_edges(v, list)); }
    [[nodiscard]] auto inArcs(Vertex v) const { return boost::make_iterator_range(boost::in_edges(v, list)); }

    // The sources of v in in-arc order, its targets in out-arc order.
    [[nodiscard]] std::vector<Vertex> sources(Vertex v) const
    {
        std::vector<Vertex> result;
        result.reserve(inDegree(v));
        for (const Arc &a : inArcs(v)) {
            result.push_back(boost::source(a, list));
        }
        return result;
    }
    [[nodiscard]] std::vector<Vertex> targets(Vertex v) const
    {
        std::vector<Vertex> result;
        result.reserve(outDegree(v));
        for (const Arc &a : outArcs(v)) {
            result.push_back(boost::target(a, list));
        }
        return result;
    }
    // {source vertex, arc} of each in-arc of v, in graph order.
    [[nodiscard]] std::vector<std::pair<Vertex, Arc>> inArcList(Vertex v) const
    {
        std::vector<std::pair<Vertex, Arc>> result;
        for (const Arc &a : inArcs(v)) {
            result.emplace_back(boost::source(a, list), a);
        }
        return result;
    }

    [[nodiscard]] AdjacencyList &adjacencyList() { return list; }
    [[nodiscard]] const AdjacencyList &adjacencyList() const { return list; }

protected:
    AdjacencyList list;
};

namespace detail {
template <typename Graph, typename Next>
std::vector<Vertex> breadthFirst(const Graph &g, Vertex start, Next next)
{
    std::vector<Vertex> found;
    std::vector<bool> seen(g.vertexCount(), false);
    std::deque<Vertex> queue{start};
    while (!queue.empty()) {
        const Vertex u = queue.front();
        queue.pop_front();
        for (const Vertex w : next(u)) {
            if (!seen[w]) {
                seen[w] = true;
                found.push_back(w);
                queue.push_back(w);
            }
        }
    }
    return found;
}
} // namespace detail

// The vertices from which a path of arcs leads to v, breadth first along in-arcs, without
// repetition; v itself only when it lies on a cycle.
template <typename Graph>
[[nodiscard]] std::vector<Vertex> reaching(const Graph &g, Vertex v)
{
    return detail::breadthFirst(g, v, [&g](Vertex u) { return g.sources(u); });
}

// The vertices reached from v along arcs, breadth first along out-arcs, without
// repetition; v itself only when it lies on a cycle.
template <typename Graph>
[[nodiscard]] std::vector<Vertex> reachable(const Graph &g, Vertex v)
{
    return detail::breadthFirst(g, v, [&g](Vertex u) { return g.targets(u); });
}

} // namespace vngraph
