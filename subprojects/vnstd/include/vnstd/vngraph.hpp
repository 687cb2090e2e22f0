#pragma once

// The program's undirected graph: a thin class over Boost.Graph's adjacency list with
// vertices in a vector, out-edge lists in vectors and the edges in a list.
//
// Index conventions: a vertex is its position 0 .. n-1 in order of addition; removing
// a vertex moves every higher-numbered vertex down by one (in the out-edge lists and in
// the stored edges). Each edge is stored once, in order of addition, as {source,
// target, property}; both end vertices hold an out-edge entry {other vertex, stored
// edge}. An Edge handle holds the two end vertices and a reference to the stored edge;
// the reference stays valid until that edge is removed. A handle without a reference
// (one rebuilt from its two vertices) denotes the first out-edge of its source that
// leads to its target.

#include <boost/graph/adjacency_list.hpp>
#include <boost/range/iterator_range.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vngraph {

namespace detail {
// The graph property of graphs that need none.
struct Empty
{
    template <typename Archive>
    void serialize(Archive & /*archive*/)
    {
    }
    friend bool operator==(const Empty &, const Empty &) = default;
};
} // namespace detail

using Vertex = std::size_t;
// The edge handle of every undirected graph of this library, whatever its properties.
using Edge = boost::detail::edge_desc_impl<boost::undirected_tag, std::size_t>;

inline constexpr Vertex nullVertex = static_cast<Vertex>(-1);

template <typename VertexProperty, typename EdgeProperty, typename GraphProperty = detail::Empty>
class Graph
{
public:
    using AdjacencyList = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, VertexProperty,
                                                EdgeProperty, GraphProperty, boost::listS>;
    static_assert(std::is_same_v<typename AdjacencyList::edge_descriptor, Edge>);

    [[nodiscard]] std::size_t vertexCount() const { return boost::num_vertices(list); }
    [[nodiscard]] std::size_t edgeCount() const { return boost::num_edges(list); }
    [[nodiscard]] std::size_t degree(Vertex v) const { return boost::out_degree(v, list); }

    Vertex addVertex(VertexProperty property) { return boost::add_vertex(std::move(property), list); }
    // Always a new edge, also when the two vertices are joined already. Both vertices
    // must exist (std::out_of_range otherwise; the adjacency list would add them).
    Edge addEdge(Vertex u, Vertex v, EdgeProperty property)
    {
        if (u >= vertexCount() || v >= vertexCount()) {
            throw std::out_of_range("vngraph: edge to a vertex that does not exist");
        }
        return boost::add_edge(u, v, std::move(property), list).first;
    }
    // Removes the stored edge the handle denotes: the first out-edge entry of its source
    // and of its target that refer to it, then the edge itself. Nothing for a handle that
    // denotes no edge of this graph.
    void removeEdge(const Edge &e)
    {
        if (const auto stored = resolve(e)) {
            boost::remove_edge(*stored, list);
        }
    }
    // The vertex must have no edges left.
    void removeVertex(Vertex v) { boost::remove_vertex(v, list); }
    void clear() { list.clear(); }

    // The first out-edge of u that leads to v.
    [[nodiscard]] std::optional<Edge> findEdge(Vertex u, Vertex v) const
    {
        if (u >= vertexCount() || v >= vertexCount()) {
            return std::nullopt;
        }
        for (const Edge &e : outEdges(u)) {
            if (boost::target(e, list) == v) {
                return Edge(u, v, e.get_property());
            }
        }
        return std::nullopt;
    }
    // The handle with its reference to the stored edge: a handle with a reference is
    // looked up among its source's out-edges, one without is resolved through them.
    // Nothing when the graph holds no such edge.
    [[nodiscard]] std::optional<Edge> resolve(const Edge &e) const
    {
        const Vertex u = e.m_source;
        const Vertex v = e.m_target;
        if (e.get_property() == nullptr) {
            return findEdge(u, v);
        }
        if (u >= vertexCount()) {
            return std::nullopt;
        }
        for (const Edge &o : outEdges(u)) {
            if (o.get_property() == e.get_property()) {
                return e;
            }
        }
        return std::nullopt;
    }

    [[nodiscard]] static Vertex source(const Edge &e) { return e.m_source; }
    [[nodiscard]] static Vertex target(const Edge &e) { return e.m_target; }

    VertexProperty &operator[](Vertex v) { return list[v]; }
    const VertexProperty &operator[](Vertex v) const { return list[v]; }
    // The handle must denote an edge of this graph (see resolve); std::bad_optional_access
    // otherwise.
    EdgeProperty &operator[](const Edge &e) { return list[resolve(e).value()]; }
    const EdgeProperty &operator[](const Edge &e) const { return list[resolve(e).value()]; }

    [[nodiscard]] auto vertices() const { return boost::make_iterator_range(boost::vertices(list)); }
    // In edge-list order; each handle has the stored source and target.
    [[nodiscard]] auto edges() const { return boost::make_iterator_range(boost::edges(list)); }
    // In out-edge order; each handle has v as its source.
    [[nodiscard]] auto outEdges(Vertex v) const { return boost::make_iterator_range(boost::out_edges(v, list)); }

    [[nodiscard]] AdjacencyList &adjacencyList() { return list; }
    [[nodiscard]] const AdjacencyList &adjacencyList() const { return list; }

    // Stored form: see vngrapharchive.hpp. load adds the stored vertices and edges.
    template <typename Archive>
    void save(Archive &archive, std::uint32_t version) const;
    template <typename Archive>
    void load(Archive &archive, std::uint32_t version);

protected:
    AdjacencyList list;
};

} // namespace vngraph
