#pragma once

// Stored forms of the nesting input records; the geometry keeps the forms of vngeo.

#include "zorvbase/graph/nestorinput.hpp"

#include "vngeo/d2/archive.hpp"
#include "vnstd/vnrange.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/vector.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

namespace zorv::cam {

template <typename Archive>
void save(Archive &archive, const NestorInput::Part &part, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("iop", part.iop), cereal::make_nvp("minCount", part.minCount),
            cereal::make_nvp("maxCount", part.maxCount), cereal::make_nvp("fixedRotations", part.fixedRotations));
}

// Sets the part's counts, given as numbers, once they and the part's rotations check: the
// counts must be whole, not below 0 and the least not above the largest (NaN or 1e308
// would otherwise pass for whatever count they wrap to), the rotations angles within a
// turn, in degrees.
inline void setCheckedCounts(NestorInput::Part &part, double minCount, double maxCount)
{
    constexpr std::int64_t mostCopies = std::numeric_limits<std::int32_t>::max();
    part.minCount = static_cast<std::int32_t>(vnrange::whole(minCount, "minCount", 0, mostCopies));
    part.maxCount = static_cast<std::int32_t>(vnrange::whole(maxCount, "maxCount", 0, mostCopies));
    if (part.minCount > part.maxCount) {
        throw VNRangeError("minCount must not be above maxCount");
    }
    for (const double rotation : part.fixedRotations) {
        vnrange::finite(std::abs(rotation), "|fixedRotation|", 0, vnrange::Lower::included, 360);
    }
}

// Everything of the part but its contour, checked by setCheckedCounts.
template <typename Archive>
void loadCountsAndRotations(Archive &archive, NestorInput::Part &part)
{
    double minCount = 0;
    double maxCount = 0;
    archive(cereal::make_nvp("minCount", minCount), cereal::make_nvp("maxCount", maxCount),
            cereal::make_nvp("fixedRotations", part.fixedRotations));
    setCheckedCounts(part, minCount, maxCount);
}

template <typename Archive>
void load(Archive &archive, NestorInput::Part &part, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("iop", part.iop));
    loadCountsAndRotations(archive, part);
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

CEREAL_CLASS_VERSION(zorv::cam::NestorInput::Part, 0);
CEREAL_CLASS_VERSION(zorv::cam::NestorInput, 0);
CEREAL_CLASS_VERSION(zorv::cam::NestorConfig, 0);
