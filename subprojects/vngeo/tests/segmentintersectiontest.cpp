/*
 * Checks where two segments (lines or arcs) meet and how far apart they are, against answers
 * worked out by hand. Two tables of named rows each feed a parameterized test: one compares the
 * reported points in order and then the yes/no answer under four combinations of end flags, the
 * other measures the least distance in both argument orders. Separate tests cover infinite lines
 * and the squared distance of a point. The last one has no fixed answers: it measures a point
 * against an arc near the origin, shifts both far out and expects the same distance.
 */
#include "testshapes.hpp"

#include "vngeo/d2/segment.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace {

using namespace vngeotest;
using vngeo::d2::intersections;
using vngeo::d2::intersects;

const Segment unitCircle = circle(Point2d(0, 0), 1).front();
const Segment quarterCcw(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw);
// (h, h) lies on the unit circle at 45 degrees, halfway along quarterCcw, because h * h + h * h =
// 1.
const double h = std::sqrt(0.5);

struct IntersectionRow
{
    const char *name;
    // GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
    // failure instead of the bytes of the struct.
    friend void PrintTo(const IntersectionRow &row, std::ostream *os) { *os << row.name; }
    Segment a, b;
    std::vector<Point2d> points; // in the order `intersections` reports them
    // `intersects` with no flag, excludeEnds1, excludeEnds2, both.
    bool none, endsOfFirst, endsOfSecond, both;
};

class Intersection : public testing::TestWithParam<IntersectionRow>
{
};

TEST_P(Intersection, PointsAndEndFlags)
{
    const IntersectionRow &row = GetParam();
    // The four intersects calls below use the same 1e-4, so both functions judge the pair by one
    // measure. The points themselves must match far more closely, to 1e-7.
    const auto [first, second] = intersections(row.a, row.b, 1e-4);
    std::vector<Point2d> found;
    if (first) {
        found.push_back(*first);
    }
    if (second) {
        EXPECT_TRUE(first) << "a single point is always the first";
        found.push_back(*second);
    }
    // A wrong count must stop the test here, since the loop uses positions in found to index
    // row.points.
    ASSERT_EQ(found.size(), row.points.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_TRUE(near(found[i], row.points[i], 1e-7)) << "point " << i;
    }
    EXPECT_EQ(intersects(row.a, row.b, false, false, 1e-4), row.none);
    // With this flag a meeting at an end of row.a does not count. In tJunction the point (5, 0) is
    // inside a but is where b starts, so this answer stays true and the next one is false.
    EXPECT_EQ(intersects(row.a, row.b, true, false, 1e-4), row.endsOfFirst);
    EXPECT_EQ(intersects(row.a, row.b, false, true, 1e-4), row.endsOfSecond);
    // Excluding both kinds of end is not the same as dropping the reported points that are ends:
    // collinearOverlap reports (5, 0), an end of b, and (10, 0), an end of a, yet still expects
    // true, as the two share the stretch between.
    EXPECT_EQ(intersects(row.a, row.b, true, true, 1e-4), row.both);
}

// In concentricOverlap the arcs run from 0 to 90 and from 45 to 180 degrees, so the ends of the
// shared stretch, 45 to 90, are reported; swapping the arguments swaps the points. In arcsCrossing
// the circles meet at x = 0.5, y = +-sqrt(0.75), but both arcs are upper halves, so only the
// positive y remains. Row names become test names, so they must be unique within the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    vngeo, Intersection,
    testing::Values(
        IntersectionRow{"crossingLines", Segment(Point2d(0, 0), Point2d(10, 10)), Segment(Point2d(0, 10), Point2d(10, 0)),
                        {Point2d(5, 5)}, true, true, true, true},
        IntersectionRow{"collinearOverlap", Segment(Point2d(0, 0), Point2d(10, 0)),
                        Segment(Point2d(5, 0), Point2d(15, 0)), {Point2d(5, 0), Point2d(10, 0)}, true, true, true, true},
        IntersectionRow{"endToEnd", Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(10, 0), Point2d(20, 0)),
                        {Point2d(10, 0)}, true, false, false, false},
        IntersectionRow{"tJunction", Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(5, 0), Point2d(5, 5)),
                        {Point2d(5, 0)}, true, true, false, false},
        IntersectionRow{"apartLines", Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(0, 1), Point2d(10, 2)),
                        {}, false, false, false, false},
        IntersectionRow{"circleAndDiameter", unitCircle, Segment(Point2d(-2, 0), Point2d(2, 0)),
                        {Point2d(-1, 0), Point2d(1, 0)}, true, true, true, true},
        IntersectionRow{"circleAndTangent", unitCircle, Segment(Point2d(-2, 1), Point2d(2, 1)), {Point2d(0, 1)}, true,
                        true, true, true},
        // Passes the absolute 0.1 filter but meets nothing within the tolerance.
        IntersectionRow{"circleAndNearMiss", unitCircle, Segment(Point2d(-2, 1.04), Point2d(2, 1.04)), {}, false,
                        false, false, false},
        IntersectionRow{"arcEndOnLineInterior", quarterCcw, Segment(Point2d(-1, 1), Point2d(1, 1)), {Point2d(0, 1)},
                        true, false, true, false},
        IntersectionRow{"concentricOverlap", quarterCcw, Segment(Point2d(h, h), Point2d(-1, 0), Point2d(0, 0), ccw),
                        {Point2d(0, 1), Point2d(h, h)}, true, true, true, true},
        // The same pair the other way round: the first arc no longer covers angle 0, which
        // must not matter.
        IntersectionRow{"concentricOverlapSwapped", Segment(Point2d(h, h), Point2d(-1, 0), Point2d(0, 0), ccw),
                        quarterCcw, {Point2d(h, h), Point2d(0, 1)}, true, true, true, true},
        IntersectionRow{"concentricApart", quarterCcw, Segment(Point2d(-1, 0), Point2d(0, -1), Point2d(0, 0), ccw), {},
                        false, false, false, false},
        IntersectionRow{"arcsTouchingOutside", quarterCcw, Segment(Point2d(0, 1), Point2d(1, 2), Point2d(0, 2), ccw),
                        {Point2d(0, 1)}, true, false, false, false},
        IntersectionRow{"arcsCrossing", Segment(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw),
                        Segment(Point2d(2, 0), Point2d(0, 0), Point2d(1, 0), ccw),
                        {Point2d(0.5, std::sqrt(0.75))}, true, true, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoSegmentIntersection, LineIntersectionOfTheInfiniteLines)
{
    // The lines are y = x and x = 5, so they cross at (5, 5), beyond the ends of both segments.
    EXPECT_TRUE(near(vngeo::d2::lineIntersection(Segment(Point2d(0, 0), Point2d(1, 1)),
                                                 Segment(Point2d(5, 0), Point2d(5, 1))),
                     Point2d(5, 5)));
}

