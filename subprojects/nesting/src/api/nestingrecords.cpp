/*
 * Counts how many placements on one sheet carry a given part index; an empty sheet gives 0.
 */
#include "nesting/api/nestingrecords.hpp"

#include <algorithm>

namespace vnnest {

std::int64_t countPartInstances(std::uint32_t partIndex, const NestedSheet &sheet)
{
    return std::count_if(sheet.placements.begin(), sheet.placements.end(),
                         [&](const api::NestedPart &p) { return p.partIndex == partIndex; });
}

} // namespace vnnest
