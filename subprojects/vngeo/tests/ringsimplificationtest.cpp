// Simple rings from self-crossing integer rings: the cleaning, the split at crossings, the
// cycle walk and the choice of the largest cycle, also after moves with a known effect.

#include "vngeo/d2/integerring.hpp"
#include "vngeo/d2/ringsimplification.hpp"
#include "integertestsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>

namespace {

using namespace vngeo::d2;
using namespace inttest;

IntegerRing mapped(IntegerRing ring, const std::function<IntPoint(const IntPoint &)> &f)
{
    std::transform(ring.begin(), ring.end(), ring.begin(), f);
    return ring;
}

struct SimplifyCase
{
    const char *name;
    IntegerRing ring;
    IntegerRing expected;
    // The result starts where the expected ring does; else any start on the cycle.
    bool sameStart = true;
};

void PrintTo(const SimplifyCase &c, std::ostream *os)
{
    *os << c.name;
}

class ToSimpleRing : public testing::TestWithParam<SimplifyCase>
{
};

TEST_P(ToSimpleRing, GivesTheLargestCycleInTheRingsDirection)
{
    const SimplifyCase &c = GetParam();
    const IntegerRing result = toSimpleRing(c.ring);
    if (c.sameStart) {
        EXPECT_EQ(result, c.expected);
    } else {
        EXPECT_TRUE(sameCycle(result, c.expected)) << testing::PrintToString(result);
    }
    EXPECT_TRUE(isSimpleRing(result));
}

TEST_P(ToSimpleRing, MovesAlongWithTheRing)
{
    // Turned by 90 degrees, translated far beyond 16-bit differences and scaled up: the
    // same cycle, moved alike. The start point moved along the ring leaves the cycle.
    const SimplifyCase &c = GetParam();
    const std::vector<std::pair<const char *, std::function<IntPoint(const IntPoint &)>>> moves{
        {"turned", [](const IntPoint &p) { return IntPoint{-p.y, p.x}; }},
        {"translated", [](const IntPoint &p) { return IntPoint{p.x - 1'500'000'000, p.y + 1'000'000'000}; }},
        {"scaled", [](const IntPoint &p) { return IntPoint{p.x * 40'000'000, p.y * 40'000'000}; }}};
    for (const auto &[name, move] : moves) {
        EXPECT_TRUE(sameCycle(toSimpleRing(mapped(c.ring, move)), mapped(c.expected, move))) << name;
    }
    const std::size_t n = c.ring.size();
    if (!c.expected.empty() && n > 3 && c.ring != c.expected) {
        for (std::size_t start = 1; start < n; ++start) {
            EXPECT_TRUE(sameCycle(toSimpleRing(rotatedStart(c.ring, start)), c.expected)) << "start " << start;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToSimpleRing,
    testing::Values(
        SimplifyCase{"simpleUnchanged", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        SimplifyCase{"empty", {}, {}},
        SimplifyCase{"threePointsFoldedBack", {{0, 0}, {5, 0}, {0, 0}}, {{0, 0}, {5, 0}, {0, 0}}},
        SimplifyCase{"threePointsRepeated", {{0, 0}, {0, 0}, {3, 3}}, {{0, 0}, {0, 0}, {3, 3}}},
        SimplifyCase{"figureEight", {{0, 0}, {30, 10}, {20, 0}, {0, 20}}, {{0, 0}, {15, 5}, {0, 20}}},
        SimplifyCase{"equalLobes", {{0, 0}, {30, 10}, {30, 0}, {0, 10}}, {{30, 0}, {15, 5}, {30, 10}}},
        SimplifyCase{"repeatedPoint", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        SimplifyCase{"spike", {{0, 0}, {10, 0}, {15, 0}, {10, 0}, {10, 10}, {0, 10}},
                     {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        SimplifyCase{"forthAndBack", {{0, 0}, {10, 0}, {5, 0}, {20, 0}}, {}},
        // Two squares joined at the corner (10, 10), traced as one ring: the larger one.
        SimplifyCase{"touchingSquares", {{0, 0}, {10, 0}, {10, 10}, {14, 10}, {14, 14}, {10, 14}, {10, 10}, {0, 10}},
                     {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
        // Clockwise with a small counter-clockwise loop at a corner.
        SimplifyCase{"clockwiseWithLoop", {{0, 0}, {0, 10}, {10, 10}, {10, -2}, {12, -2}, {12, 2}, {8, 0}},
                     {{8, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 1}}, false}),
    [](const testing::TestParamInfo<SimplifyCase> &info) { return std::string(info.param.name); });

TEST(ToSimpleRing, OfEqualCyclesTheFirstFoundStays)
{
    // Two equal counter-clockwise squares joined at (10, 10). The walk starts at (10, 0),
    // the vertex of fewest edges created first, turns right at the joint and closes the
    // upper square first.
    const IntegerRing ring{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}};
    EXPECT_EQ(toSimpleRing(ring), (IntegerRing{{10, 10}, {20, 10}, {20, 20}, {10, 20}}));
}

TEST(ToSimpleRing, StarsAndNearCollinearCrossingsEndSimple)
{
    // A pentagram gives its outline of ten points; thin bow ties and a fan of nearly
    // parallel edges have crossings between grid points that the split rounds.
    const IntegerRing star{{0, 100}, {-59, -81}, {95, 31}, {-95, 31}, {59, -81}};
    const IntegerRing outline = toSimpleRing(star);
    EXPECT_EQ(outline.size(), 10u) << testing::PrintToString(outline);
    EXPECT_TRUE(isSimpleRing(outline));
    const std::vector<IntegerRing> rings{
        {{0, 0}, {10000, 1}, {10000, 0}, {0, 1}},
        {{0, 0}, {10000, 3}, {10000, 0}, {0, 2}},
        {{0, 0}, {20000, 7}, {20001, 0}, {3, 9}, {19999, 2}, {1, 5}},
        {{0, 0}, {30000, 1}, {30000, 3}, {1, 2}, {29999, 0}, {30001, 5}, {0, 4}}};
    for (const IntegerRing &ring : rings) {
        const IntegerRing result = toSimpleRing(ring);
        EXPECT_TRUE(isSimpleRing(result)) << testing::PrintToString(ring) << " -> " << testing::PrintToString(result);
    }
}

std::int64_t doubledArea(const IntegerRing &ring)
{
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const IntPoint &p = ring[i];
        const IntPoint &q = ring[(i + 1) % ring.size()];
        sum += std::int64_t(p.x) * q.y - std::int64_t(q.x) * p.y;
    }
    return sum;
}

TEST(ToSimpleRing, RandomSelfCrossingRingsGiveSimpleRingsInTheirDirection)
{
    // Seeded random rings on a small grid (many collinear and near-collinear crossings)
    // and on a grid spanning most of the 32-bit range.
    std::minstd_rand random(7);
    int repaired = 0;
    for (const std::int32_t span : {40, 2'000'000'000}) {
        std::uniform_int_distribution<std::int32_t> coordinate(-span / 2, span / 2);
        std::uniform_int_distribution<std::size_t> count(4, 24);
        for (int k = 0; k < 300; ++k) {
            IntegerRing ring(count(random));
            for (IntPoint &p : ring) {
                p = {coordinate(random), coordinate(random)};
            }
            const IntegerRing result = toSimpleRing(ring);
            const std::string shown = testing::PrintToString(ring) + " -> " + testing::PrintToString(result);
            if (result.empty() || result == ring) {
                continue;
            }
            ++repaired;
            EXPECT_TRUE(isSimpleRing(result)) << shown;
            EXPECT_EQ(doubledArea(result) > 0, doubledArea(ring) > 0) << shown;
            EXPECT_NE(doubledArea(result), 0) << shown;
        }
    }
    // Nearly all random rings cross themselves; the checks above must have run on them.
    EXPECT_GT(repaired, 500);
}

TEST(CrossingGraph, EdgeThroughACornerIsSplitThere)
{
    // Edge (0,0)-(10,0) passes through the corner (5,0) of the ring.
    const IntegerRing ring{{0, 0}, {10, 0}, {10, 5}, {5, 0}, {5, 5}, {0, 5}};
    const CrossingGraph graph = crossingGraph(ring);
    std::size_t corner = boost::num_vertices(graph);
    for (std::size_t v = 0; v < boost::num_vertices(graph); ++v) {
        if (graph[v] == IntPoint{5, 0}) {
            corner = v;
        }
    }
    ASSERT_LT(corner, boost::num_vertices(graph));
    EXPECT_EQ(boost::in_degree(corner, graph), 2u);
    EXPECT_EQ(boost::out_degree(corner, graph), 2u);
    EXPECT_EQ(boost::num_vertices(graph), ring.size());
    EXPECT_EQ(boost::num_edges(graph), ring.size() + 1);
}

TEST(CrossingGraph, CrossingBecomesOneVertexAndNoPointRepeats)
{
    const CrossingGraph graph = crossingGraph({{0, 0}, {30, 10}, {20, 0}, {0, 20}});
    ASSERT_EQ(boost::num_vertices(graph), 5u);
    EXPECT_EQ(boost::num_edges(graph), 6u);
    for (std::size_t v = 0; v < boost::num_vertices(graph); ++v) {
        for (std::size_t w = v + 1; w < boost::num_vertices(graph); ++w) {
            EXPECT_NE(graph[v], graph[w]);
        }
    }
}

struct MeetingCase
{
    const char *name;
    IntegerSegment a;
    IntegerSegment b;
    bool touch;
    IntPoint point;
};

void PrintTo(const MeetingCase &c, std::ostream *os)
{
    *os << c.name;
}

class SegmentsMeeting : public testing::TestWithParam<MeetingCase>
{
};

TEST_P(SegmentsMeeting, TouchAndCrossingPoint)
{
    const MeetingCase &c = GetParam();
    EXPECT_EQ(segmentsTouch(c.a, c.b), c.touch);
    EXPECT_EQ(segmentsTouch(c.b, c.a), c.touch);
    if (c.touch) {
        EXPECT_EQ(crossingPoint(c.a, c.b), c.point);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentsMeeting,
    testing::Values(MeetingCase{"cross", {{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, true, {5, 5}},
                    MeetingCase{"crossOffGrid", {{0, 0}, {30, 10}}, {{20, 0}, {0, 20}}, true, {15, 5}},
                    MeetingCase{"sharedStart", {{0, 0}, {10, 0}}, {{0, 0}, {0, 10}}, true, {0, 0}},
                    MeetingCase{"sharedEnd", {{0, 0}, {10, 0}}, {{10, 5}, {10, 0}}, true, {10, 0}},
                    MeetingCase{"endOnInterior", {{0, 0}, {10, 0}}, {{5, 0}, {5, 5}}, true, {5, 0}},
                    MeetingCase{"parallel", {{0, 0}, {10, 0}}, {{0, 1}, {10, 1}}, false, {}},
                    MeetingCase{"apart", {{0, 0}, {10, 10}}, {{20, 0}, {11, 9}}, false, {}},
                    MeetingCase{"collinearApart", {{0, 0}, {10, 0}}, {{11, 0}, {20, 0}}, false, {}},
                    // Differences near 2^31: 32-bit products would overflow here.
                    MeetingCase{"crossLarge", {{-2'000'000'000, -2'000'000'000}, {2'000'000'000, 2'000'000'000}},
                                {{-2'000'000'000, 2'000'000'000}, {2'000'000'000, -2'000'000'000}}, true, {0, 0}},
                    // The lines cross at (-0.24999999996875, 0.24999999996875) (Python's fractions),
                    // rounded down.
                    MeetingCase{"crossLargeOffGrid",
                                {{-2'000'000'000, -2'000'000'000}, {2'000'000'000, 2'000'000'001}},
                                {{-2'000'000'000, 2'000'000'000}, {2'000'000'000, -2'000'000'000}}, true, {-1, 0}},
                    MeetingCase{"nearMissLarge", {{-2'000'000'000, 0}, {2'000'000'000, 1}},
                                {{0, 1}, {0, 2'000'000'000}}, false, {}}),
    [](const testing::TestParamInfo<MeetingCase> &info) { return std::string(info.param.name); });

} // namespace
