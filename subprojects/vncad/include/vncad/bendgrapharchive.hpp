#pragma once

// The stored form of bend graphs in the program's cereal archives, field by field in
// declaration order:
// - a graph (class version 0, held through shared pointers): vertex count and edge count
//   (signed 32-bit), every vertex property in index order, every edge as source and target
//   index (signed 32-bit) and its Bend in edge-list order, then the BendGraphData;
// - the bend data variant: its alternative index (signed 32-bit), then the alternative;
// - vertex descriptors (in VertexBendData and in the two maps) as unsigned 64-bit values;
//   each map as a shared pointer (a map held by several graphs is written once): the
//   entry count, then its entries in key order;
// - BendGraphData class version 1 ends with its 3-D frame; version 0 ended after
//   vertexOfSurfaceVertex and reads with the identity frame; later versions read as 1.
// Vertex numbers that later code takes as positions (the flanges of a bend, the keys of
// surfaceVerticesOfVertex, the values of vertexOfSurfaceVertex) are refused at or beyond
// the graph's vertex count.
// Areas keep the kit's text (d2/areaarchive.hpp), the part its own form (partarchive.hpp).

#include "vncad/bendgraph.hpp"
#include "vncad/part.hpp"
#include "vncad/partarchive.hpp"

#include "vngeo/d2/archive.hpp"
#include "vngeo/vngeoarchive.hpp"
#include "vngeo3d/d2/areaarchive.hpp"
#include "vngeo3d/d3/archive.hpp"

#include "vnstd/vnexception.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/memory.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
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

// A map behind a shared pointer, in cereal's form of tracked shared pointers: the
// identifier, and the map after it where the archive meets the map first.
template <typename Map>
struct TrackedMap
{
    std::shared_ptr<Map> *map;

    template <typename Archive>
    void save(Archive &archive) const
    {
        const std::uint32_t id = archive.registerSharedPointer(*map);
        archive(cereal::make_nvp("id", id));
        if ((id & cereal::detail::msb_32bit) != 0) {
            archive(cereal::make_nvp("data", MapBody{map->get()}));
        }
    }

    template <typename Archive>
    void load(Archive &archive)
    {
        std::uint32_t id = 0;
        archive(cereal::make_nvp("id", id));
        if ((id & cereal::detail::msb_32bit) != 0) {
            const vngeo::StoredPointers::Level level(id & ~cereal::detail::msb_32bit, typeid(Map));
            auto loaded = std::make_shared<Map>();
            archive.registerSharedPointer(id, loaded);
            MapBody body{loaded.get()};
            archive(cereal::make_nvp("data", body));
            *map = std::move(loaded);
            return;
        }
        if (id != 0) {
            vngeo::StoredPointers::check(id, typeid(Map));
        }
        *map = std::static_pointer_cast<Map>(archive.getSharedPointer(id));
    }

    // Entries in key order; a key read twice keeps its first entry.
    struct MapBody
    {
        Map *map;

        template <typename Archive>
        void save(Archive &archive) const
        {
            archive(cereal::make_size_tag(static_cast<cereal::size_type>(map->size())));
            for (const auto &[key, value] : *map) {
                if constexpr (std::is_same_v<Map, VerticesMap>) {
                    struct Vertices
                    {
                        const vnstd::vector<Vertex> *list;
                        void save(Archive &a) const
                        {
                            a(cereal::make_size_tag(static_cast<cereal::size_type>(list->size())));
                            for (const Vertex v : *list) {
                                saveVertex(a, v);
                            }
                        }
                    };
                    archive(cereal::make_map_item(static_cast<std::uint64_t>(key), Vertices{&value}));
                } else {
                    archive(cereal::make_map_item(static_cast<std::uint64_t>(key), static_cast<std::uint64_t>(value)));
                }
            }
        }

        template <typename Archive>
        void load(Archive &archive)
        {
            cereal::size_type count = 0;
            archive(cereal::make_size_tag(count));
            vngeo::StoredBytesBound::check(count, 16);
            map->clear();
            for (cereal::size_type i = 0; i < count; ++i) {
                std::uint64_t key = 0;
                if constexpr (std::is_same_v<Map, VerticesMap>) {
                    struct Vertices
                    {
                        vnstd::vector<Vertex> list;
                        void load(Archive &a)
                        {
                            cereal::size_type n = 0;
                            a(cereal::make_size_tag(n));
                            vngeo::StoredBytesBound::check(n, 8);
                            for (cereal::size_type j = 0; j < n; ++j) {
                                list.push_back(loadVertex(a));
                            }
                        }
                    } vertices;
                    archive(cereal::make_map_item(key, vertices));
                    map->emplace_hint(map->end(), static_cast<Vertex>(key), std::move(vertices.list));
                } else {
                    std::uint64_t value = 0;
                    archive(cereal::make_map_item(key, value));
                    map->emplace_hint(map->end(), static_cast<Vertex>(key), static_cast<Vertex>(value));
                }
            }
        }
    };
};

template <typename Map>
TrackedMap<Map> trackedMap(std::shared_ptr<Map> &map)
{
    return {&map};
}

