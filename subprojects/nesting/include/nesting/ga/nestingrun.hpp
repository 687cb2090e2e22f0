#pragma once

// The plain nesting run: fills one sheet after another with the parts of a prepared
// nesting. A step either repeats the last sheet, when the remaining counts allow it, or
// offers a demand of part instances to a fresh boundary search (a seeded genetic
// algorithm on worker threads) and keeps its best layout as a new sheet.

#include "nesting/api/nestingrecords.hpp"
#include "nesting/ga/searchbudget.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vnnest {

struct PreparedNesting;

// The seed of every random engine of a run unless the caller chooses another.
inline constexpr std::uint64_t defaultNestingSeed = 122179;

class NestingRun
{
public:
    // Keeps its own copy of the input. Throws VNexception for settings under which the
    // search cannot run or never ends (population below 2, elite count outside
    // [0, population], no generation, stagnation or time limit).
    // With a budget, each boundary search gets its share of the time that remains.
    explicit NestingRun(PreparedNesting input, std::uint64_t seed = defaultNestingSeed, SearchBudget budget = {});
    NestingRun(NestingRun &&) noexcept;
    NestingRun &operator=(NestingRun &&) noexcept;
    ~NestingRun();

    // One sheet more: true when the last sheet was repeated or a new one was added;
    // false once nothing is left to place or a fresh sheet takes no part. No worker
    // thread outlives the call.
    bool nestNext();

    // The sheets in the order they were produced; part indices are those of the input.
    [[nodiscard]] const std::vector<NestedSheet> &nestings() const;
    // Instances placed so far per part, multiplicities applied.
    [[nodiscard]] const std::vector<std::int32_t> &placedCounts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace vnnest
