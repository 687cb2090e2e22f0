/*
 * Checks the yes/no questions about closeness: whether a point or a segment is near a segment,
 * whether two chords are nearly parallel and whether two segments are equal. A table sends one
 * point at a time through the free isNear, the member isNear and the stricter isNearInterior.
 * Hand-picked cases then cover nearly closed arcs, pairs of segments and the tolerances of
 * equality. Finally a seeded random test compares isNearInterior with a plain atan2 calculation on
 * thousands of arcs, reaching angles that a table would hardly hit.
 */
#include "testshapes.hpp"

#include "vngeo/d2/segment.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <numbers>
#include <ostream>
#include <random>

namespace {

using namespace vngeotest;
using vngeo::d2::isEqual;
using vngeo::d2::isNear;

const Segment xAxis(Point2d(0, 0), Point2d(10, 0));
const Segment quarterCcw(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw);
// Same ends and centre as quarterCcw but the opposite sense, so the two arcs cover complementary
// parts of the unit circle.
const Segment threeQuartersCw(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), cw);

struct PointNearRow
{
    const char *name;
    friend void PrintTo(const PointNearRow &row, std::ostream *os) { *os << row.name; }
    Segment segment;
    Point2d point;
    double tolerance;
    bool near;
    // Stricter than near: a point that is close only to an end does not count, nor does the end
    // itself, as lineEndRegion and lineEndIsNotInterior show.
    bool interior;
};

class PointNear : public testing::TestWithParam<PointNearRow>
{
};

TEST_P(PointNear, DecidesOnSquaredDistances)
{
    const PointNearRow &row = GetParam();
    // The last argument is the closure tolerance, which decides how close an arc's ends must be to
    // make a full circle. The member functions take none and use the segment's own rule; for these
    // rows both must agree.
    EXPECT_EQ(isNear(row.segment, row.point, row.tolerance, 1e-4), row.near);
    EXPECT_EQ(row.segment.isNear(row.point, row.tolerance), row.near);
    EXPECT_EQ(row.segment.isNearInterior(row.point, row.tolerance), row.interior);
}