template <typename Map>
TrackedMap<Map> trackedMap(const std::shared_ptr<Map> &map)
{
    return {const_cast<std::shared_ptr<Map> *>(&map)};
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

inline void checkVertex(Vertex v, std::size_t vertexCount, const char *what)
{
    if (v >= vertexCount) {
        throw VNCerealException(std::string("Bend graph: ") + what + " " + std::to_string(v) + " of "
                                + std::to_string(vertexCount) + " flanges");
    }
}

// Edges must join stored vertices, and the vertex numbers inside the records must name
// them, so that no reader of the graph leaves its range. The graph is filled in place (it
// is not copyable when its flanges are bare areas).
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
    const auto n = static_cast<std::size_t>(vertexCount);
    for (std::int32_t i = 0; i < vertexCount; ++i) {
        const auto v = boost::add_vertex(graph);
        archive(graph[v]);
    }
    for (std::int32_t i = 0; i < edgeCount; ++i) {
        std::int32_t u = 0;
        std::int32_t v = 0;
        archive(u, v);
        if (u < 0 || v < 0 || u >= vertexCount || v >= vertexCount) {
            throw cereal::Exception("deserializing incorrect graph");
        }
        const auto e = boost::add_edge(static_cast<Vertex>(u), static_cast<Vertex>(v), graph).first;
        archive(graph[e]);
        checkVertex(graph[e].lhs.vertex, n, "bend side on flange");
        checkVertex(graph[e].rhs.vertex, n, "bend side on flange");
    }
    archive(graph[boost::graph_bundle]);
    const BendGraphData &data = graph[boost::graph_bundle];
    if (data.surfaceVerticesOfVertex) {
        for (const auto &entry : *data.surfaceVerticesOfVertex) {
            checkVertex(entry.first, n, "surface vertices of flange");
        }
    }
    if (data.vertexOfSurfaceVertex) {
        for (const auto &entry : *data.vertexOfSurfaceVertex) {
            checkVertex(entry.second, n, "surface vertex on flange");
        }
    }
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
    // Valueless bend data fail here with the standard library's bad_variant_access.
    std::visit([&](const BendDataStandard &data) { archive(static_cast<std::int32_t>(bend.data.index()), data); },
               bend.data);
    archive(cereal::make_nvp("lhs", bend.lhs), cereal::make_nvp("rhs", bend.rhs));
}

template <typename Archive>
void load(Archive &archive, Bend &bend, std::uint32_t /*version*/)
{
    std::int32_t index = -1;
    archive(index);
    if (index < 0) {
        throw cereal::Exception("Error traversing variant during load");
    }
    if (index > 0) {
        throw cereal::Exception("Invalid 'index' selector when deserializing std::variant");
    }
    BendDataStandard data;
    archive(data);
    bend.data = std::move(data);
    archive(cereal::make_nvp("lhs", bend.lhs), cereal::make_nvp("rhs", bend.rhs));
}

template <typename Archive>
void save(Archive &archive, const BendGraphData &data, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("part", data.part),
            cereal::make_nvp("surfaceVerticesOfVertex", Internal::trackedMap(data.surfaceVerticesOfVertex)),
            cereal::make_nvp("vertexOfSurfaceVertex", Internal::trackedMap(data.vertexOfSurfaceVertex)),
            cereal::make_nvp("coordinateSystem", data.coordinateSystem));
}

template <typename Archive>
void load(Archive &archive, BendGraphData &data, std::uint32_t version)
{
    auto vertices = Internal::trackedMap(data.surfaceVerticesOfVertex);
    auto vertex = Internal::trackedMap(data.vertexOfSurfaceVertex);
    archive(cereal::make_nvp("part", data.part), cereal::make_nvp("surfaceVerticesOfVertex", vertices),
            cereal::make_nvp("vertexOfSurfaceVertex", vertex));
    data.coordinateSystem = {};
    if (version >= 1) {
        archive(cereal::make_nvp("coordinateSystem", data.coordinateSystem));
    }
}

// The current and the legacy graph, each with class version 0.
template <typename Archive, typename FlangeData>
void save(Archive &archive,
          const boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, FlangeData, Bend, BendGraphData,
                                      boost::listS> &graph,
          std::uint32_t /*version*/)
{
    Internal::saveGraph(archive, graph);
}

template <typename Archive, typename FlangeData>
void load(Archive &archive,
          boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, FlangeData, Bend, BendGraphData, boost::listS> &graph,
          std::uint32_t /*version*/)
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
CEREAL_CLASS_VERSION(vncad::bendgraph::BendGraph, 0);
CEREAL_CLASS_VERSION(vncad::bendgraph::LegacyBendGraph, 0);
VNGEO_TRACKED_POINTEE(vncad::bendgraph::BendGraph);
// A stored projected feature: its index and its segment count.
VNGEO_STORED_ELEMENT_BYTES(vncad::ProjectedFeature, 12);
VNGEO_TRACKED_POINTEE(vncad::bendgraph::LegacyBendGraph);