struct DistanceRow
{
    const char *name;
    friend void PrintTo(const DistanceRow &row, std::ostream *os) { *os << row.name; }
    Segment a, b;
    double distance;
};

class SegmentDistance : public testing::TestWithParam<DistanceRow>
{
};

TEST_P(SegmentDistance, MeasuresTheLeastDistance)
{
    const DistanceRow &row = GetParam();
    // The tolerance decides what counts as touching: a gap of 5e-5 is measured as 0, while a gap
    // of 2e-4 comes back in full, not reduced by the tolerance.
    EXPECT_NEAR(vngeo::d2::distance(row.a, row.b, 1e-4), row.distance, 1e-9);
    EXPECT_NEAR(vngeo::d2::distance(row.b, row.a, 1e-4), row.distance, 1e-9) << "either order";
}

// Runs from (1, 0) over the top (0, 1) to (-1, 0), so a line above faces its curve and a line
// below faces its two ends.
const Segment upperHalf(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw);

// lineFacingArc measures from the top of the arc, 3 - 1 = 2, but lineBehindArc from its ends at y
// = 0, hence 3. In arcsFacing the arcs bulge towards each other, to x = 1 and x = 4. In
// concentricDisjointRanges no direction is shared, so two ends are nearest: (0, 1) and (-3, 0)
// give sqrt(9 + 1).
INSTANTIATE_TEST_SUITE_P(
    vngeo, SegmentDistance,
    testing::Values(
        // Segments that cross, touch or overlap are 0 apart, wherever their ends lie.
        DistanceRow{"crossingLines", Segment(Point2d(0, 0), Point2d(10, 10)), Segment(Point2d(0, 10), Point2d(10, 0)), 0},
        DistanceRow{"endOnInterior", Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(5, 0), Point2d(5, 7)), 0},
        DistanceRow{"overlappingLines", Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(4, 0), Point2d(15, 0)),
                    0},
        DistanceRow{"lineThroughArc", upperHalf, Segment(Point2d(-2, 0.5), Point2d(2, 0.5)), 0},
        DistanceRow{"lineTangentToArc", upperHalf, Segment(Point2d(-2, 1), Point2d(2, 1)), 0},
        DistanceRow{"arcsCrossing", upperHalf, Segment(Point2d(0.5, 0), Point2d(2, 2), Point2d(2, 0), cw), 0},
        DistanceRow{"withinTolerance", Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(5, 5e-5), Point2d(5, 7)),
                    0},
        DistanceRow{"justOutsideTolerance", Segment(Point2d(0, 0), Point2d(10, 0)),
                    Segment(Point2d(5, 2e-4), Point2d(5, 7)), 2e-4},
        DistanceRow{"parallelLines", Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(2, 2), Point2d(8, 2)), 2},
        DistanceRow{"lineFacingArc", upperHalf, Segment(Point2d(-2, 3), Point2d(2, 3)), 2},
        DistanceRow{"lineBehindArc", upperHalf, Segment(Point2d(-2, -3), Point2d(2, -3)), 3},
        DistanceRow{"arcsFacing", Segment(Point2d(0, 1), Point2d(0, -1), Point2d(0, 0), cw),
                    Segment(Point2d(5, 1), Point2d(5, -1), Point2d(5, 0), ccw), 3},
        DistanceRow{"concentricOverlappingRanges", upperHalf,
                    Segment(Point2d(0, 2), Point2d(2, 0), Point2d(0, 0), cw), 1},
        DistanceRow{"concentricDisjointRanges", quarterCcw,
                    Segment(Point2d(-3, 0), Point2d(0, -3), Point2d(0, 0), ccw), std::sqrt(10.0)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoSegmentIntersection, SquaredDistanceOfAPoint)
{
    EXPECT_DOUBLE_EQ(vngeo::d2::squaredDistance(Segment(Point2d(0, 0), Point2d(10, 0)), Point2d(4, 3), 1e-4), 9);
    // The foot of (13, 4) on the line falls beyond the segment, so the end (10, 0) is nearest: 9 +
    // 16 = 25.
    EXPECT_DOUBLE_EQ(vngeo::d2::squaredDistance(Segment(Point2d(0, 0), Point2d(10, 0)), Point2d(13, 4), 1e-4), 25);
    const Segment arc(Point2d(2, 0), Point2d(0, 2), Point2d(0, 0), ccw);
    EXPECT_DOUBLE_EQ(vngeo::d2::squaredDistance(arc, Point2d(0, 0), 1e-4), 4) << "the centre: radius squared";
    // (3, 3) lies at 45 degrees, inside the sweep, so its distance is that from the centre less
    // the radius.
    EXPECT_NEAR(vngeo::d2::squaredDistance(arc, Point2d(3, 3), 1e-4), std::pow(std::sqrt(18.0) - 2, 2), 1e-12);
    // The squared distance is 1 + 9 = 10 to the end (2, 0) and 1 + 25 = 26 to the end (0, 2).
    EXPECT_NEAR(vngeo::d2::squaredDistance(arc, Point2d(1, -3), 1e-4), 10, 1e-12)
        << "outside the angular range: the nearer end";
}

