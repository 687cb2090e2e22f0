// Elementary ring queries, directed rounding, clean-up, loop search, interior points and
// collinearity.

#include "inttestsupport.hpp"

#include "nesting/api/globalsettings.hpp"
#include "vngeo/d2/polygon.hpp"

#include <limits>

namespace {

using namespace vngeo::d2;
using namespace inttest;

constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();

// ---- integer scale and directed rounding -------------------------------------------

TEST(IntegerScale, LargerSideOfTheBoundarySpansAtMostTheFixedSpanInWholeSteps)
{
    vnnest::api::GlobalSettings settings({AngleConcept::general}, createRectangle(0, 0, 3000, 1500), 2.0, 100.0);
    EXPECT_DOUBLE_EQ(integerScaleFactor(settings), 7); // 23170.475 / 3000 = 7.72
    EXPECT_DOUBLE_EQ(settings.boundary.area, 3000.0 * 1500.0);
    // The height of 40 is the larger side here: 23170.475 / 40 = 579.26, cut to 579. The position
    // of the rectangle has no influence.
    EXPECT_DOUBLE_EQ(integerScaleFactor(createRectangle(-5, 0, 5, 40)), 579);
    // A side of exactly the span is the limit between the two rules and still gives 1.
    EXPECT_DOUBLE_EQ(integerScaleFactor(createRectangle(0, 0, 23170.475, 1)), 1);
    // Sheets wider than the span: a unit fraction, so that lengths in its multiples stay whole.
    EXPECT_DOUBLE_EQ(integerScaleFactor(createRectangle(0, 0, 50000, 1)), 1.0 / 3);
}

// The vertex x, y and its neighbours, previous p and next n, are unscaled; e is the scale applied
// before rounding. positive tells a counter-clockwise ring, and shrink turns the rounding towards
// the enclosed area.
struct RoundCase
{
    const char *name;
    double x, y, e, px, py, nx, ny;
    bool positive, shrink;
    IntPoint expected;
};

// Adds nothing to the base class; it only ties the parameter type to the suite name.
class RoundVertex : public testing::TestWithParam<RoundCase>
{
};

TEST_P(RoundVertex, RoundsAlongTheNormal)
{
    const RoundCase &c = GetParam();
    const IntPoint p = roundVertex(c.x, c.y, c.e, c.px, c.py, c.nx, c.ny, c.positive, c.shrink);
    EXPECT_EQ(p, c.expected);
}

// The last argument names each case after its name field, so the names must be unique and contain
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundVertex,
    testing::Values(
        // A straight run to the right: outward is down for a counter-clockwise ring.
        RoundCase{"straightOutward", 0.5, 0.5, 1, -1, 0.5, 2, 0.5, true, false, {0, 0}},
        RoundCase{"straightInward", 0.5, 0.5, 1, -1, 0.5, 2, 0.5, true, true, {0, 1}},
        // The same run on a clockwise ring: the enclosed area lies below.
        RoundCase{"straightClockwiseOutward", 0.5, 0.5, 1, -1, 0.5, 2, 0.5, false, false, {0, 1}},
        RoundCase{"integralStays", 3, -4, 1, 0, 0, 5, 5, true, false, {3, -4}},
        RoundCase{"scaledIntegralStays", 0.25, 0.75, 4, 0, 0, 1, 1, true, true, {1, 3}},
        // Lower right convex corner of a counter-clockwise ring: x up, y down.
        RoundCase{"convexCorner", 9.5, 0.5, 1, 0, 0.5, 9.5, 5, true, false, {10, 0}},
        RoundCase{"convexCornerInward", 9.5, 0.5, 1, 0, 0.5, 9.5, 5, true, true, {9, 1}},
        // Reflex corner (right turn) of a counter-clockwise ring rounds outward too.
        RoundCase{"reflexCornerClockwise", 5.5, 5.5, 1, 0, 5.5, 5.5, 10, false, false, {5, 6}},
        RoundCase{"reflexCorner", 5.5, 5.5, 1, 0, 5.5, 5.5, 0, true, false, {5, 5}},
        RoundCase{"negativeCoordinates", -0.5, -1.5, 1, -2, -1.5, 1, -1.5, true, false, {-1, -2}},
        // A neighbour on the vertex leaves no normal: both coordinates round down.
        RoundCase{"coincidentNeighbour", 2.5, 2.5, 1, 2.5, 2.5, 4, 4, true, false, {2, 2}}),
    [](const testing::TestParamInfo<RoundCase> &info) { return std::string(info.param.name); });

