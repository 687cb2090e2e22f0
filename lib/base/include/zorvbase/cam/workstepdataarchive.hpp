#pragma once

// Stored forms of the per-type data of work steps and of the records they hold, with their
// class versions, read back with every older version that documents carry. The script
// forms of bend deductions and tube nesting results are the same functions.

#include "zorvbase/cam/workstepdata.hpp"
#include "zorvbase/data/binaryarchive.hpp"

#include "vngeo/d2/archive.hpp"
#include "vngeo/d2/scenearchive.hpp"
#include "vngeo/vngeoarchive.hpp"
#include "vnstd/vnexception.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/variant.hpp>
#include <cereal/types/vector.hpp>

#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

namespace zorv::cam {

template <typename Archive>
void serialize(Archive &ar, BendDeduction &deduction, std::uint32_t version)
{
    // Version 0 stored the two values unnamed, which only matters to named archives.
    if (version == 0) {
        ar(deduction.roundDeduction, deduction.innerRadius);
        return;
    }
    ar(cereal::make_nvp("roundDeduction", deduction.roundDeduction),
       cereal::make_nvp("innerRadius", deduction.innerRadius));
}

template <typename Archive>
void save(Archive &ar, const TubeNestingResult::Nesting &nesting, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("transformations", nesting.transformations),
       cereal::make_nvp("multiplicity", nesting.multiplicity));
}
template <typename Archive>
void load(Archive &ar, TubeNestingResult::Nesting &nesting, std::uint32_t /*version*/)
{
    zorv::Internal::loadList(ar, "transformations", nesting.transformations, 96);
    ar(cereal::make_nvp("multiplicity", nesting.multiplicity));
}

template <typename Archive>
void save(Archive &ar, const TubeNestingResult &result, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("inputLength", result.inputLength), cereal::make_nvp("nestings", result.nestings));
}
template <typename Archive>
void load(Archive &ar, TubeNestingResult &result, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("inputLength", result.inputLength));
    zorv::Internal::loadList(ar, "nestings", result.nestings, 12);
}

template <typename Archive>
void serialize(Archive &ar, RectangularShape &shape, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("dimY", shape.dimY), cereal::make_nvp("dimZ", shape.dimZ));
}
template <typename Archive>
void serialize(Archive &ar, CircularShape &shape, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("outerRadius", shape.outerRadius));
}

namespace detail {
// The stored edge of an undirected graph, in old documents only: its two vertex numbers
// (the edge record wraps the descriptor record, each with its class version).
struct LegacyEdge
{
    struct Descriptor
    {
        std::uint64_t source = 0;
        std::uint64_t target = 0;
    };
    Descriptor descriptor;
    // Undirected: the smaller number first.
    [[nodiscard]] std::pair<std::uint64_t, std::uint64_t> ordered() const
    {
        return descriptor.source <= descriptor.target ? std::pair(descriptor.source, descriptor.target)
                                                      : std::pair(descriptor.target, descriptor.source);
    }
};
template <typename Archive>
void serialize(Archive &ar, LegacyEdge::Descriptor &descriptor, std::uint32_t /*version*/)
{
    ar(descriptor.source, descriptor.target);
}
template <typename Archive>
void serialize(Archive &ar, LegacyEdge &edge, std::uint32_t /*version*/)
{
    ar(edge.descriptor);
}

// A variant index read from a document: the archive library's texts for an index beyond
// the alternatives and for a negative one.
inline void checkVariantIndex(std::int32_t index, std::int32_t alternatives)
{
    if (index >= alternatives) {
        throw cereal::Exception("Invalid 'index' selector when deserializing std::variant");
    }
    if (index < 0) {
        throw cereal::Exception("Error traversing variant during load");
    }
}
} // namespace detail

// The nesting data of old sheet contents, read and dropped.
struct LegacyNestingInformation
{
    std::vector<vngeo::Box<double, 2>> boxes;
};
struct LegacyNestorConfiguration
{
    std::uint64_t count = 0;
};
template <typename Archive>
void serialize(Archive &ar, LegacyNestingInformation &information, std::uint32_t /*version*/)
{
    if constexpr (Archive::is_loading::value) {
        zorv::Internal::loadList(ar, "boxes", information.boxes, 32);
    } else {
        ar(cereal::make_nvp("boxes", information.boxes));
    }
}
template <typename Archive>
void serialize(Archive &ar, LegacyNestorConfiguration &configuration, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("count", configuration.count));
}

