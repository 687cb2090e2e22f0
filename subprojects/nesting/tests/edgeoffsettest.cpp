// Per-edge offsetting: bands, trimming at convex corners, reflex corners, holes.

#include "inttestsupport.hpp"

#include "intpolygon/minkowski.hpp"

namespace {

using namespace vngeo::d2;
using namespace inttest;

// Polygon sets keep the vertices where united edges meet; the outline is compared without
// them.
bool sameOutline(const IntegerRing &actual, const IntegerRing &expected)
{
    return sameCycle(removeCollinearPoints(actual), expected);
}

std::vector<std::int32_t> uniform(std::size_t count, std::int32_t d)
{
    return std::vector<std::int32_t>(count, d);
}

TEST(EdgeOffset, SquareGrowsWithSharpCorners)
{
    const IntegerPolygon grown = growRingByEdges(0, rectangle(0, 0, 100, 100), uniform(4, 10));
    EXPECT_TRUE(grown.holes.empty());
    EXPECT_TRUE(sameOutline(grown.outer, rectangle(-10, -10, 110, 110))) << text(grown.outer);
}

TEST(EdgeOffset, NoPositiveDistanceLeavesTheRing)
{
    const IntegerRing ring{{0, 0}, {50, 0}, {50, 20}, {20, 40}};
    const IntegerPolygon grown = growRingByEdges(0, ring, {0, -5, 0, 0});
    EXPECT_TRUE(sameOutline(grown.outer, ring)) << text(grown.outer);
    const auto shrunk = shrinkHoleByEdges(0, reversedRing(ring), uniform(4, 0));
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_EQ(ringOrientation(shrunk[0]), -1);
    EXPECT_TRUE(sameOutline(shrunk[0], reversedRing(ring))) << text(shrunk[0]);
}

TEST(EdgeOffset, EdgeWithoutDistanceStillTrimsItsNeighbours)
{
    // Only the bottom edge moves; the vertical edges cut its band at their lines.
    const IntegerPolygon grown = growRingByEdges(0, rectangle(0, 0, 100, 100), {10, 0, 0, 0});
    EXPECT_TRUE(sameOutline(grown.outer, rectangle(0, -10, 100, 100))) << text(grown.outer);
}

TEST(EdgeOffset, TwoPointRingGrowsIntoARectangle)
{
    const IntegerPolygon grown = growRingByEdges(0, {{0, 0}, {100, 0}}, {10, 10});
    EXPECT_TRUE(sameOutline(grown.outer, rectangle(-10, -10, 110, 10))) << text(grown.outer);
}

TEST(EdgeOffset, ReflexCornerTurnsWhereTheOffsetLinesCross)
{
    const IntegerRing l{{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}};
    const IntegerPolygon grown = growRingByEdges(0, l, uniform(6, 10));
    const IntegerRing expected{{-10, -10}, {110, -10}, {110, 60}, {60, 60}, {60, 110}, {-10, 110}};
    EXPECT_TRUE(sameOutline(grown.outer, expected)) << text(grown.outer);
}

TEST(EdgeOffset, ShortDiagonalEdgeTakesTheFallbackDirection)
{
    // The direction (1, 1) scaled to length 1 truncates to (0, 0); the fallback makes it
    // (1, 1), so the band is the rectangle (-2, 0), (0, -2), (3, 1), (1, 3).
    const IntegerPolygon grown = growRingByEdges(0, {{0, 0}, {1, 1}}, {1, 1});
    EXPECT_EQ(doubledSignedArea(grown.outer), 24) << text(grown.outer);
    EXPECT_TRUE(sameOutline(grown.outer, {{0, -2}, {3, 1}, {1, 3}, {-2, 0}})) << text(grown.outer);
}

TEST(EdgeOffset, ObliqueEdgesAndAcuteCorners)
{
    // A right triangle: the right angle comes out sharp, the two 45-degree corners cut off
    // d beyond their vertex.
    const IntegerRing triangle{{0, 0}, {100, 0}, {0, 100}};
    const IntegerPolygon grown = growRingByEdges(0, triangle, uniform(3, 10));
    EXPECT_TRUE(isSimpleRing(grown.outer));
    const IntBox box = ringBoundingBox(grown.outer);
    EXPECT_EQ(box.min, (IntPoint{-10, -10}));
    EXPECT_GE(box.max.x, 110);
    EXPECT_LE(box.max.x, 118);
    // The grown triangle encloses the original and its band along the hypotenuse.
    EXPECT_GT(absoluteArea(grown), 5000 + 10 * (100 + 100 + 141));
}

TEST(EdgeOffset, HolesShrinkAndVanish)
{
    const IntegerRing hole = reversedRing(rectangle(30, 30, 70, 70));
    const auto shrunk = shrinkHoleByEdges(0, hole, uniform(4, 10));
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_TRUE(sameOutline(shrunk[0], reversedRing(rectangle(40, 40, 60, 60)))) << text(shrunk[0]);
    EXPECT_TRUE(shrinkHoleByEdges(0, hole, uniform(4, 25)).empty());
}

TEST(EdgeOffset, HoleFallingApartGivesOneRingPerPiece)
{
    // A dumbbell-shaped hole whose 4 units wide waist closes.
    const IntegerRing dumbbell = reversedRing(
        {{0, 0}, {20, 0}, {20, 8}, {30, 8}, {30, 0}, {50, 0}, {50, 20}, {30, 20}, {30, 12}, {20, 12}, {20, 20}, {0, 20}});
    const auto pieces = shrinkHoleByEdges(0, dumbbell, uniform(12, 3));
    ASSERT_EQ(pieces.size(), 2u);
    for (const IntegerRing &piece : pieces) {
        EXPECT_EQ(ringOrientation(piece), -1);
        EXPECT_EQ(std::abs(doubledSignedArea(piece)), 2 * 14 * 14) << text(piece);
    }
}

TEST(EdgeOffset, PolygonHolesKeepTheirOrderBeforeNewOnes)
{
    // The slit of the C closes, so its pocket becomes a new hole; an empty hole stays, a
    // hole in the frame shrinks and a vanishing one goes.
    const IntegerRing cShape{{0, 0},  {30, 0},  {30, 30}, {0, 30}, {0, 17}, {5, 17},
                             {5, 25}, {25, 25}, {25, 5},  {5, 5},  {5, 13}, {0, 13}};
    const IntegerRing frameHole = reversedRing(rectangle(10, 26, 20, 29));
    const IntegerRing tinyHole = reversedRing(rectangle(26, 10, 28, 12));
    const IntegerPolygon polygon{cShape, {{}, frameHole, tinyHole}};
    EdgeOffsets offsets{uniform(12, 3), {{}, uniform(4, 1), uniform(4, 2)}};
    const IntegerPolygon result = offsetPolygonByEdges(0, polygon, offsets);
    EXPECT_TRUE(sameOutline(result.outer, rectangle(-3, -3, 33, 33))) << text(result.outer);
    ASSERT_EQ(result.holes.size(), 3u);
    EXPECT_TRUE(result.holes[0].empty());
    EXPECT_TRUE(sameOutline(result.holes[1], reversedRing(rectangle(11, 27, 19, 28)))) << text(result.holes[1]);
    EXPECT_TRUE(sameOutline(result.holes[2], reversedRing(rectangle(8, 8, 22, 22)))) << text(result.holes[2]);
}

TEST(EdgeOffset, DispatchMakesRingsSimple)
{
    const IntegerPolygon polygon{rectangle(0, 0, 100, 100), {}};
    const IntegerPolygon grown = offsetPolygon(0, polygon, PolygonOffset{EdgeOffsets{uniform(4, 10), {}}});
    EXPECT_TRUE(sameOutline(grown.outer, rectangle(-10, -10, 110, 110))) << text(grown.outer);
}

} // namespace
