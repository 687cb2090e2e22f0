// Rectilinear approximation of rings and polygons in the compact 90-degree form.

#include "inttestsupport.hpp"

#include "nesting/intpolygon/rectilinear.hpp"

namespace {

using namespace vngeo::d2;
using namespace inttest;

// Gives the raw number list of the compact form. Neighbouring corners share a coordinate, so one
// number per vertex is enough and the size equals the vertex count.
std::vector<std::int32_t> compact(const Polygon90 &polygon)
{
    return {polygon.begin_compact(), polygon.end_compact()};
}

// Copies the outline alone, so that the area checks measure it without its holes.
Polygon90 outerOf(const Polygon90WithHoles &polygon)
{
    Polygon90 outer;
    outer.set_compact(polygon.begin_compact(), polygon.end_compact());
    return outer;
}

TEST(Rectilinear, AxisParallelRingKeepsItsRegion)
{
    const IntegerRing l{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    for (const bool shrink : {false, true}) {
        const IntegerRing ring = removeCollinearPoints(rectilinearRing(l, shrink));
        // Either direction passes here; the signed areas below are what pin the direction for the
        // compact form.
        EXPECT_TRUE(sameCycle(ring, l) || sameCycle(reversedRing(ring), l)) << text(ring);
    }
    const Polygon90 forward = toPolygon90(l, false);
    EXPECT_EQ(doubledSignedArea90(forward), doubledSignedArea(l));
    const Polygon90 backward = toPolygon90(reversedRing(l), false);
    EXPECT_EQ(doubledSignedArea90(backward), -doubledSignedArea(l));
    EXPECT_EQ(compact(forward).size(), 6u);
}

TEST(Rectilinear, SlantedEdgesBecomeSteps)
{
    const IntegerRing triangle{{0, 0}, {10, 0}, {0, 10}};
    // The slanted side from (10, 0) to (0, 10) steps out through (10, 10), which fills the square.
    EXPECT_TRUE(sameCycle(removeCollinearPoints(rectilinearRing(triangle, false)), rectangle(0, 0, 10, 10)))
        << text(rectilinearRing(triangle, false));
    // The inward step goes through (0, 0), so the ring folds back onto its two legs and encloses
    // nothing.
    EXPECT_TRUE(rectilinearRing(triangle, true).empty());
    EXPECT_TRUE(compact(toPolygon90(triangle, true)).empty());

    const IntegerRing diamond{{5, 0}, {10, 5}, {5, 10}, {0, 5}};
    EXPECT_TRUE(sameCycle(removeCollinearPoints(rectilinearRing(diamond, false)), rectangle(0, 0, 10, 10)));
    // All four inward steps meet at (5, 5), which again leaves no area.
    EXPECT_TRUE(rectilinearRing(diamond, true).empty());
}

TEST(Rectilinear, ShrinkingKeepsTheLargestPiece)
{
    // A square with one slanted corner cut: shrinking takes the step out of the square.
    const IntegerRing cut{{0, 0}, {10, 0}, {10, 6}, {6, 10}, {0, 10}};
    const IntegerRing inside = rectilinearRing(cut, true);
    // The inward step from (10, 6) to (6, 10) turns at (6, 6) and removes a 4 by 4 square, so the
    // doubled area is 168.
    EXPECT_EQ(std::abs(doubledSignedArea(inside)), 2 * (100 - 16)) << text(inside);
    const IntegerRing around = rectilinearRing(cut, false);
    EXPECT_EQ(std::abs(doubledSignedArea(around)), 200) << text(around);
}

TEST(Rectilinear, CompactFormTurnsLikeTheInput)
{
    const IntegerRing slanted{{0, 0}, {10, 0}, {10, 6}, {6, 10}, {0, 10}};
    const Polygon90 forward = toPolygon90(slanted, false);
    EXPECT_EQ(doubledSignedArea90(forward), 200);
    const Polygon90 backward = toPolygon90(reversedRing(slanted), false);
    EXPECT_EQ(doubledSignedArea90(backward), -200);
    // The first edge of the compact form is horizontal.
    const std::vector<std::int32_t> c = compact(backward);
    // The outward step makes a full square, and (10, 6) and (6, 10) now lie on straight sides, so
    // four numbers remain.
    ASSERT_EQ(c.size(), 4u);
    Polygon90 unit;
    // Read with a horizontal first edge this is (0, 0), (1, 0), (1, 1), (0, 1), counter-clockwise;
    // a vertical first edge would give -2.
    const std::vector<std::int32_t> unitSquare{0, 0, 1, 1};
    unit.set_compact(unitSquare.begin(), unitSquare.end());
    EXPECT_EQ(doubledSignedArea90(unit), 2);
}

TEST(Rectilinear, EmptyRing)
{
    EXPECT_TRUE(rectilinearRing({}, false).empty());
    EXPECT_TRUE(compact(toPolygon90({}, false)).empty());
}

TEST(Rectilinear, RingWithAHoleCutsTheSlit)
{
    // A frame with a slanted inner side reads back as one ring joined to its hole; the
    // loop at the repeated slit vertices is cut off and the outer square remains.
    const IntegerRing frame{{0, 0},  {20, 0}, {20, 20}, {10, 20}, {10, 15}, {15, 15},
                            {15, 5}, {5, 5},  {5, 15},  {10, 15}, {10, 20}, {0, 20}};
    const Polygon90 compactForm = toPolygon90(frame, false);
    // 2 * 20 * 20; with the 10 by 10 hole still cut out it would be 600.
    EXPECT_EQ(doubledSignedArea90(compactForm), 800);
}

TEST(Rectilinear, PolygonHolesApproximatedTheOtherWay)
{
    const IntegerPolygon polygon{{{0, 0}, {40, 0}, {40, 30}, {0, 40}},
                                 {reversedRing(rectangle(10, 10, 20, 20)), reversedRing({{25, 5}, {30, 5}, {25, 10}})}};
    const Polygon90WithHoles grown = toPolygon90WithHoles(polygon, false);
    // Growing raises the slanted top to y = 40.
    EXPECT_EQ(doubledSignedArea90(outerOf(grown)), 2 * 40 * 40);
    // Must hold before the first hole is dereferenced.
    ASSERT_EQ(grown.size_holes(), 1u); // the slanted hole shrinks away
    EXPECT_EQ(doubledSignedArea90(*grown.begin_holes()), -200);

    const Polygon90WithHoles shrunk = toPolygon90WithHoles(polygon, true);
    // Shrinking lowers the top to y = 30, while the holes grow: the triangle becomes a 5 by 5
    // square, so both remain.
    EXPECT_EQ(doubledSignedArea90(outerOf(shrunk)), 2 * 40 * 30);
    EXPECT_EQ(shrunk.size_holes(), 2u);
}

} // namespace
