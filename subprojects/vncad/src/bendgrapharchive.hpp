#pragma once

// The stored form of bend graphs in the program's cereal archives, field by field in
// declaration order:
// - a graph: vertex count and edge count (signed 32-bit), every vertex property in index
//   order, every edge as source and target index (signed 32-bit) and its Bend in
//   edge-list order, then the BendGraphData;
// - the bend data variant: its alternative index (signed 32-bit), then the alternative;
// - vertex descriptors (in VertexBendData and in the two maps) as unsigned 64-bit values;
//   a map pointer as a presence flag, the entry count and its entries;
// - BendGraphData class version 1 ends with its 3-D frame; version 0 ended after
//   vertexOfSurfaceVertex and reads with the identity frame.
// Areas keep the kit's text (d2/areaarchive.hpp), the part its own form (partarchive.hpp).

#include "bendgraph.hpp"
#include "part.hpp"
#include "partarchive.hpp"

#include <d2/archive.hpp>
#include <d2/areaarchive.hpp>
#include <d3/archive.hpp>
#include <vngeoarchive.hpp>

#include <vnexception.hpp>

#include <cereal/cereal.hpp>
#include <cereal/types/memory.hpp>

#include <cstdint>
#include <limits>
#include <type_traits>

namespace vncad {

template <typename Archive>
void serialize(Archive &archive, ProjectedFeature &feature, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("featureIndex", feature.featureIndex),
            cereal::make_nvp("segments", static_cast<std::vector<vngeo::d2::Segment> &>(feature.segments)));
}

namespace bendgraph {

namespace Internal {

template <typename Archive>
void saveVertex(Archive &archive, Vertex v)
{
    archive(static_cast<std::uint64_t>(v));
}

template <typename Archive>
Vertex loadVertex(Archive &archive)
{
    std::uint64_t v = 0;
    archive(v);
    return static_cast<Vertex>(v);
}

template <typename Archive, typename Map>
void saveMap(Archive &archive, const std::shared_ptr<Map> &map)
{
    archive(static_cast<bool>(map));
    if (!map) {
        return;
    }
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(map->size())));
    for (const auto &[key, value] : *map) {
        saveVertex(archive, key);
        if constexpr (std::is_same_v<Map, VerticesMap>) {
            archive(cereal::make_size_tag(static_cast<cereal::size_type>(value.size())));
            for (const Vertex v : value) {
                saveVertex(archive, v);
            }
        } else {
            saveVertex(archive, value);
        }
    }
}

template <typename Archive, typename Map>
void loadMap(Archive &archive, std::shared_ptr<Map> &map)
{
    bool present = false;
    vngeo::Internal::loadFlag(archive, "present", present);
    map.reset();
    if (!present) {
        return;
    }
    auto loaded = std::make_shared<Map>();
    cereal::size_type count = 0;
    archive(cereal::make_size_tag(count));
    vngeo::d3::StoredBytesBound::check(count, 16);
    for (cereal::size_type i = 0; i < count; ++i) {
        const Vertex key = loadVertex(archive);
        if constexpr (std::is_same_v<Map, VerticesMap>) {
            cereal::size_type n = 0;
            archive(cereal::make_size_tag(n));
            vngeo::d3::StoredBytesBound::check(n, 8);
            auto &list = (*loaded)[key];
            for (cereal::size_type j = 0; j < n; ++j) {
                list.push_back(loadVertex(archive));
            }
        } else {
            (*loaded)[key] = loadVertex(archive);
        }
    }
    map = std::move(loaded);
}

template <typename Archive, typename Graph>
void saveGraph(Archive &archive, const Graph &graph)
{
    constexpr auto limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (boost::num_vertices(graph) > limit || boost::num_edges(graph) > limit) {
        throw VNCerealException("Bend graph too large to store");
    }
    archive(static_cast<std::int32_t>(boost::num_vertices(graph)), static_cast<std::int32_t>(boost::num_edges(graph)));
    for (const auto v : boost::make_iterator_range(boost::vertices(graph))) {
        archive(graph[v]);
    }
    for (const auto e : boost::make_iterator_range(boost::edges(graph))) {
        archive(static_cast<std::int32_t>(boost::source(e, graph)), static_cast<std::int32_t>(boost::target(e, graph)),
                graph[e]);
    }
    archive(graph[boost::graph_bundle]);
}

// Edges must join stored vertices, so that no reader of the graph leaves its range. The
// graph is filled in place (it is not copyable when its flanges are bare areas).
template <typename Archive, typename Graph>
void loadGraph(Archive &archive, Graph &graph)
{
    std::int32_t vertexCount = 0;
    std::int32_t edgeCount = 0;
    archive(vertexCount, edgeCount);
    if (vertexCount < 0 || edgeCount < 0) {
        throw VNCerealException("Bend graph: negative count");
    }
    vngeo::d3::StoredBytesBound::check(static_cast<std::uint64_t>(vertexCount), 8);
    vngeo::d3::StoredBytesBound::check(static_cast<std::uint64_t>(edgeCount), 8);
    graph.clear();
    for (std::int32_t i = 0; i < vertexCount; ++i) {
        const auto v = boost::add_vertex(graph);
        archive(graph[v]);
    }
    for (std::int32_t i = 0; i < edgeCount; ++i) {
        std::int32_t u = 0;
        std::int32_t v = 0;
        archive(u, v);
        if (u < 0 || v < 0 || u >= vertexCount || v >= vertexCount) {
            throw VNCerealException("Bend graph: edge beyond the vertices");
        }
        const auto e = boost::add_edge(static_cast<Vertex>(u), static_cast<Vertex>(v), graph).first;
        archive(graph[e]);
    }
    archive(graph[boost::graph_bundle]);
}

} // namespace Internal

