#pragma once

// The program's directed graph: a thin class over Boost.Graph's bidirectional adjacency
// list with vertices in a vector, out- and in-arc lists in vectors and the arcs in a list;
// the vertex values are kept beside it in blocks that copies share.
//
// Index conventions: a vertex is its position 0 .. n-1 in order of addition; removing a
// vertex moves every higher-numbered vertex down by one (in the arc lists and in the
// stored arcs). Arcs lead from a source to a target. The targets of a vertex are listed
// in the order their arcs were added, its sources likewise, and the graph's arcs in the
// order of addition. The edits keep at most one arc per ordered pair of vertices.

#include "vnstd/vnexception.hpp"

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

// A sequence of values in blocks that copies share: 64 values to a leaf, 64 leaves to a
// branch. A copy shares every block, and a write copies only the blocks on the way to its
// slot that another sequence still holds (a branch of 64 pointers and a leaf of 64
// values), so copying and replacing one value cost the same whatever the length. A block
// is written only while this sequence is its only holder.
template <typename T>
class SharedSlots
{
public:
    [[nodiscard]] std::size_t size() const { return count; }
    [[nodiscard]] const T &operator[](std::size_t i) const
    {
        const Branch &branch = *(*root)[i >> 12];
        return (*branch[(i >> 6) & 63])[i & 63];
    }
    // The slot, its blocks made this sequence's own first.
    [[nodiscard]] T &edit(std::size_t i)
    {
        Branch &branch = own(ownRoot()[i >> 12]);
        return own(branch[(i >> 6) & 63])[i & 63];
    }
    void push_back(T value)
    {
        Root &r = ownRoot();
        if ((count & 4095) == 0) {
            r.push_back(std::make_shared<Branch>());
            r.back()->reserve(64);
        }
        Branch &branch = own(r[count >> 12]);
        if ((count & 63) == 0) {
            branch.push_back(std::make_shared<Leaf>());
            branch.back()->reserve(64);
        }
        own(branch[(count >> 6) & 63]).push_back(std::move(value));
        ++count;
    }

private:
    using Leaf = std::vector<T>;
    using Branch = std::vector<std::shared_ptr<Leaf>>;
    using Root = std::vector<std::shared_ptr<Branch>>;

    template <typename Block>
    static Block &own(std::shared_ptr<Block> &block)
    {
        if (block.use_count() != 1) {
            auto copy = std::make_shared<Block>();
            copy->reserve(64);
            copy->assign(block->begin(), block->end());
            block = std::move(copy);
        }
        return *block;
    }
    Root &ownRoot()
    {
        if (!root) {
            root = std::make_shared<Root>();
            return *root;
        }
        if (root.use_count() != 1) {
            root = std::make_shared<Root>(*root);
        }
        return *root;
    }

    std::shared_ptr<Root> root;
    std::size_t count = 0;
};
} // namespace detail

// Chooses the copy that shares the arc structure (see DiGraph).
struct SharingStructure
{
};

// Copies share their vertex values block by block (a write copies one block of 64). The
// arcs with their values (the structure) are copied with the graph, or shared by the copy
// made with SharingStructure until either side changes them: a graph value that only
// replaces vertex values then costs the same whatever the graph's size. A graph makes its
// structure its own before it hands out an arc through a non-const access, so an arc taken
// from a graph stays valid for it as with a plain adjacency list; an arc taken through a
// const reference of a graph whose structure is shared is found again when the graph
// makes the structure its own in the same call that uses it (operator[], removeArc).
template <typename VertexProperty, typename ArcProperty, typename GraphProperty = detail::NoGraphProperty>
class DiGraph
{
public:
    // The structure only: the vertex values and the graph's value are kept beside it.
    using AdjacencyList = boost::adjacency_list<boost::vecS, boost::vecS, boost::bidirectionalS, boost::no_property,
                                                ArcProperty, boost::no_property, boost::listS>;
    using Arc = typename AdjacencyList::edge_descriptor;
    static_assert(std::is_same_v<Arc, vngraph::Arc>);

