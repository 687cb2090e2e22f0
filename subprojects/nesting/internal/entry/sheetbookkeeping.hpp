#pragma once

// The per-part counters of a run that produces sheets one by one, and the small queries
// on lists of sheets. A run counts every instance of every sheet, multiplicities
// included, against the minimum and maximum of the part records.

#include "nesting/api/nestingrecords.hpp"

#include <cstdint>
#include <vector>

namespace vnnest {

struct PartCounters
{
    std::vector<std::int32_t> placed;
    std::vector<std::uint8_t> minReached; // 0 or 1; only ever set
    std::vector<std::uint8_t> maxReached; // 0 or 1; only ever set

    explicit PartCounters(std::size_t partCount = 0);

    // The last sheet may be produced once more without exceeding any maximum. False
    // without sheets; true without part records.
    [[nodiscard]] bool canRepeatLast(const std::vector<api::PreprocessedIop> &parts,
                                     const std::vector<NestedSheet> &sheets) const;
    // Adds the sheet's instances once; returns them per part.
    std::vector<std::int64_t> account(const std::vector<api::PreprocessedIop> &parts, const NestedSheet &sheet);
    [[nodiscard]] bool allMaxReached() const;
};

// Sum of the multiplicities.
[[nodiscard]] std::uint32_t countSheets(const std::vector<NestedSheet> &sheets);
// Instances of the part over the layouts, multiplicities not applied.
[[nodiscard]] std::uint32_t countPartInstancesInSheets(std::uint32_t partIndex, const std::vector<NestedSheet> &sheets);
// The share of the boundary area (as stored in the settings) that the placements leave
// free; 1 without placements. A part counts with its net area or its outer area.
[[nodiscard]] double wasteRatio(const std::vector<api::NestedPart> &placements,
                                const std::vector<api::PreprocessedIop> &parts, const api::GlobalSettings &settings,
                                bool useNetArea);

} // namespace vnnest
