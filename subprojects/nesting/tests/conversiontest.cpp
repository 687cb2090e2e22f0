// From geometry polygons to integer rings: rounding of sample lists, notch removal,
// conversion of polygons with holes, densification, the part polygon and the boundary
// ring.

#include "inttestsupport.hpp"

#include "nesting/api/globalsettings.hpp"
#include "intpolygon/intconversion.hpp"
#include "intpolygon/intring.hpp"
#include "intpolygon/outlinerepair.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"

#include "vnstd/vnexception.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using namespace vngeo::d2;
using namespace inttest;
using vngeo::Box2d;
using vngeo::Point2d;

// Checks the way from double geometry to integer rings, from single rounding steps up to complete
// part polygons and boundary rings. Samples are scaled and rounded outward or inward, notches made
// by the rounding are removed, and each point keeps an entry naming its origin in the outline.
// Parts grow and boundaries shrink, so a layout valid on the grid stays valid in real lengths;
// holes go the opposite way to their outline. The helpers build inputs whose coordinates are easy
// to round by hand, and rings are compared as cycles where the starting point does not matter.
Polygon circlePolygon(Point2d centre, double radius)
{
    const Point2d start(centre.x() + radius, centre.y());
    // A full circle is a single arc whose start and end coincide, so its whole outline is segment
    // 0.
    return Polygon(Path{Segment(start, start, centre, Segment::Type::arcCcw)});
}

// createRectangle runs clockwise; parts come to the conversion counter-clockwise.
Polygon ccwRectangle(double x0, double y0, double x1, double y1)
{
    return oriented(createRectangle(x0, y0, x1, y1), 1);
}

vnnest::api::GlobalSettings settingsFor(Polygon boundary, double nestingDistance)
{
    return vnnest::api::GlobalSettings({AngleConcept::general}, std::move(boundary), nestingDistance, 1e9);
}

std::vector<Point2d> points(std::initializer_list<std::pair<double, double>> list)
{
    std::vector<Point2d> result;
    for (const auto &[x, y] : list) {
        result.emplace_back(x, y);
    }
    return result;
}

// Gives the entries of an outline made of straight segments only: point i starts segment i, and
// the second number stays 0.
PositionEntries lineEntries(std::size_t count)
{
    PositionEntries entries;
    for (std::size_t i = 0; i < count; ++i) {
        entries.push_back({static_cast<std::int64_t>(i), 0});
    }
    return entries;
}

// ---- rounding of sample lists --------------------------------------------------------------

TEST(SampleRounding, BoundingBoxOfNoPointsIsInverted)
{
    const Box2d box = pointBoundingBox({});
    // With the lower corner at the largest double and the upper at the most negative one, the
    // first point taken in replaces both. The test spells the latter as -max() because min() is
    // the smallest positive normal double.
    EXPECT_EQ(box.lower.x(), std::numeric_limits<double>::max());
    EXPECT_EQ(box.upper.y(), -std::numeric_limits<double>::max());
    const Box2d some = pointBoundingBox(points({{1, -2}, {-3, 4}}));
    // The corners combine coordinates of different points: x from the second and y from the first.
    EXPECT_EQ(some.lower, Point2d(-3, -2));
    EXPECT_EQ(some.upper, Point2d(1, 4));
}

