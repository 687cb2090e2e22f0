/*
 * Counts the instances of each part on the sheets made so far and measures how well a sheet is
 * used. A run passes each new or repeated sheet to account, and the counters then decide whether
 * the last sheet fits the demand once more and whether all parts are done. The free functions only
 * sum over sheets or placements and keep no state.
 */
#include "entry/sheetbookkeeping.hpp"

#include <algorithm>
#include <cmath>

namespace vnnest {

PartCounters::PartCounters(std::size_t partCount)
    : placed(partCount, 0)
    , minReached(partCount, 0)
    , maxReached(partCount, 0)
{
}

bool PartCounters::canRepeatLast(const std::vector<api::PreprocessedIop> &parts,
                                 const std::vector<NestedSheet> &sheets) const
{
    if (sheets.empty()) {
        return false;
    }
    const NestedSheet &last = sheets.back();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // With a maximum of 10, 8 placed and 4 on the last sheet, only 2 remain and the repeat is
        // refused. One such part is enough.
        const std::int64_t remaining = std::int64_t{parts[i].maxCount} - placed[i];
        if (countPartInstances(static_cast<std::uint32_t>(i), last) > remaining) {
            return false;
        }
    }
    return true;
}

std::vector<std::int64_t> PartCounters::account(const std::vector<api::PreprocessedIop> &parts,
                                                const NestedSheet &sheet)
{
    // Returns what this sheet added per part, in the order of parts.
    std::vector<std::int64_t> added(parts.size(), 0);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        added[i] = countPartInstances(static_cast<std::uint32_t>(i), sheet);
        placed[i] = static_cast<std::int32_t>(placed[i] + added[i]);
        if (placed[i] >= parts[i].minCount) {
            minReached[i] = 1;
        }
        if (placed[i] >= parts[i].maxCount) {
            maxReached[i] = 1;
        }
    }
    return added;
}

bool PartCounters::allMaxReached() const
{
    // True as well when there are no parts, so an empty run counts as finished.
    return std::all_of(maxReached.begin(), maxReached.end(), [](std::uint8_t f) { return f != 0; });
}

std::uint32_t countSheets(const std::vector<NestedSheet> &sheets)
{
    std::uint32_t n = 0;
    for (const NestedSheet &sheet : sheets) {
        // Sheets with multiplicities 1, 4 and 1 count as 6.
        n += sheet.multiplicity;
    }
    return n;
}

std::uint32_t countPartInstancesInSheets(std::uint32_t partIndex, const std::vector<NestedSheet> &sheets)
{
    std::uint32_t n = 0;
    for (const NestedSheet &sheet : sheets) {
        n += static_cast<std::uint32_t>(countPartInstances(partIndex, sheet));
    }
    return n;
}

double wasteRatio(const std::vector<api::NestedPart> &placements, const std::vector<api::PreprocessedIop> &parts,
                  const api::GlobalSettings &settings, bool useNetArea)
{
    if (placements.empty()) {
        return 1.0;
    }
    const double boundaryArea = settings.boundary.area;
    double used = 0;
    for (const api::NestedPart &p : placements) {
        const api::PreprocessedIop &part = parts.at(p.partIndex);
        // Without useNetArea a part counts with its whole outer contour, holes included. Parts
        // covering 75 of a boundary of 100 give a ratio of 0.25.
        used += useNetArea ? part.netArea : part.polygon.outerPolygon.area();
    }
    return (boundaryArea - used) / boundaryArea;
}

} // namespace vnnest
