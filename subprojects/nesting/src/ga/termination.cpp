/*
 * Decides when a genetic search ends: after a number of generations, after a stretch without
 * improvement, after a time limit, or once all instances are placed. One enabled criterion that is
 * met is enough. The owner's call operator first updates the shared stagnation record and starts
 * the clock, then tests; stops runs the same test on that state without changing it.
 */
#include "ga/termination.hpp"

namespace vnnest::ga {

std::size_t placedInstanceCount(const SharedPlacement &placement)
{
    if (!placement) {
        return 0;
    }
    std::size_t count = 0;
    for (const PlacedPartRecord &record : placement->placedParts) {
        count += record.isPlaced() ? 1 : 0;
    }
    return count;
}

Termination::Termination(std::int32_t maxGenerations, std::int32_t stagnationGenerations, std::int64_t timeLimit,
                         bool stopWhenAllPlaced)
    : stopWhenAllPlaced(stopWhenAllPlaced)
{
    // Zero leaves a criterion switched off, here and for the two below.
    if (maxGenerations != 0) {
        generations = {true, maxGenerations};
    }
    if (stagnationGenerations != 0) {
        stagnation.enabled = true;
        stagnation.stagnationGenerations = stagnationGenerations;
    }
    if (timeLimit != 0) {
        time.enabled = true;
        time.timeLimit = timeLimit;
    }
}

bool Termination::operator()(std::int32_t generation, const BestRecord &best, std::size_t instanceCount)
{
    // Lower fitness is better, and an equal value is no improvement. Generation 0 replaces
    // whatever the record held.
    if (stagnation.enabled && (generation == 0 || best.bestFitness < stagnation.recordedBest)) {
        stagnation.recordedBest = best.bestFitness;
        stagnation.recordedPlacement = best.bestPlacement;
        stagnation.lastImprovingGeneration = generation;
    }
    // The clock starts with the owner's first test, so time spent between construction and that
    // test is not counted.
    if (time.enabled && !time.started) {
        time.started = true;
        time.start = Clock::now();
    }
    return test(generation, best, instanceCount, true);
}

bool Termination::stops(std::int32_t generation, const BestRecord &best, std::size_t instanceCount) const
{
    return test(generation, best, instanceCount, false);
}

bool Termination::test(std::int32_t generation, const BestRecord &best, std::size_t instanceCount,
                       bool renewing) const
{
    bool met = false;
    if (generations.enabled) {
        met |= generation >= generations.maxGenerations;
    }
    if (stagnation.enabled) {
        // A renewal (by the owner, just now) is never a stop; the workers see the record
        // their generation's owner test left.
        const bool renewed = renewing ? stagnation.lastImprovingGeneration == generation
                                      : (generation == 0 || best.bestFitness < stagnation.recordedBest);
        if (!renewed) {
            // With the last improvement in generation 12 and a limit of 5, this is met in
            // generation 17.
            met |= std::int64_t(generation) - stagnation.lastImprovingGeneration == stagnation.stagnationGenerations;
        }
    }
    if (time.enabled) {
        const auto now = Clock::now();
        // Microseconds, and 0 as long as the owner has not started the clock.
        const std::int64_t elapsed =
            time.started ? std::chrono::duration_cast<std::chrono::nanoseconds>(now - time.start).count() / 1000 : 0;
        met |= elapsed > time.timeLimit;
    }
    // A missing placement counts as zero placed instances.
    if (stopWhenAllPlaced) {
        met |= placedInstanceCount(best.bestPlacement) == instanceCount;
    }
    return met;
}

} // namespace vnnest::ga