template <typename Archive>
void serialize(Archive &archive, VertexData &data, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("area", data.area), cereal::make_nvp("projectedFeatures", data.projectedFeatures));
}

template <typename Archive>
void serialize(Archive &archive, BendDataStandard &data, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("outerRadius", data.outerRadius), cereal::make_nvp("angle", data.angle),
            cereal::make_nvp("area", data.area), cereal::make_nvp("flatWidthCorrection", data.flatWidthCorrection));
}

template <typename Archive>
void save(Archive &archive, const VertexBendData &side, std::uint32_t /*version*/)
{
    Internal::saveVertex(archive, side.vertex);
    archive(cereal::make_nvp("coordinateSystem", side.coordinateSystem));
}

template <typename Archive>
void load(Archive &archive, VertexBendData &side, std::uint32_t /*version*/)
{
    side.vertex = Internal::loadVertex(archive);
    archive(cereal::make_nvp("coordinateSystem", side.coordinateSystem));
}

template <typename Archive>
void save(Archive &archive, const Bend &bend, std::uint32_t /*version*/)
{
    if (bend.data.valueless_by_exception()) {
        throw VNCerealException("Bend: bend data without value");
    }
    archive(static_cast<std::int32_t>(bend.data.index()), std::get<BendDataStandard>(bend.data));
    archive(cereal::make_nvp("lhs", bend.lhs), cereal::make_nvp("rhs", bend.rhs));
}

template <typename Archive>
void load(Archive &archive, Bend &bend, std::uint32_t /*version*/)
{
    std::int32_t index = -1;
    archive(index);
    if (index != 0) {
        throw VNCerealException("Bend: unknown kind of bend data");
    }
    BendDataStandard data;
    archive(data);
    bend.data = std::move(data);
    archive(cereal::make_nvp("lhs", bend.lhs), cereal::make_nvp("rhs", bend.rhs));
}

template <typename Archive>
void save(Archive &archive, const BendGraphData &data, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("part", data.part));
    Internal::saveMap(archive, data.surfaceVerticesOfVertex);
    Internal::saveMap(archive, data.vertexOfSurfaceVertex);
    archive(cereal::make_nvp("coordinateSystem", data.coordinateSystem));
}

template <typename Archive>
void load(Archive &archive, BendGraphData &data, std::uint32_t version)
{
    if (version > BendGraphData::classVersion) {
        throw VNCerealException("BendGraphData: unknown stored version");
    }
    archive(cereal::make_nvp("part", data.part));
    Internal::loadMap(archive, data.surfaceVerticesOfVertex);
    Internal::loadMap(archive, data.vertexOfSurfaceVertex);
    data.coordinateSystem = {};
    if (version >= 1) {
        archive(cereal::make_nvp("coordinateSystem", data.coordinateSystem));
    }
}

// The current and the legacy graph; the graphs themselves carry no class version.
template <typename Archive, typename FlangeData>
void save(Archive &archive, const boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, FlangeData, Bend,
                                                        BendGraphData, boost::listS> &graph)
{
    Internal::saveGraph(archive, graph);
}

template <typename Archive, typename FlangeData>
void load(Archive &archive,
          boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, FlangeData, Bend, BendGraphData, boost::listS> &graph)
{
    Internal::loadGraph(archive, graph);
}

} // namespace bendgraph
} // namespace vncad

CEREAL_CLASS_VERSION(vncad::ProjectedFeature, vncad::ProjectedFeature::classVersion);
CEREAL_CLASS_VERSION(vncad::bendgraph::VertexData, vncad::bendgraph::VertexData::classVersion);
CEREAL_CLASS_VERSION(vncad::bendgraph::BendDataStandard, vncad::bendgraph::BendDataStandard::classVersion);
CEREAL_CLASS_VERSION(vncad::bendgraph::VertexBendData, vncad::bendgraph::VertexBendData::classVersion);
CEREAL_CLASS_VERSION(vncad::bendgraph::Bend, vncad::bendgraph::Bend::classVersion);
CEREAL_CLASS_VERSION(vncad::bendgraph::BendGraphData, vncad::bendgraph::BendGraphData::classVersion);
VNGEO_TRACKED_POINTEE(vncad::bendgraph::BendGraph);
// A stored projected feature: its index and its segment count.
VNGEO_STORED_ELEMENT_BYTES(vncad::ProjectedFeature, 12);
VNGEO_TRACKED_POINTEE(vncad::bendgraph::LegacyBendGraph);