    DiGraph()
        : impl(std::make_shared<AdjacencyList>())
    {
    }
    explicit DiGraph(GraphProperty property)
        : impl(std::make_shared<AdjacencyList>())
        , bundle(std::move(property))
    {
    }
    DiGraph(const DiGraph &other)
        : impl(std::make_shared<AdjacencyList>(*other.impl))
        , values(other.values)
        , bundle(other.bundle)
    {
    }
    DiGraph(const DiGraph &other, SharingStructure)
        : impl(other.impl)
        , values(other.values)
        , bundle(other.bundle)
    {
    }
    DiGraph &operator=(const DiGraph &other)
    {
        if (this != &other) {
            impl = std::make_shared<AdjacencyList>(*other.impl);
            values = other.values;
            bundle = other.bundle;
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

    Vertex addVertex(VertexProperty property)
    {
        const Vertex v = boost::add_vertex(ownStructure());
        values.push_back(std::move(property));
        return v;
    }

    // The arc source -> target and whether it was added now: an existing arc of the pair
    // stays as it is. Both vertices must exist (std::out_of_range otherwise; the
    // adjacency list would add them).
    std::pair<Arc, bool> addArc(Vertex source, Vertex target, ArcProperty property = {})
    {
        if (source >= vertexCount() || target >= vertexCount()) {
            throw std::out_of_range("vngraph: arc to a vertex that does not exist");
        }
        ownStructure();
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
    [[nodiscard]] std::optional<Arc> findArc(Vertex source, Vertex target)
    {
        ownStructure();
        return std::as_const(*this).findArc(source, target);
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
    void removeArc(const Arc &a)
    {
        const Arc own = ownStructure(a);
        boost::remove_edge(own, (*impl));
    }
    // Removes every arc into or out of v.
    void clearVertex(Vertex v) { boost::clear_vertex(v, ownStructure()); }
    // The vertex must have no arcs left.
    void removeVertex(Vertex v)
    {
        boost::remove_vertex(v, ownStructure());
        detail::SharedSlots<VertexProperty> kept;
        for (Vertex w = 0; w < values.size(); ++w) {
            if (w != v) {
                kept.push_back(values[w]);
            }
        }
        values = std::move(kept);
    }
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
        // Arc values are moved out only of a structure that no other graph holds.
        const bool own = impl.use_count() == 1;
        auto kept = std::make_shared<AdjacencyList>();
        detail::SharedSlots<VertexProperty> keptValues;
        for (Vertex v = 0; v < renumbered.size(); ++v) {
            if (renumbered[v] != gone) {
                renumbered[v] = boost::add_vertex(*kept);
                keptValues.push_back(values[v]);
            }
        }
        // The arc list is in order of addition, so adding its survivors in that order
        // rebuilds every out- and in-arc list in its old order.
        for (const Arc &a : std::as_const(*this).arcs()) {
            const Vertex u = renumbered[boost::source(a, (*impl))];
            const Vertex v = renumbered[boost::target(a, (*impl))];
            if (u != gone && v != gone) {
                if (own) {
                    boost::add_edge(u, v, std::move((*impl)[a]), *kept);
                } else {
                    boost::add_edge(u, v, (*impl)[a], *kept);
                }
            }
        }
        impl = std::move(kept);
        values = std::move(keptValues);
    }

    [[nodiscard]] static Vertex source(const Arc &a) { return a.m_source; }
    [[nodiscard]] static Vertex target(const Arc &a) { return a.m_target; }

    VertexProperty &operator[](Vertex v) { return values.edit(v); }
    const VertexProperty &operator[](Vertex v) const { return values[v]; }
    ArcProperty &operator[](const Arc &a)
    {
        const Arc own = ownStructure(a);
        return (*impl)[own];
    }
    const ArcProperty &operator[](const Arc &a) const { return (*impl)[a]; }
    GraphProperty &graphProperty() { return bundle; }
    const GraphProperty &graphProperty() const { return bundle; }

    [[nodiscard]] auto vertices() const { return boost::make_iterator_range(boost::vertices(*impl)); }
    // In order of addition.
    [[nodiscard]] auto arcs() const { return boost::make_iterator_range(boost::edges(*impl)); }
    [[nodiscard]] auto outArcs(Vertex v) const { return boost::make_iterator_range(boost::out_edges(v, (*impl))); }
    [[nodiscard]] auto inArcs(Vertex v) const { return boost::make_iterator_range(boost::in_edges(v, (*impl))); }
    // The same arcs of a structure made this graph's own first.
    [[nodiscard]] auto arcs()
    {
        ownStructure();
        return std::as_const(*this).arcs();
    }
    [[nodiscard]] auto outArcs(Vertex v)
    {
        ownStructure();
        return std::as_const(*this).outArcs(v);
    }
    [[nodiscard]] auto inArcs(Vertex v)
    {
        ownStructure();
        return std::as_const(*this).inArcs(v);
    }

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
    [[nodiscard]] std::vector<std::pair<Vertex, Arc>> inArcList(Vertex v)
    {
        ownStructure();
        return std::as_const(*this).inArcList(v);
    }

    // The structure; vertices are added through addVertex only, which keeps their values.
    [[nodiscard]] AdjacencyList &adjacencyList() { return ownStructure(); }
    [[nodiscard]] const AdjacencyList &adjacencyList() const { return (*impl); }
    // Whether the structure is shared with another graph (a copy made with SharingStructure).
    [[nodiscard]] bool sharesStructure() const { return impl.use_count() != 1; }

protected:
    AdjacencyList &ownStructure()
    {
        if (impl.use_count() != 1) {
            impl = std::make_shared<AdjacencyList>(*impl);
        }
        return *impl;
    }
    // Makes the structure this graph's own and gives arc `a` of the former structure as
    // the same arc of the new one: the copy keeps every out-arc list in its order.
    Arc ownStructure(const Arc &a)
    {
        if (impl.use_count() == 1) {
            return a;
        }
        const Vertex s = boost::source(a, *impl);
        std::size_t position = 0;
        for (const Arc &b : std::as_const(*this).outArcs(s)) {
            if (b == a) {
                break;
            }
            ++position;
        }
        ownStructure();
        const auto out = std::as_const(*this).outArcs(s);
        if (position >= static_cast<std::size_t>(std::distance(out.begin(), out.end()))) {
            return a;
        }
        return *std::next(out.begin(), static_cast<std::ptrdiff_t>(position));
    }

    std::shared_ptr<AdjacencyList> impl;
    detail::SharedSlots<VertexProperty> values;
    GraphProperty bundle;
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
