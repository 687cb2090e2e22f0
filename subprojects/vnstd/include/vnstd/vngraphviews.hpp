#pragma once

// Filtered views of Boost.Graph adjacency lists and the graph tests built on them.
//
// A view shows a subset of the vertices and edges of an underlying graph (an adjacency
// list with vertices in a vector, or another view): a vertex when the underlying graph
// shows it and the vertex filter passes it; an edge when the underlying graph shows it,
// the edge filter passes it and the vertex filter passes both ends. Views stack; the
// underlying graph must outlive the view, and a view's filters may be changed while it
// exists (the predicates share their filter with the view).
//
// Descriptor identity and order: vertices by index; an undirected edge by the unordered
// pair of its ends (the property reference is not compared, so parallel edges are shown
// or hidden together), a directed edge by (source, target). Filter lists produced by
// intersectWith are sorted in that order.

#include <boost/graph/connected_components.hpp>
#include <boost/graph/filtered_graph.hpp>
#include <boost/graph/graph_traits.hpp>
#include <boost/graph/strong_components.hpp>
#include <boost/graph/topological_sort.hpp>
#include <boost/property_map/property_map.hpp>
#include <boost/range/iterator_range.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "vnstd/vngraph.hpp"

namespace vngraph {

namespace detail {

// The identity of a descriptor as a pair of numbers (see the file comment).
inline std::pair<std::size_t, std::size_t> descriptorKey(std::size_t vertex)
{
    return {vertex, 0};
}
template <typename Direction, typename V>
std::pair<std::size_t, std::size_t> descriptorKey(const boost::detail::edge_desc_impl<Direction, V> &e)
{
    const std::size_t a = e.m_source;
    const std::size_t b = e.m_target;
    if constexpr (std::is_same_v<Direction, boost::undirected_tag>) {
        return a < b ? std::pair{a, b} : std::pair{b, a};
    } else {
        return {a, b};
    }
}

struct DescriptorLess
{
    template <typename D>
    bool operator()(const D &a, const D &b) const
    {
        return descriptorKey(a) < descriptorKey(b);
    }
};

template <typename D>
bool sameDescriptor(const D &a, const D &b)
{
    return descriptorKey(a) == descriptorKey(b);
}

} // namespace detail

// Passes a descriptor when (the list holds it) == include. The default filter (exclude,
// empty list) passes everything; include with an empty list passes nothing. A list that
// is sorted (every combination leaves it sorted) is searched by bisection, any other
// list from the front; both give the same answer.
template <typename D>
class IncludeOrExcludeFilter
{
public:
    IncludeOrExcludeFilter() = default;
    IncludeOrExcludeFilter(bool include, std::vector<D> list)
        : includeListed(include)
        , entries(std::move(list))
        , sorted(std::is_sorted(entries.begin(), entries.end(), detail::DescriptorLess{}))
    {
    }

    [[nodiscard]] bool include() const { return includeListed; }
    [[nodiscard]] const std::vector<D> &list() const { return entries; }

    [[nodiscard]] bool holds(const D &d) const
    {
        if (sorted) {
            const auto it = std::lower_bound(entries.begin(), entries.end(), d, detail::DescriptorLess{});
            return it != entries.end() && detail::sameDescriptor(*it, d);
        }
        return std::any_of(entries.begin(), entries.end(), [&](const D &e) { return detail::sameDescriptor(e, d); });
    }
    [[nodiscard]] bool operator()(const D &d) const { return holds(d) == includeListed; }