// Far from the origin an arc measures a point as it does at the origin: the ray that
// decided whether the point's direction lies in the sweep grew with the point's distance,
// and at 9e7 its rounding took points in the sweep for points beside it (0.86 off at 1e4).
TEST(vngeoSegmentIntersection, SquaredDistanceOfAPointFarOut)
{
    struct Row
    {
        const char *name;
        Segment arc;
    };
    // The first two arcs share ends and centre but turn opposite ways, so an angle inside one
    // sweep is outside the other.
    const Row arcs[] = {
        {"quarter ccw", Segment(Point2d(28, 0), Point2d(0, 28), Point2d(0, 0), ccw)},
        {"three quarters cw", Segment(Point2d(28, 0), Point2d(0, 28), Point2d(0, 0), cw)},
        {"small ccw", Segment(Point2d(13.160260812, 21.62160316), Point2d(0.732331782, 28.090112956), Point2d(-5.990723282, 0), ccw)},
    };
    for (const Row &row : arcs) {
        // Read back from the segment, because the constructor may fit a centre and radius other
        // than those proposed.
        const Point2d c = row.arc.center;
        const double r = row.arc.radius;
        for (const Point2d shift : {Point2d(-9e7, 9e7), Point2d(1e8, 0), Point2d(3e5, -7e6)}) {
            const Segment far(Point2d(row.arc.from.x() + shift.x(), row.arc.from.y() + shift.y()),
                              Point2d(row.arc.to.x() + shift.x(), row.arc.to.y() + shift.y()),
                              Point2d(c.x() + shift.x(), c.y() + shift.y()), row.arc.type);
            // For the quarter arc the first three angles lie in the sweep, 1.5 just short of its
            // end at pi / 2, and the other four lie outside.
            for (const double angle : {0.1, 0.7, 1.5, 2.5, 3.3, 4.4, 5.9}) {
                for (const double reach : {1.0, 1e4, 1e6}) {
                    SCOPED_TRACE(std::string(row.name) + " at angle " + std::to_string(angle) + " and " + std::to_string(reach));
                    const Point2d u(std::cos(angle), std::sin(angle));
                    // The point is outside the circle by reach, so within the sweep the distance
                    // is reach itself; beside it, the distance to the nearer end.
                    const Point2d p(c.x() + (r + reach) * u.x(), c.y() + (r + reach) * u.y());
                    const double here = std::sqrt(vngeo::d2::squaredDistance(row.arc, p, 1e-9));
                    const double there = std::sqrt(vngeo::d2::squaredDistance(far, Point2d(p.x() + shift.x(), p.y() + shift.y()), 1e-9));
                    // Doubles near 1e8 are about 1.5e-8 apart, so the shift alone costs rounding
                    // of that order, and 1e-6 leaves room for it. The second term adds no more
                    // than 1e-9, at reach 1e6.
                    EXPECT_NEAR(there, here, 1e-6 + 1e-15 * reach);
                }
            }
        }
    }
}

} // namespace
