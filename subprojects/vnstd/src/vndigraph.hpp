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

#include <algorithm>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace vngraph {

using Vertex = std::size_t;
// The arc handle of every directed graph of this library, whatever its properties.
using Arc = boost::detail::edge_desc_impl<boost::bidirectional_tag, std::size_t>;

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
    static_assert(std::is_same_v<Arc, vngraph::Arc>);

    DiGraph()
        : impl(std::make_unique<AdjacencyList>())
    {
    }
    explicit DiGraph(GraphProperty property)
        : impl(std::make_unique<AdjacencyList>(std::move(property)))
    {
    }
    DiGraph(const DiGraph &other)
        : impl(std::make_unique<AdjacencyList>(*other.impl))
    {
    }
    DiGraph &operator=(const DiGraph &other)
    {
        if (this != &other) {
            impl = std::make_unique<AdjacencyList>(*other.impl);
        }
        return *this;
    }
    // The adjacency list has no moves of its own (it would copy): the graph moves its
    // pointer. A moved-from graph may only be assigned to or destroyed.
    DiGraph(DiGraph &&other) noexcept = default;
    DiGraph &operator=(DiGraph &&other) noexcept = default;
    ~DiGraph() = default;

    [[nodiscard]] std::size_t vertexCount() const { return boost::num_vertices(*impl); }
    [[nodiscard]] std::size_t arcCount() const { return boost::num_edges(*impl); }
    [[nodiscard]] std::size_t inDegree(Vertex v) const { return boost::in_degree(v, (*impl)); }
    [[nodiscard]] std::size_t outDegree(Vertex v) const { return boost::out_degree(v, (*impl)); }

    Vertex addVertex(VertexProperty property) { return boost::add_vertex(std::move(property), (*impl)); }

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
        return {boost::add_edge(source, target, std::move(property), (*impl)).first, true};
    }

    // The first out-arc of source that leads to target.
    [[nodiscard]] std::optional<Arc> findArc(Vertex source, Vertex target) const
    {
        if (source >= vertexCount() || target >= vertexCount()) {
            return std::nullopt;
        }
        for (const Arc &a : outArcs(source)) {
            if (boost::target(a, (*impl)) == target) {
                return a;
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] const ArcProperty *arcData(Vertex source, Vertex target) const
    {
        const auto a = findArc(source, target);
        return a ? &(*impl)[*a] : nullptr;
    }
    [[nodiscard]] ArcProperty *arcData(Vertex source, Vertex target)
    {
        const auto a = findArc(source, target);
        return a ? &(*impl)[*a] : nullptr;
    }

    // Removes the first arc source -> target; nothing when there is none.
    void removeArc(Vertex source, Vertex target)
    {
        if (const auto a = findArc(source, target)) {
            boost::remove_edge(*a, (*impl));
        }
    }
    void removeArc(const Arc &a) { boost::remove_edge(a, (*impl)); }
    // Removes every arc into or out of v.
    void clearVertex(Vertex v) { boost::clear_vertex(v, (*impl)); }
    // The vertex must have no arcs left.
    void removeVertex(Vertex v) { boost::remove_vertex(v, (*impl)); }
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
        auto kept = std::make_unique<AdjacencyList>();
        (*kept)[boost::graph_bundle] = std::move((*impl)[boost::graph_bundle]);
        for (Vertex v = 0; v < renumbered.size(); ++v) {
            if (renumbered[v] != gone) {
                renumbered[v] = boost::add_vertex(*kept);
                (*kept)[renumbered[v]] = std::move((*impl)[v]);
            }
        }
        // The arc list is in order of addition, so adding its survivors in that order
        // rebuilds every out- and in-arc list in its old order.
        for (const Arc &a : arcs()) {
            const Vertex u = renumbered[boost::source(a, (*impl))];
            const Vertex v = renumbered[boost::target(a, (*impl))];
            if (u != gone && v != gone) {
                boost::add_edge(u, v, std::move((*impl)[a]), *kept);
            }
        }
        impl = std::move(kept);
    }

    [[nodiscard]] static Vertex source(const Arc &a) { return a.m_source; }
    [[nodiscard]] static Vertex target(const Arc &a) { return a.m_target; }

    VertexProperty &operator[](Vertex v) { return (*impl)[v]; }
    const VertexProperty &operator[](Vertex v) const { return (*impl)[v]; }
    ArcProperty &operator[](const Arc &a) { return (*impl)[a]; }
    const ArcProperty &operator[](const Arc &a) const { return (*impl)[a]; }
    GraphProperty &graphProperty() { return (*impl)[boost::graph_bundle]; }
    const GraphProperty &graphProperty() const { return (*impl)[boost::graph_bundle]; }

    [[nodiscard]] auto vertices() const { return boost::make_iterator_range(boost::vertices(*impl)); }
    // In order of addition.
    [[nodiscard]] auto arcs() const { return boost::make_iterator_range(boost::edges(*impl)); }
    [[nodiscard]] auto outArcs(Vertex v) const { return boost::make_iterator_range(boost::out_edges(v, (*impl))); }
    [[nodiscard]] auto inArcs(Vertex v) const { return boost::make_iterator_range(boost::in_edges(v, (*impl))); }

    // The sources of v in in-arc order, its targets in out-arc order.
    [[nodiscard]] std::vector<Vertex> sources(Vertex v) const
    {
        std::vector<Vertex> result;
        result.reserve(inDegree(v));
        for (const Arc &a : inArcs(v)) {
            result.push_back(boost::source(a, (*impl)));
        }
        return result;
    }
    [[nodiscard]] std::vector<Vertex> targets(Vertex v) const
    {
        std::vector<Vertex> result;
        result.reserve(outDegree(v));
        for (const Arc &a : outArcs(v)) {
            result.push_back(boost::target(a, (*impl)));
        }
        return result;
    }
    // {source vertex, arc} of each in-arc of v, in graph order.
    [[nodiscard]] std::vector<std::pair<Vertex, Arc>> inArcList(Vertex v) const
    {
        std::vector<std::pair<Vertex, Arc>> result;
        for (const Arc &a : inArcs(v)) {
            result.emplace_back(boost::source(a, (*impl)), a);
        }
        return result;
    }

    [[nodiscard]] AdjacencyList &adjacencyList() { return (*impl); }
    [[nodiscard]] const AdjacencyList &adjacencyList() const { return (*impl); }

protected:
    std::unique_ptr<AdjacencyList> impl;
};