// A geometry entity: the assembly path's indices, then the descriptor as the index of its
// kind (0 edge, 1 face) and its value.
template <typename Archive>
void save(Archive &ar, const CommandContent<CommandType::setColor> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("size", static_cast<cereal::size_type>(content.entities.size())));
    for (const auto &entity : content.entities) {
        const auto kind = static_cast<std::int32_t>(entity.descriptor.index());
        ar(entity.assemblyPath.indices, kind, descriptorValue(entity));
    }
    ar(cereal::make_nvp("color", content.color));
}

template <typename Archive>
void load(Archive &ar, CommandContent<CommandType::setColor> &content, std::uint32_t /*version*/)
{
    cereal::size_type size = 0;
    ar(cereal::make_nvp("size", size));
    // Each entity holds at least its index count, its kind and its value.
    vngeo::StoredBytesBound::check(size, 16);
    content.entities.clear();
    for (cereal::size_type i = 0; i < size; ++i) {
        GeometryEntity entity;
        std::int32_t kind = 0;
        std::uint32_t value = 0;
        vngeo::Internal::loadCheckedVector(ar, entity.assemblyPath.indices, 4);
        ar(kind, value);
        detail::checkVariantIndex(kind, 2);
        if (kind == 0) {
            entity.descriptor = vngeo::d3::EdgeDescriptor{value};
        } else {
            entity.descriptor = vngeo::d3::FaceDescriptor(value);
        }
        content.entities.push_back(std::move(entity));
    }
    ar(cereal::make_nvp("color", content.color));
}

// The types without data of their own store nothing, not even a class version.
template <typename Archive, WorkStepType T>
    requires std::is_empty_v<WorkStepDataContent<T>>
void serialize(Archive & /*ar*/, WorkStepDataContent<T> & /*content*/)
{
}

template <typename Archive>
void save(Archive &ar, const WorkStepDataContent<WorkStepType::sheet> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("thickness", content.thickness));
}

// Versions 0 to 4 carried nesting data around the thickness: numbers, boxes and a count,
// all read and dropped.
template <typename Archive>
void load(Archive &ar, WorkStepDataContent<WorkStepType::sheet> &content, std::uint32_t version)
{
    if (version <= 4) {
        std::vector<std::int32_t> numbers;
        zorv::Internal::loadList(ar, "numbers", numbers, 4);
    }
    if (version == 4) {
        cereal::size_type lists = 0;
        ar(cereal::make_size_tag(lists));
        vngeo::StoredBytesBound::check(lists, 8);
        for (cereal::size_type i = 0; i < lists; ++i) {
            std::vector<double> list;
            vngeo::Internal::loadCheckedVector(ar, list, 8);
        }
    }
    ar(cereal::make_nvp("thickness", content.thickness));
    if (version == 2) {
        std::vector<std::uint64_t> numbers;
        zorv::Internal::loadList(ar, "wideNumbers", numbers, 8);
    }
    if (version >= 1 && version <= 4) {
        LegacyNestingInformation information;
        LegacyNestorConfiguration configuration;
        ar(cereal::make_nvp("nestingInformation", information), cereal::make_nvp("nestorConfiguration", configuration));
    }
}

template <typename Archive>
void save(Archive &ar, const WorkStepDataContent<WorkStepType::tubeCutting> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("profileExtrusionLength", content.profileExtrusionLength),
       cereal::make_nvp("profileShape", content.profileShape), cereal::make_nvp("layered", content.layered));
}

template <typename Archive>
void load(Archive &ar, WorkStepDataContent<WorkStepType::tubeCutting> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("profileExtrusionLength", content.profileExtrusionLength));
    vngeo::Internal::loadOptional(ar, "profileShape", content.profileShape);
    ar(cereal::make_nvp("layered", content.layered));
}

