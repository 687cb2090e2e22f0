#pragma once

// The stored form of face graphs in the program's cereal archives: the base graph under
// "basegraph" (vngrapharchive.hpp), then "faceUseToVertex" as a sequence of {key: face
// use (unsigned 32-bit), value: vertex (unsigned 64-bit)} in ascending key order. The
// B-rep and faceUseToEdge are not stored: a graph read back has no B-rep and an empty
// faceUseToEdge until its owner sets the one and rebuilds the other. The face graph, its
// base graph and both blocks have class version 0. A stored map entry whose vertex the
// graph does not have is refused: the sheet code takes these vertices as positions.

#include "vngeo3d/d3/facegraph.hpp"

#include "vngeo/vngeoarchive.hpp"
#include "vnstd/vngrapharchive.hpp"
#include "vnstd/vnexception.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/base_class.hpp>

#include <cstdint>
#include <string>
#include <type_traits>

namespace vngeo::d3::graph {

namespace Internal {

template <typename D>
std::uint32_t descriptorValue(D d)
{
    if constexpr (std::is_integral_v<D>) {
        return static_cast<std::uint32_t>(d);
    } else {
        return static_cast<std::uint32_t>(d.value());
    }
}

// A list of 32-bit descriptors (strong types or plain numbers) in cereal's sequence form:
// the count, then the values. Read counts are checked against the bytes left.
template <typename List>
struct DescriptorList
{
    List *list;

    template <typename Archive>
    void save(Archive &a) const
    {
        a(cereal::make_size_tag(static_cast<cereal::size_type>(list->size())));
        for (const auto d : *list) {
            a(descriptorValue(d));
        }
    }

    template <typename Archive>
    void load(Archive &a)
    {
        using D = typename List::value_type;
        cereal::size_type count = 0;
        a(cereal::make_size_tag(count));
        vngeo::StoredBytesBound::check(count, 4);
        list->clear();
        for (cereal::size_type i = 0; i < count; ++i) {
            std::uint32_t value = 0;
            a(value);
            list->push_back(D(value));
        }
    }
};

template <typename List>
DescriptorList<List> descriptorList(List &list)
{
    return {&list};
}

template <typename Archive, typename List>
void saveDescriptors(Archive &archive, const char *name, const List &list)
{
    archive(cereal::make_nvp(name, descriptorList(list)));
}

template <typename Archive, typename List>
void loadDescriptors(Archive &archive, const char *name, List &list)
{
    auto record = descriptorList(list);
    archive(cereal::make_nvp(name, record));
}

} // namespace Internal

template <typename Archive>
void save(Archive &archive, const NodeBlock &block, std::uint32_t /*version*/)
{
    Internal::saveDescriptors(archive, "upwardFaces", block.upwardFaces);
}

template <typename Archive>
void load(Archive &archive, NodeBlock &block, std::uint32_t /*version*/)
{
    Internal::loadDescriptors(archive, "upwardFaces", block.upwardFaces);
}

template <typename Archive>
void save(Archive &archive, const EdgeBlock &block, std::uint32_t /*version*/)
{
    Internal::saveDescriptors(archive, "upwardFaces", block.upwardFaces);
    Internal::saveDescriptors(archive, "boundaryEUsFrom", block.boundaryEUsFrom);
    Internal::saveDescriptors(archive, "boundaryEUsTo", block.boundaryEUsTo);
}

template <typename Archive>
void load(Archive &archive, EdgeBlock &block, std::uint32_t /*version*/)
{
    Internal::loadDescriptors(archive, "upwardFaces", block.upwardFaces);
    Internal::loadDescriptors(archive, "boundaryEUsFrom", block.boundaryEUsFrom);
    Internal::loadDescriptors(archive, "boundaryEUsTo", block.boundaryEUsTo);
}

template <typename Archive>
void FaceGraph::save(Archive &archive, std::uint32_t /*version*/) const
{
    archive(cereal::make_nvp("basegraph", cereal::base_class<BaseGraph>(this)));
    struct MapRecord
    {
        const std::map<FaceUseDescriptor, vngraph::Vertex> *map;
        void save(Archive &a) const
        {
            a(cereal::make_size_tag(static_cast<cereal::size_type>(map->size())));
            for (const auto &[use, vertex] : *map) {
                a(cereal::make_map_item(static_cast<std::uint32_t>(use.value()), static_cast<std::uint64_t>(vertex)));
            }
        }
    };
    archive(cereal::make_nvp("faceUseToVertex", MapRecord{&vertexOfFaceUse}));
}

template <typename Archive>
void FaceGraph::load(Archive &archive, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("basegraph", cereal::base_class<BaseGraph>(this)));
    struct MapRecord
    {
        std::map<FaceUseDescriptor, vngraph::Vertex> *map;
        void load(Archive &a)
        {
            cereal::size_type count = 0;
            a(cereal::make_size_tag(count));
            map->clear();
            for (cereal::size_type i = 0; i < count; ++i) {
                std::uint32_t use = 0;
                std::uint64_t vertex = 0;
                a(cereal::make_map_item(use, vertex));
                // A repeated key keeps its first entry.
                map->emplace_hint(map->end(), FaceUseDescriptor(use), static_cast<vngraph::Vertex>(vertex));
            }
        }
    };
    MapRecord record{&vertexOfFaceUse};
    archive(cereal::make_nvp("faceUseToVertex", record));
    for (const auto &[use, vertex] : vertexOfFaceUse) {
        if (vertex >= vertexCount()) {
            throw VNCerealException("Face graph: face use " + std::to_string(use.value()) + " maps to vertex "
                                    + std::to_string(vertex) + " of " + std::to_string(vertexCount()));
        }
    }
}

} // namespace vngeo::d3::graph

CEREAL_CLASS_VERSION(vngeo::d3::graph::FaceGraph, 0);
CEREAL_CLASS_VERSION(vngeo::d3::graph::BaseGraph, 0);
CEREAL_CLASS_VERSION(vngeo::d3::graph::NodeBlock, 0);
CEREAL_CLASS_VERSION(vngeo::d3::graph::EdgeBlock, 0);
