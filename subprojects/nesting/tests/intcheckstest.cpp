// The invariant checks of integer polygons: wrong orientations, short rings and crossing
// edges are named, rings that touch pass; and the pieces of unions of random triangles
// keep the invariants.

#include "inttestsupport.hpp"

#include "intpolygon/intchecks.hpp"
#include "intpolygon/polygonsets.hpp"

#include "testsupport.hpp"
#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace {

using vngeo::d2::checkIntegerPolygons;
using vngeo::d2::IntegerPolygon;
using vngeo::d2::IntegerRing;

// What the check says: empty when it passes.
constexpr auto failureOf = [](auto &&check) { return zorvtest::thrownMessage<VNexception>(check); };

// Takes the ring by value, so the caller's ring keeps its order while the copy changes its
// direction of travel.
IntegerRing reversed(IntegerRing ring)
{
    std::reverse(ring.begin(), ring.end());
    return ring;
}

TEST(IntegerChecks, PolygonConventions)
{
    const IntegerRing square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Listed clockwise, opposite to the square, as the checks demand of holes.
    const IntegerRing hole{{2, 2}, {2, 8}, {8, 8}, {8, 2}};
    struct Case
    {
        std::string name;
        std::vector<IntegerPolygon> polygons;
        std::string failure; // a part of the message; empty: passes
    };
    const std::vector<Case> cases = {
        {"square with hole", {{square, {hole}}}, ""},
        {"hole touching the outer ring", {{square, {{{0, 5}, {5, 8}, {5, 2}}}}}, ""},
        {"squares sharing an edge", {{square, {}}, {{{10, 0}, {20, 0}, {20, 10}, {10, 10}}, {}}}, ""},
        {"clockwise outer ring", {{reversed(square), {}}}, "outer ring is not counter-clockwise"},
        {"counter-clockwise hole", {{square, {reversed(hole)}}}, "hole 0 is not clockwise"},
        {"two points", {{{{0, 0}, {5, 5}}, {}}}, "fewer than three points"},
        {"folded ring", {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, -2}}, {}}}, "crosses"},
        {"overlapping pieces", {{square, {}}, {{{5, 5}, {15, 5}, {15, 15}, {5, 15}}, {}}}, "crosses"},
    };
    for (const Case &c : cases) {
        // The second argument is the context that the check puts in front of its message; the test
        // of the prefix below depends on it.
        const std::string failure = failureOf([&] { checkIntegerPolygons(c.polygons, "test"); });
        if (c.failure.empty()) {
            EXPECT_EQ(failure, "") << c.name;
        } else {
            EXPECT_NE(failure.find(c.failure), std::string::npos) << c.name << ": " << failure;
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix.
            EXPECT_EQ(failure.rfind("test: ", 0), 0U) << c.name << ": " << failure;
        }
    }
}

TEST(IntegerChecks, PiecesOfRandomUnions)
{
    // A fixed seed repeats the same triangles in each run with a given standard library; the
    // distribution's mapping may differ between libraries.
    std::mt19937 random(1229);
    std::uniform_int_distribution<std::int32_t> coordinate(-1000, 1000);
    for (int round = 0; round < 20; ++round) {
        vngeo::d2::PolygonSet set;
        for (int k = 0; k < 8; ++k) {
            // The triangles come in either direction and may be degenerate; they go into the set
            // as drawn. Braced lists are evaluated left to right, which keeps the sequence of
            // coordinates well defined.
            const IntegerRing triangle{{coordinate(random), coordinate(random)},
                                       {coordinate(random), coordinate(random)},
                                       {coordinate(random), coordinate(random)}};
            // Triangles 2 and 5 are cut out and the other six united, so the pieces can have holes
            // and notches as well as crossings of outlines.
            set = k % 3 == 2 ? vngeo::d2::subtractRing(set, triangle) : vngeo::d2::uniteRing(set, triangle);
        }
        const std::vector<IntegerPolygon> pieces = vngeo::d2::Internal::polygonsOf(set);
        // The check covers all pieces of a round together, since edges of different pieces must
        // not cross either.
        EXPECT_EQ(failureOf([&] { checkIntegerPolygons(pieces, "pieces"); }), "") << "round " << round;
    }
}

} // namespace
