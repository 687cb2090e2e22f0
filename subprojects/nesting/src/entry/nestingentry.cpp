#include "nesting/entry/nestingentry.hpp"

#include "entry/circlerun.hpp"
#include "entry/clusterrun.hpp"
#include "entry/nestingmode.hpp"
#include "entry/onesheet.hpp"
#include "entry/partorder.hpp"
#include "entry/singlepart.hpp"

#include <algorithm>
#include <limits>

namespace vnnest::api {

namespace {

// The weights of the genetic nestor's fitness measures, in its order.
constexpr std::array<double, 4> fitnessWeights{65.0, 17.0, 1.0, 15.0};

// Calls nestNext until it answers false or maxSteps sheets were added.
template <typename Run>
void stepRun(Run &run, std::int32_t maxSteps)
{
    const std::int64_t limit = maxSteps < 0 ? std::numeric_limits<std::int32_t>::max() : maxSteps;
    for (std::int64_t k = 0; k < limit && run.nestNext(); ++k) {
    }
}

std::vector<Nesting> toNestings(const std::vector<NestedSheet> &sheets)
{
    std::vector<Nesting> nestings;
    nestings.reserve(sheets.size());
    for (const NestedSheet &sheet : sheets) {
        nestings.push_back({0, sheet.placements, sheet.multiplicity});
    }
    return nestings;
}

// The nestor's own check of its settings, made on an empty input before any work, so
// that a search that could not run or never end is refused with the nestor's words.
void checkSearchSettings(const GlobalSettings &settings)
{
    PreparedNesting empty{{}, settings, {}, fitnessWeights};
    [[maybe_unused]] const NestingRun check(std::move(empty));
}

std::vector<NestedSheet> nestGeneral(const std::vector<PreprocessedIop> &parts, const GlobalSettings &settings,
                                     std::int32_t maxSteps, std::uint64_t seed, const SearchBudget &budget,
                                     std::vector<std::int32_t> &unplaceable)
{
    // A limit shorter than the preparation leaves the pairs not computed by half of it to
    // the search, which computes those its sheets need.
    const PreparedNesting prepared =
        prepareNesting(parts, settings, fitnessWeights, nullptr, budget.preparationDeadline());
    unplaceable = unplaceableParts(prepared);
    if (unplaceable.size() == prepared.parts.size() || (settings.allPartsRequired && !unplaceable.empty())) {
        return {};
    }
    if (settings.useClusters) {
        ClusterRun run(prepared, [seed](const PreparedNesting &p) { return nestOneSheet(p, seed); }, budget);
        // Without a cluster the clustered nesting is the plain one, which prepares the
        // polygon tables once instead of before every sheet.
        if (!run.clusters().empty()) {
            stepRun(run, maxSteps);
            return run.sheets();
        }
    }
    NestingRun run(prepared, seed, budget);
    stepRun(run, maxSteps);
    return run.nestings();
}

} // namespace

NestResult nest(std::vector<PreprocessedIop> &parts, const GlobalSettings &settings, std::int32_t maxSteps,
                std::uint64_t seed, std::int64_t callTimeLimit, std::chrono::steady_clock::time_point callStart)
{
    const SearchBudget budget = SearchBudget::after(callTimeLimit, maxSteps, callStart);
    std::sort(parts.begin(), parts.end(), comparePartRecords);
    NestResult result;
    result.parts.reserve(parts.size());
    for (const PreprocessedIop &part : parts) {
        result.parts.push_back({part.polygon, part.netArea, part.limitValue, part.sourceIndex});
    }
    result.boundaries.push_back(settings.boundary);

    switch (nestingMode(parts, settings)) {
    case NestingMode::General:
        checkSearchSettings(settings);
        result.nestings = toNestings(nestGeneral(parts, settings, maxSteps, seed, budget, result.unplaceableParts));
        break;
    case NestingMode::SinglePart:
        if (const std::optional<NestedSheet> sheet = nestSinglePart(settings, parts.front())) {
            result.nestings = toNestings({*sheet});
        } else {
            result.unplaceableParts = {0};
        }
        break;
    case NestingMode::Circles: {
        CircleNestingRun run{std::vector<PreprocessedIop>(parts), GlobalSettings(settings)};
        result.unplaceableParts = run.unplaceable();
        stepRun(run, maxSteps);
        result.nestings = toNestings(run.takeSheets());
        break;
    }
    }
    result.searchLimits = *budget.limits;
    return result;
}

} // namespace vnnest::api