TEST(SampleRounding, UnitSquareAtScaleTen)
{
    const auto samples = points({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const RoundedRing rounded = roundSampledRing(samples, lineEntries(4), false, 10);
    EXPECT_EQ(rounded.points, rectangle(0, 0, 10, 10));
    EXPECT_EQ(rounded.origins, lineEntries(4));
    // The corners are integral after scaling, so no points merge and each one still refers to its
    // own sample.
    EXPECT_EQ(rounded.sampleIndices, (std::vector<std::int64_t>{0, 1, 2, 3}));
}

TEST(SampleRounding, NarrowOutlinesVanishOnlyWhenShrinking)
{
    const auto samples = points({{0.2, 0.2}, {0.7, 0.2}, {0.7, 3.2}, {0.2, 3.2}});
    // Inward, x runs from ceil(0.2) = 1 to floor(0.7) = 0, which is inverted, so nothing is left.
    // Outward it runs from 0 to 1, and y from 0 to ceil(3.2) = 4.
    EXPECT_TRUE(roundSampledRing(samples, lineEntries(4), true, 1).points.empty());
    EXPECT_EQ(roundSampledRing(samples, lineEntries(4), false, 1).points, rectangle(0, 0, 1, 4));
    // Everything rounds onto two grid points.
    const auto flat = points({{0.2, 0.5}, {0.6, 0.5}, {0.4, 0.5}});
    EXPECT_TRUE(roundSampledRing(flat, lineEntries(3), false, 1).points.empty());
}

TEST(NotchRemoval, ConvexRingIsOnlyRotated)
{
    const auto samples = points({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const RoundedRing rounded = roundSampledRing(samples, lineEntries(4), false, 1);
    const PositionedRing ring = removeRoundingNotches(rounded, samples, false);
    // The result starts at the last point of the input, here (0, 10). The entries are turned by
    // the same amount, so point and origin stay paired.
    EXPECT_EQ(ring.points, rotatedStart(rectangle(0, 0, 10, 10), 3));
    EXPECT_EQ(ring.origins, (PositionEntries{{3, 0}, {0, 0}, {1, 0}, {2, 0}}));
}

TEST(NotchRemoval, CornerOfARoundedStraightEdgeIsDropped)
{
    // Three samples on the straight edge x + y = 20: the outer two round outward, the
    // integral middle one stays and becomes a reflex corner of the integer ring.
    const auto samples = points({{0, 0}, {20, 0}, {10.5, 9.5}, {10, 10}, {9.5, 10.5}, {0, 20}});
    const RoundedRing rounded = roundSampledRing(samples, lineEntries(6), false, 1);
    ASSERT_EQ(rounded.points, (IntegerRing{{0, 0}, {20, 0}, {11, 10}, {10, 10}, {10, 11}, {0, 20}}));
    const PositionedRing ring = removeRoundingNotches(rounded, samples, false);
    // Between (11, 10) and (10, 11) the point (10, 10) turns right, whereas its samples lie on one
    // line, so the corner stems from rounding alone. Dropping it adds a small triangle, which is
    // allowed when growing.
    EXPECT_EQ(ring.points, (IntegerRing{{0, 20}, {0, 0}, {20, 0}, {11, 10}, {10, 11}}));
    EXPECT_EQ(ring.origins.size(), ring.points.size());
}

TEST(NotchRemoval, RealReflexCornerStays)
{
    // An L whose reflex corner lies between grid points.
    const auto samples = points({{0, 0}, {10, 0}, {10, 4.5}, {4.5, 4.5}, {4.5, 10}, {0, 10}});
    const RoundedRing rounded = roundSampledRing(samples, lineEntries(6), false, 1);
    const PositionedRing ring = removeRoundingNotches(rounded, samples, false);
    EXPECT_EQ(ring.points.size(), 6u);
    // At (4.5, 4.5) the samples themselves turn right, so the corner is part of the shape. Outward
    // rounding moves it to (5, 5), and filling it would take away usable space.
    EXPECT_TRUE(sameCycle(ring.points, {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}})) << text(ring.points);
}

TEST(NotchRemoval, ReversalMirrorsTheEntries)
{
    PositionedRing ring{{{0, 0}, {4, 0}, {4, 4}}, {{0, 0}, {1, 1}, {2, 0}}};
    reverseRingWithPositions(ring);
    EXPECT_EQ(ring.points, (IntegerRing{{4, 4}, {4, 0}, {0, 0}}));
    // Read each entry as belonging to the edge that starts at its point, with segments renumbered
    // from the other end. The edge from (4, 4) to (4, 0) was segment 1 and stays 2 - 1 = 1; the
    // one from (4, 0) to (0, 0) was 0 and becomes 2; the closing edge goes from 2 to 0.
    EXPECT_EQ(ring.origins, (PositionEntries{{1, 1}, {2, 0}, {0, 0}}));
}

// ---- polygons to rings -------------------------------------------------------------------------

TEST(IntegerRings, EmptyPolygonGivesNothing)
{
    EXPECT_TRUE(toIntegerRing(Polygon(), false, 0.1, 1).points.empty());
}

TEST(IntegerRings, ClockwisePolygonGivesClockwiseRing)
{
    const Polygon square = createRectangle(0.5, 0.5, 9.5, 9.5);
    const PositionedRing forward = toIntegerRing(oriented(Polygon(square), 1), false, 0.1, 1);
    const PositionedRing backward = toIntegerRing(oriented(Polygon(square), -1), false, 0.1, 1);
    EXPECT_EQ(ringOrientation(forward.points), 1);
    EXPECT_EQ(ringOrientation(backward.points), -1);
    EXPECT_TRUE(sameCycle(forward.points, rectangle(0, 0, 10, 10))) << text(forward.points);
    // The direction of the outline must not swap outward and inward: both rings cover the same
    // square from 0 to 10 and differ in their direction only.
    EXPECT_TRUE(sameCycle(reversedRing(backward.points), rectangle(0, 0, 10, 10))) << text(backward.points);
    EXPECT_EQ(backward.origins.size(), backward.points.size());
    // Inward the square rounds to the grid square inside it.
    const PositionedRing inside = toIntegerRing(oriented(Polygon(square), 1), true, 0.1, 1);
    EXPECT_TRUE(sameCycle(inside.points, rectangle(1, 1, 9, 9))) << text(inside.points);
}

TEST(IntegerRings, CircleIsLaidAroundOrInside)
{
    const double radius = 20;
    const double s = 10;
    const double tolerance = 0.01;
    const Polygon circle = circlePolygon(Point2d(3, -2), radius);
    const PositionedRing around = toIntegerRing(circle, false, tolerance, s);
    const PositionedRing inside = toIntegerRing(circle, true, tolerance, s);
    // The size check also keeps the loops below from passing on an empty ring.
    ASSERT_GT(around.points.size(), 20u);
    EXPECT_TRUE(isSimpleRing(around.points));
    EXPECT_TRUE(isSimpleRing(inside.points));
    for (const PositionEntry &e : around.origins) {
        // All points stem from the one arc, hence segment 0, and the second number is 1 where
        // straight segments have 0.
        EXPECT_EQ(e, (PositionEntry{0, 1}));
    }
    // Areas are compared in grid units: at scale 10 the radius is 200, so the circle has about
    // 125,664 square units and a perimeter of about 1,257.
    const double exact = std::numbers::pi * radius * radius * s * s;
    const double aroundArea = static_cast<double>(doubledSignedArea(around.points)) / 2;
    const double insideArea = static_cast<double>(doubledSignedArea(inside.points)) / 2;
    // Laid around, the tangent polyline runs outside the circle and the rounding moves out;
    // inside, chords and rounding move in.
    const double perimeter = 2 * std::numbers::pi * radius * s;
    EXPECT_GT(aroundArea, exact);
    EXPECT_LT(aroundArea, exact + perimeter * 1.5);
    EXPECT_LT(insideArea, exact);
    // The inner ring may lose more than the outer one gains, because chords cut into the circle by
    // up to the tolerance, 0.01 * 10 = 0.1 unit, on top of the 1.5 units granted for rounding.
    EXPECT_GT(insideArea, exact - perimeter * (1.5 + tolerance * s));
    // Inward rounding moves a point by less than a unit, partly along the tangent.
    for (const IntPoint &p : inside.points) {
        // The centre (3, -2) lies at (30, -20) on the grid.
        EXPECT_LE(std::hypot(p.x - 30.0, p.y + 20.0), radius * s + 0.01);
    }
}

TEST(IntegerRings, HolesAreConvertedTheOtherWay)
{
    InnerOuterPolygon part;
    part.outerPolygon = ccwRectangle(0, 0, 100, 100);
    part.innerPolygons.push_back(oriented(createRectangle(10.5, 10.5, 20.5, 20.5), -1));
    part.innerPolygons.push_back(oriented(createRectangle(40.2, 40.2, 40.9, 60), -1)); // vanishes inward
    part.innerPolygons.push_back(oriented(createRectangle(60, 60, 70, 70), -1));
    const PositionedPolygon converted = toIntegerPolygonWithHoles(part, false, 0.1, 1);
    // The second hole runs from ceil(40.2) = 41 to floor(40.9) = 40 and is left out, not kept as
    // an empty ring. The holes after it move up, so holes[1] is the third one of the part.
    ASSERT_EQ(converted.holes.size(), 2u);
    EXPECT_EQ(ringOrientation(converted.holes[0].points), -1);
    EXPECT_TRUE(sameCycle(reversedRing(converted.holes[0].points), rectangle(11, 11, 20, 20)))
        << text(converted.holes[0].points);
    EXPECT_TRUE(sameCycle(reversedRing(converted.holes[1].points), rectangle(60, 60, 70, 70)));
    const IntegerPolygon stripped = stripPositions(converted);
    EXPECT_EQ(stripped.holes.size(), 2u);
    EXPECT_EQ(stripped.outer, converted.outer.points);

    // A boundary whose outline vanishes gives nothing, holes or not.
    InnerOuterPolygon thin;
    // The outline shrinks to nothing, x from 1 to 0, while its hole would grow to the range 0 to
    // 1. A hole without an outline must not be returned.
    thin.outerPolygon = createRectangle(0.2, 0, 0.9, 50);
    thin.innerPolygons.push_back(oriented(createRectangle(0.3, 10, 0.8, 20), -1));
    const PositionedPolygon nothing = toIntegerPolygonWithHoles(thin, true, 0.1, 1);
    EXPECT_TRUE(nothing.outer.points.empty());
    EXPECT_TRUE(nothing.holes.empty());
}

TEST(IntegerRings, SelfTouchingOutlineKeepsItsLargestLoop)
{
    // Two squares that touch at a corner, drawn as one outline.
    const Polygon bowTie(Path{Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(10, 0), Point2d(10, 10)),
                              Segment(Point2d(10, 10), Point2d(16, 10)), Segment(Point2d(16, 10), Point2d(16, 16)),
                              Segment(Point2d(16, 16), Point2d(10, 16)), Segment(Point2d(10, 16), Point2d(10, 10)),
                              Segment(Point2d(10, 10), Point2d(0, 10)), Segment(Point2d(0, 10), Point2d(0, 0))});
    const PositionedRing ring = toIntegerRing(bowTie, false, 0.1, 1);
    EXPECT_TRUE(isSimpleRing(ring.points));
    // The outline passes (10, 10) twice and is therefore not a simple ring. The loop of area 100
    // is kept and the one of area 36 is dropped; the doubled area is 200.
    EXPECT_EQ(doubledSignedArea(ring.points), 200) << text(ring.points);
    EXPECT_EQ(ring.origins.size(), ring.points.size());
}

// ---- densification ---------------------------------------------------------------------------

TEST(Densification, LongObliqueEdgeIsSplitOutward)
{
    // The last edge but one is about 1,281 long, more than half of the box diagonal of 1,414, and
    // it is oblique. It gets eight new points, so nine pieces, and the ring grows from four points
    // to twelve.
    const IntegerRing ring{{0, 0}, {1000, 0}, {1000, 200}, {0, 1000}};
    const IntegerRing out = densifyRing(ring, false);
    ASSERT_EQ(out.size(), 12u) << text(out);
    // The first division point is (888.9, 288.9), and both coordinates are rounded away from the
    // inside.
    EXPECT_EQ(out[3], (IntPoint{889, 289}));
    EXPECT_EQ(out[4], (IntPoint{778, 378}));
    EXPECT_EQ(out[10], (IntPoint{112, 912}));
    for (std::size_t k = 3; k <= 10; ++k) {
        // The edge lies on 4x + 5y = 5000 and the ring below it. New points may leave the line to
        // the chosen side only, or densifying would undo the direction of the rounding.
        EXPECT_GE(4 * out[k].x + 5 * out[k].y, 5000);
    }
    const IntegerRing in = densifyRing(ring, true);
    ASSERT_EQ(in.size(), 12u);
    EXPECT_EQ(in[3], (IntPoint{888, 288}));
    EXPECT_EQ(in[10], (IntPoint{111, 911}));
    for (std::size_t k = 3; k <= 10; ++k) {
        EXPECT_LE(4 * in[k].x + 5 * in[k].y, 5000);
    }
}

TEST(Densification, RingsWithoutLongObliqueEdgesStay)
{
    // The sides of 300 are longer than half the diagonal, about 158, but parallel to an axis and
    // therefore not split.
    EXPECT_EQ(densifyRing(rectangle(0, 0, 300, 100), false), rectangle(0, 0, 300, 100));
    EXPECT_TRUE(densifyRing({}, false).empty());
    // The longest edge is oblique but not longer than half the diagonal.
    const IntegerRing shortOblique{{0, 0}, {100, 0}, {100, 100}, {40, 100}, {0, 60}};
    // The oblique edge measures about 56.6 against half a diagonal of 70.7.
    EXPECT_EQ(densifyRing(shortOblique, false), shortOblique);
    // A clockwise hole ring keeps its orientation.
    const IntegerRing hole = reversedRing({{0, 0}, {1000, 0}, {1000, 200}, {0, 1000}});
    const IntegerRing densified = densifyRing(hole, true);
    EXPECT_EQ(ringOrientation(densified), -1);
    EXPECT_EQ(densified.size(), 12u);
}

// ---- part polygon and boundary ring ------------------------------------------------------------

TEST(PartPolygon, SamplingTolerance)
{
    // The four results stay between 0.1 and 1.0. The lower end holds even against a first argument
    // of 0.05, so a very fine setting does not lead to ever denser sampling.
    EXPECT_DOUBLE_EQ(partSamplingTolerance(1.0, 10, 100), 0.35);
    EXPECT_DOUBLE_EQ(partSamplingTolerance(1.0, 1000, 1000), 1.0);
    EXPECT_DOUBLE_EQ(partSamplingTolerance(0.05, 1000, 1000), 0.1);
    EXPECT_DOUBLE_EQ(partSamplingTolerance(1.0, 1, 1), 0.1);
}

TEST(PartPolygon, FitsUpToTheBoundarySize)
{
    const auto settings = settingsFor(createRectangle(0, 0, 200, 100), 0);
    InnerOuterPolygon part;
    part.outerPolygon = ccwRectangle(0, 0, 200, 50);
    const IntegerPolygon exact = integerPartPolygon(part, {}, settings);
    const IntBox box = integerBoundingBox(exact);
    // 200 units at the whole scale 115 (23170.475 / 200 = 115.85): no rounding at all.
    EXPECT_EQ(box.width(), 23000);
    // Turned by a quarter, as wide as the sheet is high: the rotation's residue is no unit.
    vngeo::CoordinateSystem<double, 2> turned;
    // In doubles the cosine of a quarter turn is about 6e-17 and not zero, so turned corners miss
    // the grid by a tiny amount. Plain rounding up would turn that into a whole unit and make a
    // part refused that fits exactly.
    turned.unitaryMatrix(0, 0) = std::cos(std::numbers::pi / 2);
    turned.unitaryMatrix(1, 0) = std::sin(std::numbers::pi / 2);
    turned.unitaryMatrix(0, 1) = -std::sin(std::numbers::pi / 2);
    turned.unitaryMatrix(1, 1) = std::cos(std::numbers::pi / 2);
    InnerOuterPolygon upright;
    upright.outerPolygon = ccwRectangle(0, 0, 100, 30);
    // The turned part is 100 high, the full height of the sheet: 100 * 115 = 11,500.
    EXPECT_EQ(integerBoundingBox(integerPartPolygon(upright, turned, settings)).height(), 11500);
    // Fitting is decided closely: a thousandth beyond the sheet's width already gives an empty
    // polygon, which is how a part that does not fit is reported.
    part.outerPolygon = ccwRectangle(0, 0, 200.001, 50);
    EXPECT_TRUE(integerPartPolygon(part, {}, settings).isEmpty());
    // Turned by a quarter the part is too high.
    part.outerPolygon = ccwRectangle(0, 0, 150, 50);
    vngeo::CoordinateSystem<double, 2> quarter;
    quarter.unitaryMatrix(0, 0) = 0;
    quarter.unitaryMatrix(1, 0) = 1;
    quarter.unitaryMatrix(0, 1) = -1;
    quarter.unitaryMatrix(1, 1) = 0;
    EXPECT_FALSE(integerPartPolygon(part, {}, settings).isEmpty());
    // Turned, the part of 150 x 50 stands 150 high on a sheet of 100, though it fits unturned.
    EXPECT_TRUE(integerPartPolygon(part, quarter, settings).isEmpty());
}

TEST(PartPolygon, HolesGrowthAndCleanUp)
{
    auto settings = settingsFor(createRectangle(0, 0, 1000, 1000), 0);
    // The scale is read while the distance is 0 and serves again after the distance has been
    // raised to 4. The expectations below therefore also require that the distance leaves the
    // scale alone.
    const double s = integerScaleFactor(settings);
    InnerOuterPolygon part;
    part.outerPolygon = ccwRectangle(0, 0, 100, 100);
    part.innerPolygons.push_back(oriented(createRectangle(30, 30, 70, 70), -1));

    const IntegerPolygon plain = integerPartPolygon(part, {}, settings);
    ASSERT_EQ(plain.holes.size(), 1u);
    EXPECT_EQ(plain.outer.size(), 4u);
    EXPECT_EQ(ringOrientation(plain.outer), 1);
    EXPECT_EQ(ringOrientation(plain.holes[0]), -1);
    const IntBox ungrown = integerBoundingBox(plain);
    EXPECT_EQ(ungrown.min, (IntPoint{0, 0}));
    EXPECT_EQ(ungrown.max.x, static_cast<std::int32_t>(std::ceil(100 * s)));

    settings.keepHoles = false;
    EXPECT_TRUE(integerPartPolygon(part, {}, settings).holes.empty());

    settings.keepHoles = true;
    settings.nestingDistance = 4;
    // Each part grows by half the distance, so two neighbours together keep all of it. Rounding up
    // keeps the gap from falling short on the grid.
    const auto e = static_cast<std::int32_t>(std::ceil(0.5 * 4 * s));
    const IntegerPolygon grown = integerPartPolygon(part, {}, settings);
    const IntBox box = integerBoundingBox(grown);
    EXPECT_EQ(box.min, (IntPoint{-e, -e}));
    EXPECT_EQ(box.max.x, ungrown.max.x + e);
    ASSERT_EQ(grown.holes.size(), 1u);
    const IntBox holeBox = ringBoundingBox(grown.holes[0]);
    const IntBox plainHoleBox = ringBoundingBox(plain.holes[0]);
    // Growing the part moves a hole's sides inward by the same amount, since a part placed in the
    // hole has to keep the distance too.
    EXPECT_EQ(holeBox.min.x, plainHoleBox.min.x + e);
    EXPECT_EQ(holeBox.max.y, plainHoleBox.max.y - e);
}

TEST(PartPolygon, HoleTooSmallForTheGrowthCloses)
{
    auto settings = settingsFor(createRectangle(0, 0, 1000, 1000), 10);
    InnerOuterPolygon part;
    part.outerPolygon = ccwRectangle(0, 0, 100, 100);
    part.innerPolygons.push_back(oriented(createRectangle(40, 40, 48, 48), -1));
    const IntegerPolygon grown = integerPartPolygon(part, {}, settings);
    // The hole is 8 wide and loses 5 on either side, so nothing remains. The outer ring must still
    // be a plain rectangle afterwards.
    EXPECT_TRUE(grown.holes.empty());
    EXPECT_EQ(grown.outer.size(), 4u);
}

TEST(PartPolygon, VanishedOutlineStaysEmptyWhenGrown)
{
    // An outline without area gives no ring; growing it must not invent a part.
    auto settings = settingsFor(createRectangle(0, 0, 23170.47500592079, 10000), 20);
    // The outline runs from (0, 0) to (10, 0) and back. Grown by half the distance, this line
    // would become a rectangle, so the empty result has to be recognised before the growth.
    InnerOuterPolygon part;
    part.outerPolygon = Polygon(Path{Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(10, 0), Point2d(0, 0))});
    EXPECT_TRUE(integerPartPolygon(part, {}, settings).isEmpty());
}

TEST(PartPolygon, WhatTheGridCannotHoldIsRefused)
{
    const auto settings = settingsFor(createRectangle(0, 0, 1000, 500), 0);
    InnerOuterPolygon part;
    part.outerPolygon = ccwRectangle(0, 0, 100, 50);
    EXPECT_FALSE(integerPartPolygon(part, {}, settings).isEmpty());
    // Where the conversion would saturate at the ends of the 32-bit range: refused with
    // the reason, not handed to the polygon operations.
    vngeo::CoordinateSystem<double, 2> far;
    // At scale 23 this origin lies at 2.3e9, beyond the largest 32-bit value of 2,147,483,647.
    far.origin = {1e8, 0};
    EXPECT_THROW((void)integerPartPolygon(part, far, settings), VNexception);
    // A hole drawn far outside the outline reaches as far.
    InnerOuterPolygon stray = part;
    stray.innerPolygons.push_back(oriented(createRectangle(1e9, 1e9, 1e9 + 1, 1e9 + 1), -1));
    // Written out instead of EXPECT_THROW because the message is checked as well: it has to say
    // that a part's contour is the cause, so that the user knows which input to look at.
    try {
        (void)integerPartPolygon(stray, {}, settings);
        ADD_FAILURE() << "a hole beyond the grid was converted";
    } catch (const VNexception &error) {
        EXPECT_NE(error.what().find("a part's contour"), std::string::npos) << error.what();
    }
    // A distance wider than the sheet leaves no place for the part: it does not fit, and
    // its growth never reaches the grid's ends.
    EXPECT_TRUE(integerPartPolygon(part, {}, settingsFor(createRectangle(0, 0, 1000, 500), 1e12)).isEmpty());
}

TEST(BoundaryRing, FarFromTheOriginIsTheSameRingOrRefused)
{
    // 4e6 lengths at the whole scale 23 lie on the grid; shifted by them the ring is the
    // ring at the origin shifted by whole units.
    const IntegerRing home = integerBoundaryRing(settingsFor(createRectangle(0, 0, 1000, 500), 0));
    // The scale depends on the size of the boundary and not on its position, so a shift by whole
    // units must not change any rounding.
    IntegerRing expected = home;
    for (IntPoint &p : expected) {
        p.x += 4'000'000 * 23;
        p.y += 4'000'000 * 23;
    }
    EXPECT_TRUE(sameCycle(integerBoundaryRing(settingsFor(createRectangle(4e6, 4e6, 4e6 + 1000, 4e6 + 500), 0)),
                          expected));
    // At scale 23 the first start lies at about 1.1e9, still within 32 bits, and is refused all
    // the same, so the limit lies below the end of the type. The second, about -2.28e9, is beyond
    // it.
    for (const double x : {4.8e7, -9.9e7}) {
        try {
            (void)integerBoundaryRing(settingsFor(createRectangle(x, 0, x + 1000, 500), 0));
            ADD_FAILURE() << "a boundary at " << x << " was converted";
        } catch (const VNexception &error) {
            EXPECT_NE(error.what().find("the boundary reaches"), std::string::npos) << error.what();
        }
    }
}

TEST(BoundaryRing, LiesInsideWhateverTheDirection)
{
    for (const int orientation : {1, -1}) {
        const auto settings = settingsFor(oriented(createRectangle(0, 0, 3000, 1500), orientation), 0);
        const IntegerRing ring = integerBoundaryRing(settings);
        // Later steps can count on a counter-clockwise ring, whichever way the boundary was drawn.
        EXPECT_EQ(ringOrientation(ring), 1);
        // At the whole scale 7 the corners need no rounding.
        EXPECT_TRUE(sameCycle(ring, rectangle(0, 0, 21000, 10500))) << text(ring);
    }
    // A round boundary: every point inside the circle.
    const auto round = settingsFor(circlePolygon(Point2d(0, 0), 100), 0);
    const double s = integerScaleFactor(round);
    const IntegerRing ring = integerBoundaryRing(round);
    // Guards the loop, which would prove nothing on an empty or very coarse ring.
    ASSERT_GT(ring.size(), 8u);
    for (const IntPoint &p : ring) {
        // Points of a boundary ring may lie on the circle but not outside it, as a part could
        // otherwise be placed over the edge of the sheet. The 0.01 unit absorbs floating-point
        // error.
        EXPECT_LE(std::hypot(double(p.x), double(p.y)), 100 * s + 0.01);
    }
}

} // namespace
