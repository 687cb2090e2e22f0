#pragma once

// Stored form of the creation options: the two flags only; the type the options were made
// for is not stored and reads back undefined.

#include "zorvbase/cam/workstep.hpp"

#include "vngeo/vngeoarchive.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/optional.hpp>

#include <cstdint>
#include <optional>

namespace zorv::cam {

template <typename Archive>
void save(Archive &ar, const CreateWorkStepOptions &options, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("flipSide", options.flipSide), cereal::make_nvp("bendCorrection", options.bendCorrection));
}

// Version 2 held an optional 8-byte value after the flags, read and dropped.
template <typename Archive>
void load(Archive &ar, CreateWorkStepOptions &options, std::uint32_t version)
{
    vngeo::Internal::loadFlag(ar, "flipSide", options.flipSide);
    vngeo::Internal::loadFlag(ar, "bendCorrection", options.bendCorrection);
    options.workStepType = WorkStepType::undefined;
    if (version == 2) {
        std::optional<std::uint64_t> dropped;
        vngeo::Internal::loadOptional(ar, "dropped", dropped);
    }
}

} // namespace zorv::cam

CEREAL_CLASS_VERSION(::zorv::cam::CreateWorkStepOptions, 3)
