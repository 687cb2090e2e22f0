/*
 * Reads and writes the per-type data of a work step through cereal. Most records name their
 * members in one `serialize` that runs in both directions; the setColor command has a separate
 * `save` and `load`, because its entities hold a variant that must be taken apart and put together
 * again. The order of the members in each call is the binary layout, so it must not change without
 * a new class version. Functions with a version argument get the stored number when loading and
 * the number registered at the end of the file when saving.
 */
#pragma once

// Stored forms of the per-type data of work steps and of the records they hold, with their
// class versions. The script forms of bend deductions and tube nesting results are the same
// functions.

#include "cam/workstepdata.hpp"

#include <d2/archive.hpp>
#include <vngeoarchive.hpp>
#include <vnexception.hpp>

#include <cereal/cereal.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/variant.hpp>
#include <cereal/types/vector.hpp>

#include <cstdint>
#include <type_traits>

namespace zorv::cam {

// Saving passes the registered version 1, so the unnamed branch is reached only when loading old
// data.
template <typename Archive>
void serialize(Archive &ar, BendDeduction &deduction, std::uint32_t version)
{
    // Version 0 stored the two values unnamed, which only matters to named archives.
    if (version == 0) {
        // In a named archive cereal calls unnamed values value0, value1 and so on, so asking for
        // "roundDeduction" there would fail.
        ar(deduction.roundDeduction, deduction.innerRadius);
        return;
    }
    ar(cereal::make_nvp("roundDeduction", deduction.roundDeduction),
       cereal::make_nvp("innerRadius", deduction.innerRadius));
}

// Without a version argument cereal stores no class version for this record. A member added here
// would shift all that follows in a binary archive, and old data could not be told from new.
template <typename Archive>
void serialize(Archive &ar, TubeNestingResult::Nesting &nesting)
{
    ar(cereal::make_nvp("transformations", nesting.transformations),
       cereal::make_nvp("multiplicity", nesting.multiplicity));
}

template <typename Archive>
void serialize(Archive &ar, TubeNestingResult &result)
{
    ar(cereal::make_nvp("inputLength", result.inputLength), cereal::make_nvp("nestings", result.nestings));
}

namespace tubeCutting {
// This stands in the namespace of its argument type because cereal finds it by argument-dependent
// lookup.
template <typename Archive>
void serialize(Archive &ar, ProfileDimensions &dimensions)
{
    ar(cereal::make_nvp("dimension1", dimensions.dimension1), cereal::make_nvp("dimension2", dimensions.dimension2),
       cereal::make_nvp("isCircular", dimensions.isCircular));
}
} // namespace tubeCutting

// A geometry entity: the assembly path's indices, then the descriptor as the index of its
// kind (0 edge, 1 face) and its value.
template <typename Archive>
void save(Archive &ar, const CommandContent<CommandType::setColor> &content, std::uint32_t /*version*/)
{
    // The cast fixes the stored width of the count, whatever the size of size_t on the platform.
    ar(cereal::make_nvp("size", static_cast<cereal::size_type>(content.entities.size())));
    for (const auto &entity : content.entities) {
        // The variant's index goes into the data, so the order of its alternatives is part of the
        // format. A face writes its path indices, then 1, then its value, and `load` turns the 1
        // back into a FaceDescriptor.
        const auto kind = static_cast<std::int32_t>(entity.descriptor.index());
        ar(entity.assemblyPath.indices, kind, descriptorValue(entity));
    }
    ar(cereal::make_nvp("color", content.color));
}

template <typename Archive>
void load(Archive &ar, CommandContent<CommandType::setColor> &content, std::uint32_t /*version*/)
{
    // These three locals must keep the widths that `save` writes, since a binary archive has no
    // other way to find where the next value begins.
    cereal::size_type size = 0;
    ar(cereal::make_nvp("size", size));
    // Entities already in the object would otherwise stay in front of the loaded ones.
    content.entities.clear();
    for (cereal::size_type i = 0; i < size; ++i) {
        GeometryEntity entity;
        std::int32_t kind = 0;
        std::uint32_t value = 0;
        ar(entity.assemblyPath.indices, kind, value);
        if (kind == 0) {
            entity.descriptor = vngeo::d3::EdgeDescriptor{value};
        } else if (kind == 1) {
            entity.descriptor = vngeo::d3::FaceDescriptor(value);
        } else {
            // An unknown kind ends the load, with the entities read so far left in `content`.
            throw VNCerealException("Invalid geometry entity kind");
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

// The version is not consulted, but its parameter makes cereal store a version number ahead of the
// content. Removing it would change the binary layout.
template <typename Archive>
void serialize(Archive &ar, WorkStepDataContent<WorkStepType::sheet> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("thickness", content.thickness));
}

template <typename Archive>
void serialize(Archive &ar, WorkStepDataContent<WorkStepType::tubeCutting> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("profileExtrusionLength", content.profileExtrusionLength),
       cereal::make_nvp("profileDimensions", content.profileDimensions), cereal::make_nvp("layered", content.layered));
}

// Cereal stores a class version once per archive, with the first object of the type, so later
// objects of the same type follow without one.
template <typename Archive>
void serialize(Archive &ar, WorkStepDataContent<WorkStepType::sheetBending> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("bendDeductions", content.bendDeductions));
}

// Version 0 held the container count alone.
template <typename Archive>
void serialize(Archive &ar, WorkStepDataContent<WorkStepType::packaging> &content, std::uint32_t version)
{
    ar(cereal::make_nvp("containerCount", content.containerCount));
    // For version 0 the weights keep whatever value the object had before the load. Saving passes
    // version 1 and so writes both members.
    if (version >= 1) {
        ar(cereal::make_nvp("containerWeights", content.containerWeights));
    }
}

template <typename Archive>
void serialize(Archive &ar, WorkStepDataContent<WorkStepType::transform> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("commands", content.commands));
}

template <typename Archive>
void serialize(Archive &ar, WorkStepDataContent<WorkStepType::tube> &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("tubeNestingResult", content.tubeNestingResult));
}

} // namespace zorv::cam

// The macro specializes a cereal template and must stand at global scope, hence the full names. A
// changed layout needs a higher number here and a branch on the old one in its function.
CEREAL_CLASS_VERSION(::zorv::cam::BendDeduction, 1)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepDataContent<::zorv::cam::WorkStepType::sheet>, 5)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepDataContent<::zorv::cam::WorkStepType::tubeCutting>, 0)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepDataContent<::zorv::cam::WorkStepType::sheetBending>, 2)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepDataContent<::zorv::cam::WorkStepType::packaging>, 1)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepDataContent<::zorv::cam::WorkStepType::transform>, 0)
CEREAL_CLASS_VERSION(::zorv::cam::WorkStepDataContent<::zorv::cam::WorkStepType::tube>, 0)
CEREAL_CLASS_VERSION(::zorv::cam::CommandContent<::zorv::cam::CommandType::setColor>, 0)
