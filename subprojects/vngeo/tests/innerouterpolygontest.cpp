/*
 * Checks how a region of one outer contour and its holes reports area and centroid, and how it
 * keeps, sets or loses its orientation. The regions are built from axis-parallel squares, so the
 * expected numbers can be worked out by hand. Area and centroid must come out the same whichever
 * way the contours run, while the orientation tests look at the signed areas, positive for a
 * counter-clockwise contour. In the normal form the outer contour is positive and the holes are
 * negative. The last tests cover mirroring, moving and copying a region.
 */
#include "testshapes.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

namespace {

using namespace vngeotest;
using vngeo::d2::InnerOuterPolygon;

// Reversal flips the sign of the area: side 2 gives 4 for the square and -4 here.
Path clockwiseSquare(double x, double y, double side)
{
    return vngeo::d2::reversed(square(x, y, side));
}

struct RegionRow
{
    const char *name;
    // googletest finds this overload by argument-dependent lookup, so a failing row is reported by
    // its name instead of a dump of its bytes.
    friend void PrintTo(const RegionRow &row, std::ostream *os) { *os << row.name; }
    // A function rather than a finished region, so the geometry code runs inside the test body and
    // not while the rows are being registered.
    std::function<InnerOuterPolygon()> make;
    double area;
    Point2d centroid;
};

class RegionMeasures : public testing::TestWithParam<RegionRow>
{
};

TEST_P(RegionMeasures, AreaAndCentroidWhateverTheOrientation)
{
    const InnerOuterPolygon r = GetParam().make();
    EXPECT_NEAR(r.area(), GetParam().area, 1e-9);
    EXPECT_TRUE(near(r.centroid(), GetParam().centroid, 1e-9));
}

// The holes are subtracted whatever their sense: 10 * 10 - 2 * 2 = 96 for one hole of side 2, and
// 100 - 2 * 4 = 92 for two. The two holes are centred on (2, 2) and (8, 8), which balance about
// (5, 5), so the centroid stays there.
INSTANTIATE_TEST_SUITE_P(
    vngeo, RegionMeasures,
    testing::Values(
        RegionRow{"noHoles", [] { return region(square(2, 2, 2), {}); }, 4, Point2d(3, 3)},
        RegionRow{"centredHole", [] { return region(square(0, 0, 10), {clockwiseSquare(4, 4, 2)}); }, 96, Point2d(5, 5)},
        RegionRow{"holeWithTheOuterSense", [] { return region(square(0, 0, 10), {square(4, 4, 2)}); }, 96,
                  Point2d(5, 5)},
        RegionRow{"clockwiseOuter", [] { return region(clockwiseSquare(0, 0, 10), {square(4, 4, 2)}); }, 96,
                  Point2d(5, 5)},
        // Removing the left quarter moves the centroid right: (100*5 - 25*2.5) / 75.
        RegionRow{"offCentreHole", [] { return region(square(0, 0, 10), {clockwiseSquare(0, 0, 5)}); }, 75,
                  Point2d(35.0 / 6, 35.0 / 6)},
        RegionRow{"twoHoles",
                  [] { return region(square(0, 0, 10), {clockwiseSquare(1, 1, 2), clockwiseSquare(7, 7, 2)}); }, 92,
                  Point2d(5, 5)}),
    [](const auto &info) { return std::string(info.param.name); });

// Holes that take all of the outer area leave no weight to divide by.
TEST(vngeoInnerOuterPolygon, CentroidWithoutRemainingArea)
{
    const InnerOuterPolygon r = region(square(0, 0, 4), {clockwiseSquare(0, 0, 4)});
    EXPECT_EQ(r.area(), 0);
    // Dividing the first moments by the area would be 0 / 0 here and give NaN; the centroid of the
    // outer contour is expected in its place.
    EXPECT_TRUE(std::isfinite(r.centroid().x()));
    EXPECT_TRUE(near(r.centroid(), Point2d(2, 2), 1e-12)) << "the outer contour's centroid";
}

TEST(vngeoInnerOuterPolygon, NormalizeOrientation)
{
    InnerOuterPolygon r = region(clockwiseSquare(0, 0, 10), {square(4, 4, 2)});
    EXPECT_FALSE(r.hasNormalizedOrientation());
    r.normalizeOrientation();
    EXPECT_GT(r.outerPolygon.signedArea(), 0);
    EXPECT_LT(r.innerPolygons[0].signedArea(), 0);
    EXPECT_TRUE(r.hasNormalizedOrientation());

    // A hole of zero signed area is reversed, and still fails the test.
    InnerOuterPolygon flat = region(square(0, 0, 10), {});
    flat.innerPolygons.emplace_back(Path{Segment(Point2d(1, 1), Point2d(3, 1)), Segment(Point2d(3, 1), Point2d(1, 1))});
    flat.normalizeOrientation();
    EXPECT_EQ(flat.innerPolygons[0].path.front().from, Point2d(1, 1));
    EXPECT_FALSE(flat.hasNormalizedOrientation());

    // Contours that already run the right way are left untouched, uncleaned.
    InnerOuterPolygon raw;
    Path withZeroSide = square(0, 0, 10);
    // The extra side sits at (10, 0), between the first side's end and the second side's start, so
    // the contour stays closed and has 4 + 1 = 5 sides.
    withZeroSide.insert(withZeroSide.begin() + 1, Segment(Point2d(10, 0), Point2d(10, 0)));
    raw.outerPolygon = Polygon(std::move(withZeroSide));
    raw.normalizeOrientation();
    EXPECT_EQ(raw.outerPolygon.path.size(), 5u);

    // The free function returns the normalized region, whereas the member changes its own object.
    const InnerOuterPolygon normal = vngeo::d2::normalizedOrientation(region(clockwiseSquare(0, 0, 1), {}));
    EXPECT_TRUE(normal.hasNormalizedOrientation());
}

TEST(vngeoInnerOuterPolygon, OrientedCopies)
{
    // Outer contour and hole both start counter-clockwise, so for either sign exactly one of the
    // two has to be turned.
    const InnerOuterPolygon r = region(square(0, 0, 10), {square(4, 4, 2)});
    const InnerOuterPolygon up = vngeo::d2::oriented(r, 1);
    EXPECT_EQ(up.outerPolygon.orientation(), 1);
    EXPECT_EQ(up.innerPolygons[0].orientation(), -1);
    const InnerOuterPolygon down = vngeo::d2::oriented(r, -1);
    EXPECT_EQ(down.outerPolygon.orientation(), -1);
    EXPECT_EQ(down.innerPolygons[0].orientation(), 1);
    const InnerOuterPolygon zero = vngeo::d2::oriented(r, 0);
    EXPECT_EQ(zero.outerPolygon.orientation(), -1) << "0 reverses every contour with area";
    EXPECT_EQ(zero.innerPolygons[0].orientation(), -1);
    EXPECT_EQ(r.outerPolygon.orientation(), 1) << "the region itself is unchanged";
}

TEST(vngeoInnerOuterPolygon, MirroredRegionRunsClockwise)
{
    InnerOuterPolygon r = region(square(0, 0, 10), {clockwiseSquare(4, 4, 2)});
    vngeo::CoordinateSystem<double, 2> mirror;
    // Maps (x, y) to (x, 20 - y): the outer square moves from y = 0..10 to 10..20 and the centroid
    // from (5, 5) to (5, 15). The determinant is -1, so both contours change their sense, and
    // transformed() does not turn them back.
    mirror.unitaryMatrix.entries = {1, 0, 0, -1};
    mirror.origin = vngeo::Vector2d(0, 20);
    const InnerOuterPolygon m = vngeo::d2::transformed(std::move(r), mirror);
    EXPECT_LT(m.outerPolygon.signedArea(), 0);
    EXPECT_GT(m.innerPolygons[0].signedArea(), 0);
    EXPECT_NEAR(m.area(), 96, 1e-9);
    EXPECT_TRUE(near(m.centroid(), Point2d(5, 15), 1e-9));
}

TEST(vngeoInnerOuterPolygon, MovingKeepsTheHoleObjects)
{
    InnerOuterPolygon r = region(square(0, 0, 10), {clockwiseSquare(4, 4, 2)});
    // The address is taken before the move and must still name the same hole afterwards, so
    // pointers to holes survive moving a region. A copy has holes of its own at other addresses.
    const Polygon *hole = &r.innerPolygons[0];
    EXPECT_NEAR(hole->signedArea(), -4, 1e-12);
    const InnerOuterPolygon moved = std::move(r);
    EXPECT_EQ(&moved.innerPolygons[0], hole);
    EXPECT_NEAR(moved.area(), 96, 1e-12);
    const InnerOuterPolygon copy = moved;
    EXPECT_NE(&copy.innerPolygons[0], hole);
    EXPECT_TRUE(vngeo::d2::isEqual(copy, moved, 1e-12));
    // The outer contours agree here, so the missing hole alone has to make the regions unequal.
    EXPECT_FALSE(vngeo::d2::isEqual(copy, region(square(0, 0, 10), {}), 1e-12));
}

} // namespace