// ---- elementary queries --------------------------------------------------------------

TEST(RingQueries, Orientation)
{
    const IntegerRing square = rectangle(0, 0, 1, 1);
    EXPECT_EQ(ringOrientation({}), 0);
    EXPECT_EQ(ringOrientation({{1, 1}}), 0);
    EXPECT_EQ(ringOrientation({{1, 1}, {5, 7}}), 0);
    EXPECT_EQ(ringOrientation({{0, 0}, {1, 1}, {3, 3}}), 0);
    EXPECT_EQ(ringOrientation(square), 1);
    EXPECT_EQ(ringOrientation(reversedRing(square)), -1);
    // Repeating the first point at the end adds an edge of length zero, which contributes nothing
    // to the signed area.
    IntegerRing closed = square;
    closed.push_back(square.front());
    EXPECT_EQ(ringOrientation(closed), 1);
    // Far from the origin, at the edge of the 32-bit range, the sum stays exact.
    EXPECT_EQ(doubledSignedArea(translated(rectangle(0, 0, 2, 3), highest - 10, highest - 10)), 12);
}

TEST(RingQueries, AreaOfPolygonCountsHolesWithTheirOrientation)
{
    const IntegerPolygon polygon{rectangle(0, 0, 10, 10), {reversedRing(rectangle(2, 2, 4, 4)), {{1, 1}, {2, 2}}}};
    // The clockwise hole counts as -8 and the hole of two points as 0, so holes are added with
    // their own sign.
    EXPECT_EQ(doubledSignedArea(polygon), 200 - 8);
}

TEST(RingQueries, BoundingBoxes)
{
    // The starting value of a minimum and maximum search: any point replaces both corners. An
    // empty ring therefore returns it unchanged.
    const IntBox inverted{{highest, highest}, {lowest, lowest}};
    EXPECT_EQ(ringBoundingBox({}), inverted);
    EXPECT_EQ(ringBoundingBox({{3, -2}, {-1, 5}, {0, 0}}), (IntBox{{-1, -2}, {3, 5}}));
    EXPECT_EQ(integerBoundingBox({}), inverted);
    // An empty outer ring with a hole present counts as unbounded and gives the full 32-bit range,
    // unlike the polygon without any ring above.
    EXPECT_EQ(integerBoundingBox({{}, {rectangle(0, 0, 1, 1)}}), (IntBox{{lowest, lowest}, {highest, highest}}));
    // Holes outside the outer ring are not looked at.
    EXPECT_EQ(integerBoundingBox({rectangle(0, 0, 2, 2), {rectangle(10, 10, 20, 20)}}), (IntBox{{0, 0}, {2, 2}}));
}

TEST(RingQueries, CollinearOrEndpoint)
{
    const IntPoint a{0, 0};
    const IntPoint b{10, 10};
    EXPECT_TRUE(isCollinearOrEndpoint(a, 5, 5, b));
    // The test is against the infinite line, not the segment: (20, 20) lies beyond b and still
    // passes.
    EXPECT_TRUE(isCollinearOrEndpoint(a, 20, 20, b));
    EXPECT_FALSE(isCollinearOrEndpoint(a, 5, 6, b));
    EXPECT_TRUE(isCollinearOrEndpoint(a, 0, 0, {3, 7}));
    EXPECT_TRUE(isCollinearOrEndpoint({3, 7}, 0, 0, a));
    // With both ends equal there is no line, and the point passes wherever it lies.
    EXPECT_TRUE(isCollinearOrEndpoint({3, 3}, 7, -1, {3, 3}));
    // Differences beyond 46340 would overflow 32-bit products.
    EXPECT_FALSE(isCollinearOrEndpoint({-60000, -60000}, 60000, 60001, {60000, -60000}));
    EXPECT_TRUE(isCollinearOrEndpoint({-60000, -60000}, 60000, 60000, {0, 0}));
}

