#pragma once

// The stored form of a vngraph::Graph in the program's cereal archives: the vertex count
// "V" and the edge count "E" (unsigned 32-bit), every vertex's "vertex_property" in
// number order, every edge's "u" (source), "v" (target) and "edge_property" in
// edge-list order, then the empty "graph_property". The graph itself carries its class
// version; the adjacency list inside it carries none.

#include "vnstd/vndigraph.hpp"
#include "vnstd/vngraph.hpp"

#include <cereal/cereal.hpp>

#include <cstdint>
#include <limits>

namespace vngraph {

namespace detail {

// The adjacency list as the one unnamed element of the graph's record.
template <typename G>
struct AdjacencyListRecord
{
    G *graph;

    template <typename Archive>
    void save(Archive &archive) const
    {
        const auto &g = graph->adjacencyList();
        const auto vertexCount = boost::num_vertices(g);
        const auto edgeCount = boost::num_edges(g);
        if (vertexCount > std::numeric_limits<std::uint32_t>::max() || edgeCount > std::numeric_limits<std::uint32_t>::max()) {
            throw cereal::Exception("graph too large to store");
        }
        archive(cereal::make_nvp("V", static_cast<std::uint32_t>(vertexCount)),
                cereal::make_nvp("E", static_cast<std::uint32_t>(edgeCount)));
        for (const auto v : boost::make_iterator_range(boost::vertices(g))) {
            archive(cereal::make_nvp("vertex_property", g[v]));
        }
        for (const auto e : boost::make_iterator_range(boost::edges(g))) {
            archive(cereal::make_nvp("u", static_cast<std::uint32_t>(boost::source(e, g))),
                    cereal::make_nvp("v", static_cast<std::uint32_t>(boost::target(e, g))),
                    cereal::make_nvp("edge_property", g[e]));
        }
        archive(cereal::make_nvp("graph_property", g[boost::graph_bundle]));
    }

    // Adds the stored vertices and edges to the graph.
    template <typename Archive>
    void load(Archive &archive)
    {
        auto &g = graph->adjacencyList();
        std::uint32_t vertexCount = 0;
        std::uint32_t edgeCount = 0;
        archive(cereal::make_nvp("V", vertexCount), cereal::make_nvp("E", edgeCount));
        const std::size_t first = boost::num_vertices(g);
        for (std::uint32_t i = 0; i < vertexCount; ++i) {
            const auto v = boost::add_vertex(g);
            archive(cereal::make_nvp("vertex_property", g[v]));
        }
        for (std::uint32_t i = 0; i < edgeCount; ++i) {
            std::uint32_t u = 0;
            std::uint32_t v = 0;
            archive(cereal::make_nvp("u", u), cereal::make_nvp("v", v));
            if (u >= vertexCount || v >= vertexCount) {
                throw cereal::Exception("deserializing incorrect graph");
            }
            const auto e = boost::add_edge(first + u, first + v, g).first;
            archive(cereal::make_nvp("edge_property", g[e]));
        }
        archive(cereal::make_nvp("graph_property", g[boost::graph_bundle]));
    }
};

} // namespace detail

template <typename V, typename E, typename G>
template <typename Archive>
void Graph<V, E, G>::save(Archive &archive, std::uint32_t /*version*/) const
{
    archive(detail::AdjacencyListRecord<const Graph>{this});
}

template <typename V, typename E, typename G>
template <typename Archive>
void Graph<V, E, G>::load(Archive &archive, std::uint32_t /*version*/)
{
    detail::AdjacencyListRecord<Graph> record{this};
    archive(record);
}

} // namespace vngraph

// The edge and arc handles are stored with class version 1 wherever a record holds one.
CEREAL_CLASS_VERSION(vngraph::Edge, 1);
CEREAL_CLASS_VERSION(vngraph::Arc, 1);
