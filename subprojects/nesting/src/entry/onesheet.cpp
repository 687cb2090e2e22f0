/*
 * Searches a single sheet on its own copy of the prepared input, so the caller's input stays
 * unchanged.
 */
#include "entry/onesheet.hpp"

#include "nesting/ga/nestingrun.hpp"

namespace vnnest {

OneSheetResult nestOneSheet(const PreparedNesting &prepared, std::uint64_t seed)
{
    NestingRun run(PreparedNesting(prepared), seed);
    const bool nested = run.nestNext();
    return {nested, run.nestings()};
}

} // namespace vnnest