// ---- clean-up --------------------------------------------------------------------------

struct CleanCase
{
    const char *name;
    IntegerRing input;
    IntegerRing expected;
};

class RemoveCollinearPoints : public testing::TestWithParam<CleanCase>
{
};

TEST_P(RemoveCollinearPoints, DropsRedundantPoints)
{
    // Comparing the texts shows the points on failure and also fixes the starting point and order,
    // which a comparison as cycles would let vary.
    EXPECT_EQ(text(removeCollinearPoints(GetParam().input)), text(GetParam().expected));
}

// In the spike the path runs to (20, 0) and back, so the tip and both visits to (10, 0) reduce to
// one corner. Three points are returned as they are, even with a repeat. In the last case the
// products reach 80000 * 80000, beyond 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveCollinearPoints,
    testing::Values(
        CleanCase{"midEdge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        CleanCase{"lastBeforeFirst", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        CleanCase{"firstPoint", {{0, 5}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        CleanCase{"repeated", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        CleanCase{"spike", {{0, 0}, {10, 0}, {20, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
        CleanCase{"collinearRun", {{0, 0}, {2, 2}, {4, 4}, {6, 6}, {0, 6}}, {{0, 0}, {6, 6}, {0, 6}}},
        CleanCase{"threePointsStay", {{0, 0}, {0, 0}, {1, 1}}, {{0, 0}, {0, 0}, {1, 1}}},
        CleanCase{"largeDifferences", {{-40000, -40000}, {40000, -40000}, {40000, 40000}, {-40000, 40000}, {-40000, 0}},
                  {{-40000, -40000}, {40000, -40000}, {40000, 40000}, {-40000, 40000}}}),
    [](const testing::TestParamInfo<CleanCase> &info) { return std::string(info.param.name); });

