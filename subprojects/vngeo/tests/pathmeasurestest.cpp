/*
 * Checks the measures and queries on paths: closedness, length, signed area, walking a distance
 * along a path, order of points on a segment, extreme and nearest points, and equality. Walking is
 * tested by a table of rows that share three constant paths; the other tests build their own small
 * shapes. Expected values follow from unit squares and circles, so each can be worked out by hand.
 * Several cases fix what happens at the limits: empty input, ties, points off the path and moves
 * below the tolerance.
 */
#include "testshapes.hpp"

#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

namespace {

using namespace vngeotest;
using vngeo::d1::IntervalIndex;

constexpr double pi = std::numbers::pi;

TEST(vngeoPathMeasures, ClosedAndContinuous)
{
    // The two checks differ on an empty path: it has no gap, but it is not closed either.
    EXPECT_FALSE(vngeo::d2::isClosed(Path{}, 1e-4));
    EXPECT_TRUE(vngeo::d2::isContinuous(Path{}, 1e-4));
    EXPECT_TRUE(vngeo::d2::isClosed(circle(Point2d(0, 0), 1), 1e-4));
    // An open path is still continuous, since the gap between its last end and first start matters
    // to isClosed alone.
    const Path half{Segment(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw)};
    EXPECT_FALSE(vngeo::d2::isClosed(half, 1e-4));
    EXPECT_TRUE(vngeo::d2::isContinuous(half, 1e-4));
    Path open = square(0, 0, 1);
    open.pop_back();
    EXPECT_FALSE(vngeo::d2::isClosed(open, 1e-4));
    EXPECT_TRUE(vngeo::d2::isContinuous(open, 1e-4));
    Path gap = square(0, 0, 1);
    // Opens a gap of 0.001 between two sides, above the tolerance 1e-4 and below 0.01.
    gap[2].from = Point2d(1, 1.001);
    EXPECT_FALSE(vngeo::d2::isContinuous(gap, 1e-4));
    EXPECT_TRUE(vngeo::d2::isContinuous(gap, 0.01));
}

TEST(vngeoPathMeasures, LengthAndSignedAreaOfASquare)
{
    const Polygon counterClockwise(square(0, 0, 1));
    EXPECT_DOUBLE_EQ(vngeo::d2::length(counterClockwise.path), 4);
    EXPECT_DOUBLE_EQ(counterClockwise.length(), 4);
    EXPECT_DOUBLE_EQ(counterClockwise.signedArea(), 1);
    // Reversing the travel direction flips the sign and keeps the size, so the sign tells the
    // orientation.
    const Polygon clockwise(vngeo::d2::reversed(square(0, 0, 1)));
    EXPECT_DOUBLE_EQ(clockwise.signedArea(), -1);
}

// One walk: from start by distance along path, negative values going against the travel direction.
// PrintTo makes GoogleTest show the row's name in its messages instead of the raw bytes of the
// object.
struct MoveRow
{
    const char *name;
    friend void PrintTo(const MoveRow &row, std::ostream *os) { *os << row.name; }
    Path path;
    bool closed;
    Point2d start;
    double distance;
    Point2d expected;
};

class MoveAlong : public testing::TestWithParam<MoveRow>
{
};

TEST_P(MoveAlong, ReachesThePoint)
{
    const MoveRow &row = GetParam();
    EXPECT_TRUE(near(vngeo::d2::moveAlongPath(row.path, row.closed, row.start, row.distance, 1e-4), row.expected, 1e-9));
}

const Path unitSquare = square(0, 0, 1);
const Path unitCircle = circle(Point2d(0, 0), 1);
// A line of 2, a half circle of radius 1 about (2, 1) and a line back. From (1, 0) a walk of 1.5 +
// pi spends 1 on the first line, pi on the arc and 0.5 on the last line, ending at (1.5, 2).
const Path roundedEnd{Segment(Point2d(0, 0), Point2d(2, 0)), Segment(Point2d(2, 0), Point2d(2, 2), Point2d(2, 1), ccw),
                      Segment(Point2d(2, 2), Point2d(0, 2))};

// On the closed square a walk wraps in both directions: -0.25 from the origin ends on the last
// side at (0, 0.25), and 41 is ten rounds of 4 plus 1, ending at (1, 0). A start on a corner
// belongs to two sides, and a forward walk must go on along the later one. The row names become
// parts of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    vngeo, MoveAlong,
    testing::Values(MoveRow{"overACorner", unitSquare, true, Point2d(0.5, 0), 1.5, Point2d(1, 1)},
                    MoveRow{"onceAround", unitSquare, true, Point2d(0, 0), 4, Point2d(0, 0)},
                    MoveRow{"backwardsOverTheStart", unitSquare, true, Point2d(0, 0), -0.25, Point2d(0, 0.25)},
                    MoveRow{"negligibleMove", unitSquare, true, Point2d(0.3, 0), 0.00005, Point2d(0.3, 0)},
                    MoveRow{"fromACornerForward", unitSquare, true, Point2d(1, 0), 0.5, Point2d(1, 0.5)},
                    MoveRow{"aroundTheCircle", unitCircle, true, Point2d(1, 0), pi / 2, Point2d(0, 1)},
                    MoveRow{"backwardsOnTheCircle", unitCircle, true, Point2d(1, 0), -pi / 2, Point2d(0, -1)},
                    MoveRow{"intoTheArc", roundedEnd, false, Point2d(1, 0), 1 + pi / 2, Point2d(3, 1)},
                    MoveRow{"throughTheArc", roundedEnd, false, Point2d(1, 0), 1.5 + pi, Point2d(1.5, 2)},
                    MoveRow{"backThroughTheArc", roundedEnd, false, Point2d(1, 2), -(1 + pi / 2), Point2d(3, 1)},
                    MoveRow{"manyTimesAround", unitSquare, true, Point2d(0, 0), 41, Point2d(1, 0)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoPathMeasures, MoveAlongStaysPutOffThePath)
{
    // A start that is not on the path comes back unchanged, so a caller cannot tell this from a
    // walk that ended where it began. The contour below never uses up any distance; its result is
    // discarded because only the return of the call counts.
    EXPECT_EQ(vngeo::d2::moveAlongPath(unitSquare, true, Point2d(5, 5), 1, 1e-4), Point2d(5, 5));
    // Zero-length contour: the walk is bounded.
    const Path dots{Segment(Point2d(0, 0), Point2d(0, 0))};
    (void)vngeo::d2::moveAlongPath(dots, true, Point2d(0, 0), 1, 1e-4);
}

TEST(vngeoPathMeasures, PrecedesOnSegment)
{
    const Segment l(Point2d(0, 0), Point2d(10, 0));
    EXPECT_TRUE(vngeo::d2::precedesOnSegment(l, Point2d(2, 0), Point2d(3, 0), 1e-4));
    EXPECT_FALSE(vngeo::d2::precedesOnSegment(l, Point2d(3, 0), Point2d(2, 0), 1e-4));
    // The order is strict: points within the tolerance of each other precede one another in
    // neither direction.
    EXPECT_FALSE(vngeo::d2::precedesOnSegment(l, Point2d(2, 0), Point2d(2, 0.00001), 1e-4)) << "the same point";
    const Segment arc(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw);
    const Point2d early(std::cos(0.5), std::sin(0.5));
    const Point2d late(std::cos(2.5), std::sin(2.5));
    EXPECT_TRUE(vngeo::d2::precedesOnSegment(arc, early, late, 1e-4));
    EXPECT_FALSE(vngeo::d2::precedesOnSegment(arc, late, early, 1e-4));
    EXPECT_TRUE(vngeo::d2::precedesOnSegment(arc, Point2d(1, 0), early, 1e-4)) << "from the start";
    // The same half circle travelled clockwise from (-1, 0), so the point at angle 2.5 now comes
    // before the one at 0.5.
    const Segment back(Point2d(-1, 0), Point2d(1, 0), Point2d(0, 0), cw);
    EXPECT_TRUE(vngeo::d2::precedesOnSegment(back, late, early, 1e-4));
    EXPECT_FALSE(vngeo::d2::precedesOnSegment(back, early, late, 1e-4));
}

TEST(vngeoPathMeasures, ExtremeAndNearestPoints)
{
    // The arc bulges to (3, 1), beyond both of its ends at x = 2, so looking at end points alone
    // would miss the highest point.
    const Path p{Segment(Point2d(0, 0), Point2d(2, 0)), Segment(Point2d(2, 0), Point2d(2, 2), Point2d(2, 1), ccw)};
    const auto [low, high] = vngeo::d2::extremePoints(p, Point2d(1, 0));
    EXPECT_TRUE(near(low, Point2d(0, 0)));
    EXPECT_TRUE(near(high, Point2d(3, 1), 1e-9));

    EXPECT_EQ(vngeo::d2::nearestPointIndex({Point2d(1, 0), Point2d(-1, 0), Point2d(0, 3)}, Point2d(0, 0)), 0u)
        << "ties: the first";
    // An empty list also gives 0, which is then no valid index; callers must check for emptiness
    // themselves.
    EXPECT_EQ(vngeo::d2::nearestPointIndex({}, Point2d(0, 0)), 0u);

    // Only the first and the last point are near: one range over the end after merging.
    std::vector<Point2d> points;
    for (int i = 0; i < 10; ++i) {
        points.emplace_back(i, 5);
    }
    points.front() = Point2d(0, 0);
    points.back() = Point2d(0, 0.001);
    const auto ranges = vngeo::d2::nearestIndexRanges(points, Point2d(0, 0));
    ASSERT_EQ(ranges.size(), 1u);
    // Ranges are half-open and may wrap: from 9 up to but not including 1 covers the indices 9 and
    // 0.
    EXPECT_EQ(ranges[0].first, IntervalIndex(9));
    EXPECT_EQ(ranges[0].second, IntervalIndex(1));

    // Points so far away that the margin is lost in their squared distance: the nearest
    // one still makes a run (an offset whose loop lies that far from the path's start
    // read past the end of the empty list).
    const auto far = vngeo::d2::nearestIndexRanges({Point2d(3e7, 0), Point2d(2e7, 1), Point2d(3e7, 2)}, Point2d(0, 0));
    // At a squared distance of 4e14 neighbouring doubles lie 0.0625 apart, so adding a margin of
    // less than half that changes nothing. The range from 1 to 2 holds just the middle point.
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0].first, IntervalIndex(1));
    EXPECT_EQ(far[0].second, IntervalIndex(2));
}

