// When the search of a boundary stops: generation, stagnation, time and all-placed
// criteria, and the read-only test of the fitness workers.

#include "ga/termination.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

using vnnest::ga::BestRecord;
using vnnest::ga::PlacementRecord;
using vnnest::ga::Termination;

// The first generation at which the loop's test says stop, below `cap`; the best value
// falls to values[g] at the generations listed.
int firstStop(Termination termination, const std::map<int, double> &drops = {}, int cap = 1000)
{
    BestRecord best;
    for (int g = 0; g < cap; ++g) {
        if (const auto drop = drops.find(g); drop != drops.end()) {
            best.bestFitness = drop->second;
        }
        if (termination(g, best, 1)) {
            return g;
        }
    }
    return -1;
}

TEST(Termination, CriteriaAndTheirLimits)
{
    struct Case
    {
        const char *name;
        Termination termination;
        std::map<int, double> drops;
        int stop;
    };
    const Case cases[] = {
        {"all off", Termination(0, 0, 0, false), {}, -1},
        {"50 generations", Termination(50, 0, 0, false), {}, 50},
        {"negative generation limit", Termination(-1, 0, 0, false), {}, 0},
        {"negative time limit", Termination(0, 0, -5, false), {}, 0},
        // First best found by generation 0, seen at 1; stops 10 later.
        {"stagnation 10", Termination(0, 10, 0, false), {{1, 5.0}}, 11},
        {"stagnation, lowered at 5 and 14", Termination(0, 10, 0, false), {{5, 4.0}, {14, 3.0}}, 24},
        {"an equal value is no improvement", Termination(0, 10, 0, false), {{5, 4.0}, {9, 4.0}}, 15},
        {"the earliest criterion wins", Termination(30, 10, 0, false), {{5, 4.0}}, 15},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(firstStop(c.termination, c.drops), c.stop) << c.name;
    }
}

TEST(Termination, TimeCountsFromTheFirstTest)
{
    Termination termination(0, 0, 20000, false); // 20 ms
    const BestRecord best;
    std::this_thread::sleep_for(std::chrono::milliseconds(40)); // before the first test: not counted
    EXPECT_FALSE(termination(0, best, 1));
    EXPECT_FALSE(termination.stops(0, best, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_TRUE(termination.stops(1, best, 1));
    EXPECT_TRUE(termination(1, best, 1));
    // A copy carries the started clock.
    Termination copy = termination;
    EXPECT_TRUE(copy.stops(1, best, 1));
    EXPECT_FALSE(Termination(0, 0, 20000, false).stops(5, best, 1)); // an unstarted clock has no elapsed time
}

TEST(Termination, AllPlaced)
{
    auto placement = std::make_shared<PlacementRecord>();
    placement->placedParts.resize(5);
    for (int i : {0, 2, 3}) {
        placement->placedParts[i].position = {i, 0};
    }
    Termination termination(0, 0, 0, true);
    EXPECT_FALSE(termination(0, BestRecord{}, 3)); // nothing found yet
    EXPECT_TRUE(termination(0, BestRecord{1.0, placement}, 3));
    EXPECT_FALSE(termination(0, BestRecord{1.0, placement}, 4));
    EXPECT_FALSE(Termination(0, 0, 0, false)(0, BestRecord{1.0, placement}, 3)); // off
}

TEST(Termination, WorkerTestsWriteNothing)
{
    // Workers of generation 0 test before any owner test renews the record; they must not
    // count as a renewal, or the owner's stagnation count would shift.
    Termination termination(0, 3, 0, false);
    BestRecord best;
    EXPECT_FALSE(termination(0, best, 1));
    best.bestFitness = 2.0;
    for (int g = 1; g <= 3; ++g) {
        EXPECT_FALSE(termination.stops(g, best, 1)); // a lower value: no stop, no write
    }
    EXPECT_FALSE(termination(1, best, 1)); // the owner renews at 1
    EXPECT_FALSE(termination(3, best, 1));
    EXPECT_TRUE(termination.stops(4, best, 1));
    EXPECT_TRUE(termination(4, best, 1));
}

} // namespace