    // Afterwards passes exactly what both this filter and `other` passed before:
    // include A with include B gives include A ∩ B, include A with exclude B include A \ B,
    // exclude A with include B include B \ A, exclude A with exclude B exclude A ∪ B.
    // Equal entries keep this filter's copy. The new list is sorted.
    void intersectWith(const IncludeOrExcludeFilter &other)
    {
        std::vector<D> a = sortedCopy(entries);
        const std::vector<D> b = sortedCopy(other.entries);
        const detail::DescriptorLess less;
        std::vector<D> result;
        if (includeListed && other.includeListed) {
            result.reserve(std::min(a.size(), b.size()));
            std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result), less);
        } else if (includeListed) {
            result.reserve(a.size());
            std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result), less);
        } else if (other.includeListed) {
            result.reserve(b.size());
            std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(result), less);
            includeListed = true;
        } else {
            result.reserve(a.size() + b.size());
            std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result), less);
        }
        // set_union keeps repeats of one list; the combination keeps one copy of each.
        result.erase(std::unique(result.begin(), result.end(), [](const D &x, const D &y) { return detail::sameDescriptor(x, y); }),
                     result.end());
        entries = std::move(result);
        sorted = true;
    }

private:
    static std::vector<D> sortedCopy(const std::vector<D> &list)
    {
        std::vector<D> copy = list;
        std::stable_sort(copy.begin(), copy.end(), detail::DescriptorLess{});
        return copy;
    }

    bool includeListed = false;
    std::vector<D> entries;
    bool sorted = true;
};

namespace detail {

// The predicate of a view: turns the Boost descriptor into D and asks the filter, which
// it shares with the view (and with the copies that Boost's iterators take).
template <typename D>
class CastWrapper
{
public:
    using Filter = IncludeOrExcludeFilter<D>;
    CastWrapper()
        : shared(std::make_shared<Filter>())
    {
    }
    explicit CastWrapper(Filter f)
        : shared(std::make_shared<Filter>(std::move(f)))
    {
    }
    template <typename BoostDescriptor>
    bool operator()(const BoostDescriptor &d) const
    {
        return (*shared)(static_cast<D>(d));
    }
    [[nodiscard]] Filter &filter() { return *shared; }
    [[nodiscard]] const Filter &filter() const { return *shared; }

private:
    std::shared_ptr<Filter> shared;
};

// The number of vertex slots of the innermost adjacency list below a graph or view.
template <typename G>
std::size_t baseVertexCount(const G &g)
{
    return boost::num_vertices(g);
}
template <typename G, typename E, typename V>
std::size_t baseVertexCount(const boost::filtered_graph<G, E, V> &g)
{
    return baseVertexCount(g.m_g);
}

template <typename G>
using EdgeOf = typename boost::graph_traits<G>::edge_descriptor;

// A view over G, owned through a unique pointer so that views of it may refer to it
// while the wrapper is moved.
template <typename G, typename EdgePredicate = CastWrapper<EdgeOf<G>>, typename VertexPredicate = CastWrapper<Vertex>>
class GraphWrapper
{
public:
    using View = boost::filtered_graph<G, EdgePredicate, VertexPredicate>;
    using EdgeDescriptor = EdgeOf<G>;

    GraphWrapper(const G &underlying, EdgePredicate edges = {}, VertexPredicate vertices = {})
        : view(std::make_unique<View>(underlying, std::move(edges), std::move(vertices)))
    {
    }

    [[nodiscard]] const View &graph() const { return *view; }
    [[nodiscard]] EdgePredicate &edgePredicate() { return view->m_edge_pred; }
    [[nodiscard]] VertexPredicate &vertexPredicate() { return view->m_vertex_pred; }
    [[nodiscard]] const EdgePredicate &edgePredicate() const { return view->m_edge_pred; }
    [[nodiscard]] const VertexPredicate &vertexPredicate() const { return view->m_vertex_pred; }