template <typename Archive>
void save(Archive &ar, const WorkStepDataContent<WorkStepType::sheetBending> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("bendDeductions", content.bendDeductions));
}

// Version 0 held the deductions by bend-graph edge; in undirected edge order they are the
// list, an edge met again being dropped.
template <typename Archive>
void load(Archive &ar, WorkStepDataContent<WorkStepType::sheetBending> &content, std::uint32_t version)
{
    if (version >= 1) {
        zorv::Internal::loadList(ar, "bendDeductions", content.bendDeductions, 16);
        return;
    }
    cereal::size_type count = 0;
    ar(cereal::make_size_tag(count));
    vngeo::StoredBytesBound::check(count, 32);
    std::map<std::pair<std::uint64_t, std::uint64_t>, BendDeduction> byEdge;
    for (cereal::size_type i = 0; i < count; ++i) {
        detail::LegacyEdge edge;
        BendDeduction deduction;
        ar(edge, deduction);
        byEdge.try_emplace(edge.ordered(), deduction);
    }
    content.bendDeductions.clear();
    for (const auto &entry : byEdge) {
        content.bendDeductions.push_back(entry.second);
    }
}

// Version 0 held the container count alone.
template <typename Archive>
void save(Archive &ar, const WorkStepDataContent<WorkStepType::packaging> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("containerCount", content.containerCount),
       cereal::make_nvp("containerWeights", content.containerWeights));
}
template <typename Archive>
void load(Archive &ar, WorkStepDataContent<WorkStepType::packaging> &content, std::uint32_t version)
{
    ar(cereal::make_nvp("containerCount", content.containerCount));
    content.containerWeights.clear();
    if (version >= 1) {
        zorv::Internal::loadList(ar, "containerWeights", content.containerWeights, 8);
    }
}

template <typename Archive>
void save(Archive &ar, const WorkStepDataContent<WorkStepType::transform> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("commands", content.commands));
}
template <typename Archive>
void load(Archive &ar, WorkStepDataContent<WorkStepType::transform> &content, std::uint32_t /*version*/)
{
    zorv::Internal::loadList(ar, "commands", content.commands, 4);
}

template <typename Archive>
void save(Archive &ar, const WorkStepDataContent<WorkStepType::tube> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("tubeNestingResult", content.tubeNestingResult));
}
template <typename Archive>
void load(Archive &ar, WorkStepDataContent<WorkStepType::tube> &content, std::uint32_t /*version*/)
{
    vngeo::Internal::loadOptional(ar, "tubeNestingResult", content.tubeNestingResult);
}

} // namespace zorv::cam

CEREAL_CLASS_VERSION(::zorv::cam::BendDeduction, 1)
CEREAL_CLASS_VERSION(::zorv::cam::TubeNestingResult, 0)
CEREAL_CLASS_VERSION(::zorv::cam::TubeNestingResult::Nesting, 0)
CEREAL_CLASS_VERSION(::zorv::cam::RectangularShape, 0)
CEREAL_CLASS_VERSION(::zorv::cam::CircularShape, 0)
CEREAL_CLASS_VERSION(::zorv::cam::detail::LegacyEdge, 1)
CEREAL_CLASS_VERSION(::zorv::cam::detail::LegacyEdge::Descriptor, 0)
CEREAL_CLASS_VERSION(::zorv::cam::LegacyNestingInformation, 0)
CEREAL_CLASS_VERSION(::zorv::cam::LegacyNestorConfiguration, 0)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepDataContent<::zorv::cam::WorkStepType::sheet>, 5)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepDataContent<::zorv::cam::WorkStepType::tubeCutting>, 0)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepDataContent<::zorv::cam::WorkStepType::sheetBending>, 2)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepDataContent<::zorv::cam::WorkStepType::packaging>, 1)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepDataContent<::zorv::cam::WorkStepType::transform>, 0)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepDataContent<::zorv::cam::WorkStepType::tube>, 0)
CEREAL_CLASS_VERSION(::zorv::cam::CommandContent<::zorv::cam::CommandType::setColor>, 0)