TEST(RingCleanUp, PolygonKeepsEveryHole)
{
    const IntegerPolygon polygon{{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, {{}, reversedRing(rectangle(2, 2, 4, 4))}};
    const IntegerPolygon cleaned = simplifyPolygonWithHoles(polygon);
    EXPECT_EQ(cleaned.outer, rectangle(0, 0, 10, 10));
    ASSERT_EQ(cleaned.holes.size(), 2u);
    // The empty hole keeps its place, so the index of each hole is the same before and after the
    // clean-up.
    EXPECT_TRUE(cleaned.holes[0].empty());
    EXPECT_EQ(cleaned.holes[1], reversedRing(rectangle(2, 2, 4, 4)));
}

TEST(RingCleanUp, LoopToCutIsTheSmallerOne)
{
    const IntegerRing square = rectangle(0, 0, 4, 4);
    // Without a repeated point both indices equal the ring size, which serves as the answer for no
    // loop.
    EXPECT_EQ(findLoopToCut(square), std::make_pair(std::size_t(4), std::size_t(4)));
    // Figure eight: the loop (0,0), (2,0), (2,2) before the repeat is the larger one.
    const IntegerRing eight{{0, 0}, {2, 0}, {2, 2}, {0, 0}, {-1, 0}, {-1, -1}};
    // The point repeats at 0 and 3. The pair (3, 0) runs from index 3 over the end back to 0,
    // which is the loop of area 0.5 rather than the one of area 2.
    EXPECT_EQ(findLoopToCut(eight), std::make_pair(std::size_t(3), std::size_t(0)));
    // The small loop lies between the repeats.
    const IntegerRing small{{0, 0}, {4, 0}, {5, 1}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(findLoopToCut(small), std::make_pair(std::size_t(1), std::size_t(3)));
    // A keyhole: the repeat of a later point counts only when no earlier point repeats.
    const IntegerRing keyhole{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 6}, {6, 6}, {6, 7}, {5, 7}, {5, 10}, {0, 10}};
    // The point (5, 10) stands at 3 and 8; the loop between them is the small notch, so the
    // indices come in ascending order.
    EXPECT_EQ(findLoopToCut(keyhole), std::make_pair(std::size_t(3), std::size_t(8)));
}

TEST(RingCleanUp, CompactCoordinatesStartWithAHorizontalEdge)
{
    // The first edge here is vertical, so the list starts one point later at (0, 5). Each number
    // then changes one coordinate, and four corners need only four numbers.
    EXPECT_EQ(compactRectilinearCoordinates({{0, 0}, {0, 5}, {5, 5}, {5, 0}}), (std::vector<std::int32_t>{0, 5, 5, 0}));
    EXPECT_EQ(compactRectilinearCoordinates(rectangle(1, 2, 3, 4)), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

// ---- interior points ------------------------------------------------------------------------

TEST(InteriorPoints, SquareGivesItsCentre)
{
    const IntegerRing square = rectangle(0, 0, 10, 10);
    for (std::uint32_t start = 0; start < 4; ++start) {
        // With no other vertex inside the triangle of a corner and its two neighbours, the point
        // is the middle of the neighbours, here the same for all four corners.
        EXPECT_EQ(interiorPointNearVertex(square, start), (IntPoint{5, 5}));
    }
    // All four corners give the same point, and it is listed only once.
    EXPECT_EQ(interiorPointCandidates(square), (std::vector<IntPoint>{{5, 5}}));
    EXPECT_TRUE(interiorPointCandidates({}).empty());
}

TEST(InteriorPoints, VertexInsideTheCornerTriangleIsUsed)
{
    const IntegerRing notched{{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}};
    // The start index names the point before the corner, so the corner is (10, 0). Its triangle
    // contains (5, 2), and the middle of those two, (7.5, 1), truncates to (7, 1).
    EXPECT_EQ(interiorPointNearVertex(notched, 0), (IntPoint{7, 1}));
}

TEST(InteriorPoints, ReflexCornersArePassed)
{
    const IntegerRing l{{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}};
    // The corner after index 2 is the reflex one at (2, 2). The next, (2, 10), is convex, and the
    // middle of its neighbours (2, 2) and (0, 10) is (1, 6).
    EXPECT_EQ(interiorPointNearVertex(l, 2), (IntPoint{1, 6}));
    // Every candidate lies strictly inside the L.
    for (const IntPoint &p : interiorPointCandidates(l)) {
        // The L is the union of two overlapping rectangles; the strict comparisons reject points
        // on the outline.
        const bool inFoot = p.x > 0 && p.x < 10 && p.y > 0 && p.y < 2;
        const bool inLeg = p.x > 0 && p.x < 2 && p.y > 0 && p.y < 10;
        EXPECT_TRUE(inFoot || inLeg) << p.x << ", " << p.y;
    }
}

TEST(InteriorPoints, DegenerateRingsAndTruncation)
{
    // Half of -3 is -1.5, which truncates towards zero to -1; rounding down would give -2.
    EXPECT_EQ(interiorPointNearVertex({{-3, 0}, {7, 7}, {0, 0}}, 0), (IntPoint{-1, 0}));
    // A ring of fewer than three points has no corner, so the vertex at the start index is
    // returned.
    EXPECT_EQ(interiorPointNearVertex({{4, 4}}, 0), (IntPoint{4, 4}));
    EXPECT_EQ(interiorPointNearVertex({{4, 4}, {8, 8}}, 1), (IntPoint{8, 8}));
}

} // namespace