    // Shown vertices in ascending order; shown edges in edge-list order; shown edges at
    // v in its out-edge order (v is their source).
    [[nodiscard]] auto vertices() const { return boost::make_iterator_range(boost::vertices(*view)); }
    [[nodiscard]] auto edges() const { return boost::make_iterator_range(boost::edges(*view)); }
    [[nodiscard]] auto outEdges(Vertex v) const { return boost::make_iterator_range(boost::out_edges(v, *view)); }
    [[nodiscard]] std::size_t degree(Vertex v) const { return count(outEdges(v)); }
    [[nodiscard]] std::size_t vertexCount() const { return count(vertices()); }
    [[nodiscard]] std::size_t edgeCount() const { return count(edges()); }
    [[nodiscard]] bool showsVertex(Vertex v) const
    {
        for (const Vertex w : vertices()) {
            if (w == v) {
                return true;
            }
        }
        return false;
    }
    [[nodiscard]] std::vector<Vertex> vertexList() const
    {
        std::vector<Vertex> list;
        for (const Vertex v : vertices()) {
            list.push_back(v);
        }
        return list;
    }

    // Restricts the view to the connected component of v as the view showed it.
    void applyConnectedComponentFilter(Vertex v)
    {
        std::vector<char> seen(baseVertexCount(*view), 0);
        std::vector<Vertex> visited;
        std::vector<Vertex> stack{v};
        seen[v] = 1;
        while (!stack.empty()) {
            const Vertex u = stack.back();
            stack.pop_back();
            visited.push_back(u);
            for (const auto &e : outEdges(u)) {
                const Vertex w = boost::target(e, *view);
                if (!seen[w]) {
                    seen[w] = 1;
                    stack.push_back(w);
                }
            }
        }
        std::sort(visited.begin(), visited.end());
        if constexpr (requires { edgePredicate().filter(); }) {
            edgePredicate().filter().intersectWith({});
        }
        vertexPredicate().filter().intersectWith({true, std::move(visited)});
    }

private:
    template <typename Range>
    static std::size_t count(const Range &range)
    {
        return static_cast<std::size_t>(std::distance(range.begin(), range.end()));
    }

    std::unique_ptr<View> view;
};

// Component number per vertex slot of the innermost list (hidden slots stay 0), and the
// number of components, of an undirected graph or view.
template <typename G>
std::pair<std::vector<std::uint32_t>, std::size_t> componentNumbers(const G &g)
{
    const std::size_t n = baseVertexCount(g);
    std::vector<std::uint32_t> component(n, 0);
    std::vector<boost::default_color_type> colors(n);
    const auto index = boost::get(boost::vertex_index, g);
    const std::size_t count = boost::connected_components(
        g, boost::make_iterator_property_map(component.begin(), index),
        boost::color_map(boost::make_iterator_property_map(colors.begin(), index)));
    return {std::move(component), count};
}

// The vertices shown by g, in ascending order, one list per component number.
template <typename G>
std::vector<std::vector<Vertex>> verticesByComponent(const G &g, const std::vector<std::uint32_t> &component, std::size_t count)
{
    std::vector<std::vector<Vertex>> lists(count);
    for (const Vertex v : boost::make_iterator_range(boost::vertices(g))) {
        lists[component[v]].push_back(v);
    }
    std::erase_if(lists, [](const auto &list) { return list.empty(); });
    return lists;
}

// One view over g per vertex list, showing the listed vertices and g's edges among them.
template <typename G>
std::vector<std::unique_ptr<GraphWrapper<G>>> viewsOfVertexLists(const G &g, std::vector<std::vector<Vertex>> lists)
{
    std::vector<std::unique_ptr<GraphWrapper<G>>> views;
    views.reserve(lists.size());
    for (auto &list : lists) {
        views.push_back(std::make_unique<GraphWrapper<G>>(
            g, CastWrapper<EdgeOf<G>>{}, CastWrapper<Vertex>{IncludeOrExcludeFilter<Vertex>(true, std::move(list))}));
    }
    return views;
}

template <typename G>
decltype(auto) boostGraphOf(const G &g)
{
    if constexpr (requires { g.adjacencyList(); }) {
        return g.adjacencyList();
    } else if constexpr (requires { g.graph(); }) {
        return g.graph();
    } else {
        return (g);
    }
}

} // namespace detail