TEST(vngeoPathMeasures, LongestLine)
{
    const Path arcsOnly{Segment(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw),
                        Segment(Point2d(-1, 0), Point2d(1, 0), Point2d(0, 0), ccw)};
    // Without a line the result is 0 as well, here the index of an arc, so the type has to be
    // checked before use.
    EXPECT_EQ(vngeo::d2::longestLineIndex(arcsOnly), 0u);
    const Path mixed{Segment(Point2d(0, 0), Point2d(5, 0), Point2d(2.5, 0), ccw), Segment(Point2d(5, 0), Point2d(5, 1)),
                     Segment(Point2d(5, 1), Point2d(0, 3)), Segment(Point2d(0, 3), Point2d(0, 0))};
    // The arc is longest at 2.5 pi, about 7.85, but does not count; the lines measure 1, about
    // 5.39 and 3. The index counts all segments of the path, arcs included.
    EXPECT_EQ(vngeo::d2::longestLineIndex(mixed), 2u);
}

TEST(vngeoPathMeasures, Equality)
{
    const Path a = square(0, 0, 1);
    Path b = a;
    EXPECT_TRUE(a == b);
    // Changes the stored length alone; the end points stay those of a side of length 1.
    b[1].length = 1.5;
    EXPECT_FALSE(a == b) << "exact equality sees the length field";
    EXPECT_TRUE(vngeo::d2::isEqual(a, b, 1e-4)) << "the tolerant one does not";
    b[1].length = std::nan("");
    EXPECT_TRUE(a == b) << "not-a-number matches anything";

    // The same square starting two sides later. Cyclic equality accepts another starting segment
    // but not the opposite travel direction.
    Path rotatedStart(a.begin() + 2, a.end());
    rotatedStart.insert(rotatedStart.end(), a.begin(), a.begin() + 2);
    EXPECT_TRUE(vngeo::d2::isCyclicallyEqual(a, rotatedStart, 1e-4));
    EXPECT_FALSE(vngeo::d2::isCyclicallyEqual(a, vngeo::d2::reversed(Path(a)), 1e-4));
    EXPECT_FALSE(vngeo::d2::isCyclicallyEqual(a, square(0, 0, 2), 1e-4));

    const Polygon movedPolygon(vngeo::d2::translated(a, 5, 0));
    // The two numbers are the shift that carries the path onto the polygon, here 5 along x;
    // without it the shapes differ.
    EXPECT_TRUE(vngeo::d2::isEqual(a, movedPolygon, 5, 0, 1e-4));
    EXPECT_FALSE(vngeo::d2::isEqual(a, movedPolygon, 0, 0, 1e-4));
}

} // namespace