// Nearness is strict: at distance 0.5 with tolerance 0.5, 0.25 < 0.25 fails. In
// arcNearItsEndOutsideRange the point is just below angle 0, outside the sweep, but its squared
// distance to the end (1, 0) is 5e-5, below 1e-4, so it is near without being interior.
INSTANTIATE_TEST_SUITE_P(
    vngeo, PointNear,
    testing::Values(PointNearRow{"lineWithinTolerance", xAxis, Point2d(5, 0.5), 1, true, true},
                    PointNearRow{"lineExactlyAtToleranceIsAway", xAxis, Point2d(5, 0.5), 0.5, false, false},
                    PointNearRow{"lineEndRegion", xAxis, Point2d(-0.5, 0), 1, true, false},
                    PointNearRow{"lineEndIsNotInterior", xAxis, Point2d(10, 0), 0.01, true, false},
                    PointNearRow{"arcInRangeAndRing", quarterCcw, Point2d(0.7071, 0.7071), 0.01, true, true},
                    PointNearRow{"arcOutsideAngularRange", quarterCcw, Point2d(-1, 0), 0.01, false, false},
                    PointNearRow{"arcOutsideRing", quarterCcw, Point2d(0.5, 0), 0.01, false, false},
                    PointNearRow{"clockwiseCoversTheOtherRange", threeQuartersCw, Point2d(-1, 0), 0.01, true, true},
                    PointNearRow{"clockwiseMissesTheQuarter", threeQuartersCw, Point2d(0.7071, 0.7071), 0.01, false,
                                 false},
                    PointNearRow{"arcNearItsEndOutsideRange", quarterCcw, Point2d(1.005, -0.005), 0.01, true, false},
                    PointNearRow{"undefinedIsNeverNear", Segment(), Point2d(0, 0), 1, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoSegmentProximity, ClosureToleranceDecidesTheFullCircle)
{
    // Ends 2e-4 apart: a full circle for closure tolerance 1e-3 (4e-8 < 1e-6), not for the
    // segment's own rule (4e-8 is not below 1e-8).
    const Segment almostFull(Point2d(1, 0), Point2d(std::cos(-2e-4), std::sin(-2e-4)), Point2d(0, 0), ccw);
    // The point sits in the middle of the gap, 1e-4 from either end and so beyond the tolerance
    // 1e-5. It can be near only if the arc is taken as a full circle.
    EXPECT_TRUE(isNear(almostFull, Point2d(1, -1e-4), 1e-5, 1e-3));
    EXPECT_FALSE(almostFull.isNear(Point2d(1, -1e-4), 1e-5));
    EXPECT_TRUE(almostFull.isNear(Point2d(-1, 0), 1e-5)) << "the rest of the circle is near either way";
}

TEST(vngeoSegmentProximity, TwoSegments)
{
    const Segment diagonal(Point2d(0, 0), Point2d(10, 10));
    const Segment antiDiagonal(Point2d(0, 10), Point2d(10, 0));
    // The lines cross at (5, 5), but their ends are about 7.07 from the other line, well over the
    // tolerance 1. Callers who need crossings found must use intersects.
    EXPECT_FALSE(isNear(diagonal, antiDiagonal, 1, 1e-4)) << "crossing lines with far ends are not near";
    EXPECT_TRUE(isNear(xAxis, Segment(Point2d(3, 0.5), Point2d(3, 5)), 1, 1e-4));
    // An arc is tested by its samples.
    const Segment halfAbove(Point2d(6, 0.3), Point2d(4, 0.3), Point2d(5, 0.3), ccw);
    // The arc bulges upwards, so its ends at y = 0.3 are its lowest points, still more than 0.2
    // away.
    EXPECT_FALSE(isNear(xAxis, halfAbove, 0.2, 1e-4));
    const Segment halfBelow(Point2d(6, 0.3), Point2d(4, 0.3), Point2d(5, 0.3), cw);
    // The ends are 0.3 away here too, so only samples along the arc, close to where it crosses y =
    // 0, can make this true.
    EXPECT_TRUE(isNear(xAxis, halfBelow, 0.2, 1e-4)) << "its bottom dips to y = -0.7";
    EXPECT_TRUE(isNear(halfBelow, xAxis, 0.2, 1e-4));
    // The centres are 4.5 apart and the radii 1 and 0.5, which leaves a gap of 3.
    EXPECT_FALSE(isNear(quarterCcw, Segment(Point2d(5, 0), Point2d(4, 0), Point2d(4.5, 0), ccw), 0.1, 1e-4))
        << "circles far apart";
}

TEST(vngeoSegmentProximity, NearlyParallelChords)
{
    const Segment base(Point2d(0, 0), Point2d(1, 0));
    // This chord points almost backwards, so only the direction of the line counts, not its sense.
    EXPECT_TRUE(vngeo::d2::areNearlyParallel(base, Segment(Point2d(0, 0), Point2d(-1, 0.2)))) << "11.3 degrees";
    EXPECT_FALSE(vngeo::d2::areNearlyParallel(base, Segment(Point2d(0, 0), Point2d(1, 0.3)))) << "16.7 degrees";
    EXPECT_TRUE(vngeo::d2::areNearlyParallel(base, Segment(Point2d(2, 2), Point2d(2, 2)))) << "a zero chord";
}

TEST(vngeoSegmentProximity, Equality)
{
    const Segment reversedQuarter(Point2d(0, 1), Point2d(1, 0), Point2d(0, 0), cw);
    EXPECT_FALSE(isEqual(quarterCcw, reversedQuarter, 1e-4)) << "direction matters";
    Segment shifted = quarterCcw;
    // Set on the copy directly, as the constructor could fit another centre to the ends.
    shifted.center = Point2d(0.5e-4, 0);
    EXPECT_TRUE(isEqual(quarterCcw, shifted, 1e-4));
    EXPECT_FALSE(isEqual(quarterCcw, threeQuartersCw, 1e-4)) << "different types";

    // Translated comparison: the centre tolerance scales with the radius.
    const Segment big(Point2d(100, 0), Point2d(0, 100), Point2d(0, 0), ccw);
    Segment moved = vngeo::d2::translated(big, 5, 0);
    // An exact translation would put the centre at (5, 0), so this one is off by 0.005.
    moved.center = Point2d(5.005, 0);
    EXPECT_TRUE(isEqual(big, moved, 5, 0, 1e-4)) << "0.005 < 1e-4 * radius 100";
    EXPECT_FALSE(isEqual(big, moved, 1e-4)) << "the plain form compares without the offset";
    // The allowance shrinks to 1e-5 * 100 = 0.001, less than the 0.005 offset.
    EXPECT_FALSE(isEqual(big, moved, 5, 0, 1e-5));
}

} // namespace

namespace {

// The former rule for an arc: inside the ring, not within the tolerance of an end, and
// between the ends' angles as atan2 gives them.
bool nearInteriorByAngles(const Segment &s, Point2d p, double t)
{
    const auto d2 = [](Point2d a, Point2d b) {
        return (a.x() - b.x()) * (a.x() - b.x()) + (a.y() - b.y()) * (a.y() - b.y());
    };
    if (d2(p, s.from) < t * t || d2(p, s.to) < t * t) {
        return false;
    }
    const double m = d2(p, s.center);
    // The inner circle counts only when the radius exceeds t. With radius 0.5 and t = 1 the square
    // (0.5 - 1)^2 = 0.25 would wrongly reject points beyond 0.5 of nothing but the centre, which
    // are within t of the arc.
    if (m >= (t + s.radius) * (t + s.radius) || (s.radius > t && m <= (s.radius - t) * (s.radius - t))) {
        return false;
    }
    // Coincident ends mean a full circle. Their angles are equal or nearly so and could not tell a
    // full turn from an empty one.
    if (d2(s.from, s.to) < vngeo::d2::coincidentSquared) {
        return true;
    }
    const auto angle = [&s](Point2d q) { return std::atan2(q.y() - s.center.y(), q.x() - s.center.x()); };
    const double a0 = angle(s.from);
    double end = angle(s.to);
    // atan2 jumps from pi to -pi, so the end, and below it the point, is lifted by a full turn to
    // lie at or after the start.
    if (a0 > end) {
        end += 2 * std::numbers::pi;
    }
    double ap = angle(p);
    if (a0 > ap) {
        ap += 2 * std::numbers::pi;
    }
    // Counted counterclockwise from the start, a ccw arc covers the angles up to the end and a cw
    // arc those from the end on. For threeQuartersCw the end is at pi / 2, so a point at pi is
    // covered.
    return s.type == Segment::Type::arcCcw ? ap <= end : ap >= end;
}

} // namespace

// Seeded arcs of every sweep (half turns as buffer caps have them, quarter turns on the
// axes, nearly full circles) and points in their rings: on and beside the ends' rays, on
// the rays opposite them and anywhere; the sides must be those of the angles.
TEST(vngeoSegmentProximity, ArcSidesAsTheAnglesGiveThem)
{
    std::mt19937 random(57);
    std::uniform_real_distribution<double> unit(0, 1);
    const double pi = std::numbers::pi;
    int inside = 0;
    for (int round = 0; round < 4000; ++round) {
        const Point2d c(100 * unit(random) - 50, 100 * unit(random) - 50);
        const double r = round % 7 == 0 ? 1e4 * unit(random) : 0.01 + 5 * unit(random);
        const double a0 = round % 5 == 0 ? pi / 2 * static_cast<double>(random() % 4) : 2 * pi * unit(random);
        // The whole array is built in each round, so the random draw inside it happens whichever
        // sweep is picked. The two values beside pi put the end just past and just short of the
        // ray opposite the start.
        const double sweeps[] = {pi, pi / 2, 2 * pi * unit(random), 2 * pi - 1e-9, 1e-3, pi + 1e-13, pi - 1e-13};
        const double sweep = sweeps[random() % 7];
        const bool ccwArc = random() % 2 == 0;
        const double a1 = ccwArc ? a0 + sweep : a0 - sweep;
        const Point2d from(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
        const Point2d to(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
        const Segment arc(from, to, c, ccwArc ? ccw : cw);
        const double t = 1e-4;
        for (int k = 0; k < 12; ++k) {
            const double nudges[] = {0, 1e-16, -1e-16, 1e-12, -1e-12, 1e-6, -1e-6};
            const double bases[] = {a0, a1, a0 + pi, a1 + pi, 2 * pi * unit(random)};
            const double angle = bases[random() % 5] + nudges[random() % 7];
            // Three times in four the point stays within 0.99 t of the circle, clear of the ring's
            // edges; otherwise it strays up to 3 t and may fall outside.
            const double radius = r + t * (2 * unit(random) - 1) * (random() % 4 == 0 ? 3 : 0.99);
            const Point2d p(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
            const bool expected = nearInteriorByAngles(arc, p, t);
            ASSERT_EQ(arc.isNearInterior(p, t), expected)
                << "round " << round << " point " << k << std::setprecision(17) << ": centre " << c.x() << ", "
                << c.y() << ", radius " << r << ", start " << a0 << ", sweep " << sweep << (ccwArc ? " ccw" : " cw")
                << ", point at angle " << angle << " and distance " << radius;
            inside += expected ? 1 : 0;
        }
    }
    // Guards against a hollow pass: of the 48000 points more than 5000 must be inside, so
    // agreement on false alone is not enough.
    EXPECT_GT(inside, 5000);
}