// One view per connected component of the graph or view g (a vngraph::Graph, a
// GraphWrapper or a Boost graph), in the order of the components' smallest vertices; each
// shows the component's vertices and g's edges among them. Empty when g shows no vertex.
template <typename G>
auto connectedComponentViews(const G &g)
{
    const auto &boostGraph = detail::boostGraphOf(g);
    using Underlying = std::remove_cvref_t<decltype(boostGraph)>;
    if (boost::vertices(boostGraph).first == boost::vertices(boostGraph).second) {
        return std::vector<std::unique_ptr<detail::GraphWrapper<Underlying>>>{};
    }
    const auto [component, count] = detail::componentNumbers(boostGraph);
    return detail::viewsOfVertexLists(boostGraph, detail::verticesByComponent(boostGraph, component, count));
}

// Exactly one connected component.
template <typename G>
bool isConnected(const G &g)
{
    const auto &boostGraph = detail::boostGraphOf(g);
    if (boost::vertices(boostGraph).first == boost::vertices(boostGraph).second) {
        return false;
    }
    const auto [component, count] = detail::componentNumbers(boostGraph);
    return detail::verticesByComponent(boostGraph, component, count).size() == 1;
}

// One view per strongly connected component of a directed adjacency list, in Tarjan's
// numbering (a component is numbered when its root finishes, search from vertex 0 up):
// the first view is a component from which no other can be reached.
template <typename G>
auto strongComponentViews(const G &g)
{
    const std::size_t n = boost::num_vertices(g);
    std::vector<std::size_t> component(n, 0);
    const std::size_t count =
        boost::strong_components(g, boost::make_iterator_property_map(component.begin(), boost::get(boost::vertex_index, g)));
    std::vector<std::vector<Vertex>> lists(count);
    for (Vertex v = 0; v < n; ++v) {
        lists[component[v]].push_back(v);
    }
    return detail::viewsOfVertexLists(g, std::move(lists));
}

// No directed cycle (a self loop is one).
template <typename G>
bool isAcyclic(const G &g)
{
    std::vector<typename boost::graph_traits<G>::vertex_descriptor> order;
    order.reserve(boost::num_vertices(g));
    try {
        boost::topological_sort(g, std::back_inserter(order));
    } catch (const boost::not_a_dag &) {
        return false;
    }
    return true;
}

// Adds the arc a -> b unless a's out-edges hold one already.
template <typename G>
void addUniqueEdge(G &g, Vertex a, Vertex b)
{
    if (a < boost::num_vertices(g)) {
        for (const auto &e : boost::make_iterator_range(boost::out_edges(a, g))) {
            if (boost::target(e, g) == b) {
                return;
            }
        }
    }
    boost::add_edge(a, b, g);
}

// Whether the part of the undirected graph reachable from `start` (vertex 0 when none)
// is a tree: a depth-first search that skips every out-edge back to the parent (so
// parallel edges to the parent are no cycle) and fails on any other edge to a visited
// vertex. Graphs of at most one vertex are trees. Other components are not examined.
template <typename G>
bool isTree(const G &graph, std::optional<Vertex> start = std::nullopt)
{
    const auto &g = detail::boostGraphOf(graph);
    if (boost::num_vertices(g) <= 1) {
        return true;
    }
    const Vertex s = start.value_or(0);
    std::map<Vertex, bool> visited;
    const std::function<bool(Vertex, Vertex)> visit = [&](Vertex parent, Vertex v) {
        visited[v] = true;
        if (parent != v && boost::out_degree(v, g) == 1) {
            return true;
        }
        for (const auto &e : boost::make_iterator_range(boost::out_edges(v, g))) {
            const Vertex w = boost::target(e, g);
            if (w == parent) {
                continue;
            }
            if (visited[w]) {
                return false;
            }
            if (!visit(v, w)) {
                return false;
            }
        }
        return true;
    };
    return visit(s, s);
}

} // namespace vngraph
