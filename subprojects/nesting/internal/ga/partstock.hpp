#pragma once

// The bookkeeping of part instances of a nesting run: what was placed so far, which parts
// can never be placed, whether the last sheet may be produced once more, and how many
// instances to offer a fresh boundary.

#include "nesting/api/nestingrecords.hpp"
#include "ga/placementrecords.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vnnest {

// A boundary is never offered more instances than this: the chromosomes would outgrow
// memory long before a sheet could hold them.
inline constexpr std::int64_t maxDemandInstances = 65536;

struct PartStock
{
    std::shared_ptr<const nesting::Input> input;
    std::vector<std::int32_t> excludedParts; // never offered
    std::vector<std::int32_t> placedCounts;
    std::vector<PartDemand> demand; // of the boundary being nested

    void add(std::uint32_t partIndex, std::int32_t count) { placedCounts[partIndex] += count; }
    // Every part of the sheet still has that many instances left.
    [[nodiscard]] bool canRepeat(const NestedSheet &sheet) const;
    std::vector<PartDemand> nextDemand(double boundaryArea);
    // The whole remaining stock when its area fits the boundary, else halved (up to six
    // times) down to the last set whose area still exceeds it; then halved further while it
    // holds more than maxDemandInstances instances.
    [[nodiscard]] std::vector<PartDemand> computeDemand(double boundaryArea) const;
};

} // namespace vnnest