namespace detail {
// Breadth first from start; start itself is listed first, and only when it lies on a
// cycle, so that the other vertices keep the order in which they were found.
template <typename Graph, typename Next>
std::vector<Vertex> breadthFirst(const Graph &g, Vertex start, Next next)
{
    std::vector<Vertex> found{start};
    std::vector<bool> seen(g.vertexCount(), false);
    seen[start] = true;
    bool onCycle = false;
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const Vertex w : next(found[i])) {
            if (w == start) {
                onCycle = true;
            } else if (!seen[w]) {
                seen[w] = true;
                found.push_back(w);
            }
        }
    }
    if (!onCycle) {
        found.erase(found.begin());
    }
    return found;
}
} // namespace detail

// The vertices from which a path of arcs leads to v, breadth first along in-arcs, without
// repetition; v itself (first) only when it lies on a cycle.
template <typename Graph>
[[nodiscard]] std::vector<Vertex> reaching(const Graph &g, Vertex v)
{
    return detail::breadthFirst(g, v, [&g](Vertex u) { return g.sources(u); });
}

// The vertices reached from v along arcs, breadth first along out-arcs, without
// repetition; v itself (first) only when it lies on a cycle.
template <typename Graph>
[[nodiscard]] std::vector<Vertex> reachable(const Graph &g, Vertex v)
{
    return detail::breadthFirst(g, v, [&g](Vertex u) { return g.targets(u); });
}

// The vertex sets joined by arcs when their direction is ignored: ordered by their
// smallest vertex, each ascending; a vertex without arcs is a component of its own.
template <typename Graph>
[[nodiscard]] std::vector<std::vector<Vertex>> undirectedConnectedComponents(const Graph &g)
{
    const std::size_t n = g.vertexCount();
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> component(n, none);
    std::vector<std::vector<Vertex>> result;
    std::vector<Vertex> stack;
    for (Vertex first = 0; first < n; ++first) {
        if (component[first] != none) {
            continue;
        }
        const std::size_t number = result.size();
        result.emplace_back();
        component[first] = number;
        stack.push_back(first);
        while (!stack.empty()) {
            const Vertex u = stack.back();
            stack.pop_back();
            result.back().push_back(u);
            const auto visit = [&](Vertex w) {
                if (component[w] == none) {
                    component[w] = number;
                    stack.push_back(w);
                }
            };
            for (const auto &a : g.outArcs(u)) {
                visit(g.target(a));
            }
            for (const auto &a : g.inArcs(u)) {
                visit(g.source(a));
            }
        }
        std::sort(result.back().begin(), result.back().end());
    }
    return result;
}

} // namespace vngraph
