/*
 * Shares a time budget and a sheet limit among the searches of a nesting run. The start, the sheet
 * limit and an optional deadline are fixed once; before a search, limit turns the time left at
 * that moment into a time limit and a cut-off in its settings. The sheet estimates are separate:
 * sheetsToCome derives one from the part area still unplaced, and sheetsLeft caps an estimate by
 * the sheet limit.
 */
#include "nesting/ga/searchbudget.hpp"

#include <algorithm>
#include <cmath>

namespace vnnest {

namespace {

// The share of a sheet that its parts cover in a typical nesting, for the estimate of the
// sheets still to come.
constexpr double expectedSheetFill = 0.85;

} // namespace

SearchBudget SearchBudget::after(std::int64_t microseconds, std::int64_t sheetLimit,
                                 std::chrono::steady_clock::time_point start)
{
    SearchBudget budget;
    budget.start = start;
    budget.sheetLimit = sheetLimit;
    // Zero or less means no deadline, and limit then leaves the search settings as they are.
    if (microseconds > 0) {
        budget.deadline = budget.start + std::chrono::microseconds(microseconds);
    }
    return budget;
}

void SearchBudget::limit(api::GeneticAlgorithmSettings &search, double weight, double searchesToCome) const
{
    using std::chrono::microseconds;
    const auto now = std::chrono::steady_clock::now();
    if (deadline) {
        const auto left = std::chrono::duration_cast<microseconds>(*deadline - now).count();
        // With 10 s left, weight 1 and 4 searches to come, the share is 2,500,000 microseconds.
        const double share = static_cast<double>(left) * weight / std::max(1.0, searchesToCome);
        // A passed deadline makes the share negative. It becomes 1 and not 0, since a time limit
        // of 0 counts as none in the next line.
        const std::int64_t micros = share >= 1 ? static_cast<std::int64_t>(share) : 1;
        search.timeLimit = search.timeLimit > 0 ? std::min(search.timeLimit, micros) : micros;
        search.cutOff = search.cutOff ? std::min(*search.cutOff, *deadline) : *deadline;
    }
    limits->push_back({std::chrono::duration_cast<microseconds>(now - start).count(), search.timeLimit});
}

double SearchBudget::sheetsLeft(double estimate, const std::vector<NestedSheet> &produced) const
{
    if (sheetLimit < 0) {
        return std::max(1.0, estimate);
    }
    std::int64_t sheets = 0;
    for (const NestedSheet &sheet : produced) {
        sheets += sheet.multiplicity;
    }
    // With a limit of 10 and 7 sheets produced, an estimate of 5 becomes 3; a used-up limit still
    // gives 1.
    return std::max(1.0, std::min(estimate, static_cast<double>(sheetLimit - sheets)));
}

std::optional<std::chrono::steady_clock::time_point> SearchBudget::preparationDeadline() const
{
    if (!deadline) {
        return std::nullopt;
    }
    const auto now = std::chrono::steady_clock::now();
    return *deadline > now ? now + (*deadline - now) / 2 : now;
}

double sheetsToCome(const std::vector<api::PreprocessedIop> &parts, const std::vector<std::int32_t> &placed,
                    double boundaryArea)
{
    double area = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Parts beyond the end of `placed` count as not placed at all.
        const std::int64_t left = std::int64_t{parts[i].maxCount} - (i < placed.size() ? placed[i] : 0);
        if (left > 0 && std::isfinite(parts[i].netArea)) {
            area += static_cast<double>(left) * parts[i].netArea;
        }
    }
    // Written as a negation so that NaN ends up here too.
    if (!(boundaryArea > 0)) {
        return 1;
    }
    return std::max(1.0, std::ceil(area / (boundaryArea * expectedSheetFill)));
}

} // namespace vnnest
