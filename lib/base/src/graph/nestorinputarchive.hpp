/*
 * Lets cereal save and load the nesting input records through one function per type, so the field
 * order and the names given to make_nvp are part of the stored form and must stay stable for
 * existing data.
 */
#pragma once

// Stored forms of the nesting input records; the geometry keeps the forms of vngeo.

#include "graph/nestorinput.hpp"

#include <d2/archive.hpp>

#include <cereal/cereal.hpp>
#include <cereal/types/vector.hpp>

#include <cstdint>

namespace zorv::cam {

template <typename Archive>
void serialize(Archive &archive, NestorInput::Part &part, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("iop", part.iop), cereal::make_nvp("minCount", part.minCount),
            cereal::make_nvp("maxCount", part.maxCount), cereal::make_nvp("fixedRotations", part.fixedRotations));
}

template <typename Archive>
void serialize(Archive &archive, NestorInput &input, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("parts", input.parts), cereal::make_nvp("targetBoundary", input.targetBoundary),
            cereal::make_nvp("nestingDistance", input.nestingDistance));
}

template <typename Archive>
void serialize(Archive &archive, NestorConfig &config, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("timeout", config.timeout),
            cereal::make_nvp("numRelevantNestings", config.numRelevantNestings));
}

} // namespace zorv::cam

// These numbers are written with the data and handed back on loading. The functions above ignore
// them, so a changed layout needs a higher number and a branch on it.
CEREAL_CLASS_VERSION(zorv::cam::NestorInput::Part, 0);
CEREAL_CLASS_VERSION(zorv::cam::NestorInput, 0);
CEREAL_CLASS_VERSION(zorv::cam::NestorConfig, 0);
