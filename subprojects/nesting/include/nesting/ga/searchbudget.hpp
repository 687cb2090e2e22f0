#pragma once

// The wall-clock budget of one whole nesting call, shared out among its boundary
// searches: each search gets its share of what remains, so that the call ends within the
// budget plus the first generation of a search that starts when nothing is left (a
// search always evaluates its first generation in full, so that it places its parts).

#include "nesting/api/globalsettings.hpp"
#include "nesting/api/nestingrecords.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vnnest {

struct SearchBudget
{
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // The limits of the searches so far, in order; one record for every copy of the budget,
    // since the searches of a call run one after the other on its thread.
    std::shared_ptr<std::vector<api::SearchLimit>> limits = std::make_shared<std::vector<api::SearchLimit>>();
    // The most sheets the call produces (its step limit, repetitions included); negative
    // for no bound.
    std::int64_t sheetLimit = -1;

    // A budget of the given microseconds from `start` (the start of the caller's work, which
    // may have prepared the parts before); 0 or less for none, which still records the
    // searches' own limits.
    [[nodiscard]] static SearchBudget after(std::int64_t microseconds, std::int64_t sheetLimit = -1,
                                            std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now());


    // The sheets still to come: the estimate, but no more than the sheet limit leaves after
    // the sheets produced so far; at least 1.
    [[nodiscard]] double sheetsLeft(double estimate, const std::vector<NestedSheet> &produced) const;

    // Lowers the search's time limit to `weight` times the remaining time over
    // `searchesToCome` (this search included), and to one microsecond, which leaves only
    // the first generation, once nothing remains; the deadline becomes the search's cut-off.
    // Without a deadline the limit stays. Either way the search's limit is recorded.
    void limit(api::GeneticAlgorithmSettings &search, double weight, double searchesToCome) const;

    // The time by which a preparation of the polygon tables hands the pairs it has not
    // computed to the search: half of what remains; none without a deadline.
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> preparationDeadline() const;
};

// The sheets that the part instances still wanted (up to each record's maxCount) need at a
// fill one may expect of a nesting; at least 1.
[[nodiscard]] double sheetsToCome(const std::vector<api::PreprocessedIop> &parts, const std::vector<std::int32_t> &placed,
                                  double boundaryArea);

} // namespace vnnest
