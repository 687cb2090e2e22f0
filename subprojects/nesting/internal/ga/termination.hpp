#pragma once

// When the search of one boundary stops: a generation limit, a stagnation limit
// (generations without a lower best fitness), a time limit counted from the first test,
// and optionally as soon as the best placement places every instance. A value of 0 leaves
// a limit off; any other value, negative ones too, switches it on.

#include "ga/placementrecords.hpp"

#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace vnnest::ga {

class Termination
{
public:
    Termination(std::int32_t maxGenerations, std::int32_t stagnationGenerations, std::int64_t timeLimit,
                bool stopWhenAllPlaced);

    // The test of the generation loop, on the thread that owns the search: renews the
    // stagnation record and starts the clock. True to stop.
    bool operator()(std::int32_t generation, const BestRecord &best, std::size_t instanceCount);
    // The same test without any write, for the fitness workers of the same generation
    // (the owner's test has already renewed the record and started the clock).
    [[nodiscard]] bool stops(std::int32_t generation, const BestRecord &best, std::size_t instanceCount) const;

    [[nodiscard]] bool hasLimit() const
    {
        return generations.enabled || stagnation.enabled || time.enabled;
    }

private:
    using Clock = std::chrono::steady_clock;

    [[nodiscard]] bool test(std::int32_t generation, const BestRecord &best, std::size_t instanceCount,
                            bool renewing) const;

    struct GenerationCriterion
    {
        bool enabled = false;
        std::int32_t maxGenerations = INT_MAX;
    } generations;
    struct StagnationCriterion
    {
        bool enabled = false;
        std::int32_t stagnationGenerations = INT_MAX;
        double recordedBest = DBL_MAX;
        SharedPlacement recordedPlacement;
        std::int32_t lastImprovingGeneration = 0;
    } stagnation;
    struct TimeCriterion
    {
        bool enabled = false;
        std::int64_t timeLimit = INT64_MAX; // microseconds
        bool started = false;
        Clock::time_point start{};
    } time;
    bool stopWhenAllPlaced = false;
};

} // namespace vnnest::ga
