/*
 * Checks how single segments are built and measured. The constructor turns two ends, a proposed
 * centre and a sense into a consistent arc, and later tests rely on the centre, radius and sweep
 * it yields. Tables cover the fitting, the bounding box and the number of samples; single tests
 * cover circle intersections, equidistant and extreme points, the position of an arc relative to
 * its ends and the start tangent. Exact comparison marks places where a stored end is handed back
 * unchanged, while calculated points get a small tolerance.
 */
#include "testshapes.hpp"

#include "vngeo/d2/segment.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

namespace {

using namespace vngeotest;
using vngeo::d2::boundingBox;
using vngeo::d2::discretize;
using vngeo::d2::sweepAngle;

constexpr double pi = std::numbers::pi;

TEST(vngeoSegment, LineConstructorMeasuresTheChord)
{
    const Segment s(Point2d(0, 0), Point2d(10, 0));
    EXPECT_EQ(s.type, line);
    // A line has no circle: radius -1 marks that, and the centre stays at the origin. A default
    // segment also has length -1, which sets it apart from a real segment of length 0.
    EXPECT_EQ(s.radius, -1);
    EXPECT_EQ(s.center, Point2d(0, 0));
    EXPECT_EQ(s.length, 10);
    const Segment none;
    EXPECT_EQ(none.type, Segment::Type::undefined);
    EXPECT_EQ(none.radius, -1);
    EXPECT_EQ(none.length, -1);
}

struct ArcFitRow
{
    const char *name;
    friend void PrintTo(const ArcFitRow &row, std::ostream *os) { *os << row.name; }
    Point2d from, to, proposal;
    Segment::Type type;
    Point2d center;
    // The sweep is signed, positive for ccw and negative for cw, and the radius is the fitted one,
    // not the proposal's distance from an end.
    double radius, sweep;
};

class ArcFit : public testing::TestWithParam<ArcFitRow>
{
};

// The constructor fits the arc; arcOnCircle, given the proposal and the start's distance
// from it as the circle, keeps that circle where both ends lie on it and fits otherwise.
// Both give the same arc.
TEST_P(ArcFit, FitsCentreRadiusSweepAndLength)
{
    const ArcFitRow &row = GetParam();
    const Segment fitted(row.from, row.to, row.proposal, row.type);
    // The circle passed in goes through the start by construction, so whether it is kept depends
    // on the end point alone.
    const Segment kept =
        vngeo::d2::arcOnCircle(row.from, row.to, row.proposal, vngeo::distance(row.from, row.proposal), row.type);
    for (const Segment &s : {fitted, kept}) {
        EXPECT_TRUE(near(s.center, row.center));
        EXPECT_NEAR(s.radius, row.radius, 1e-12);
        EXPECT_NEAR(sweepAngle(s), row.sweep, 1e-12);
        // The length is that of the curve, not of the chord, and is positive in either sense.
        EXPECT_NEAR(s.length, row.radius * std::abs(row.sweep), 1e-12);
        EXPECT_EQ(s.from, row.from) << "the ends are kept as given";
        EXPECT_EQ(s.to, row.to);
        EXPECT_EQ(s.type, row.type);
    }
}

const double root2 = std::sqrt(2.0);

// The fitted radius is the mean of the proposal's distances to the two ends. In
// tieTakesTheLeftCandidate these are 4 and 2, so the radius is 3, and with half the chord being 1
// the centre lies sqrt(9 - 1) = 2 sqrt 2 off it. In chordAtLeastDiameter they are 1 and 3, mean 2,
// just half the chord, so the centre falls on its midpoint. Equal ends give a sweep of +-2 pi, not
// 0.
INSTANTIATE_TEST_SUITE_P(
    vngeo, ArcFit,
    testing::Values(
        ArcFitRow{"halfCircle", Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw, Point2d(0, 0), 1, pi},
        ArcFitRow{"quarterCcw", Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw, Point2d(0, 0), 1, pi / 2},
        ArcFitRow{"threeQuartersCw", Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), cw, Point2d(0, 0), 1, -3 * pi / 2},
        ArcFitRow{"fullCircleCw", Point2d(1, 0), Point2d(1, 0), Point2d(0, 0), cw, Point2d(0, 0), 1, -2 * pi},
        ArcFitRow{"fullCircleCcw", Point2d(3, 2), Point2d(3, 2), Point2d(1, 2), ccw, Point2d(1, 2), 2, 2 * pi},
        // Candidates (0, +1) and (0, -1) at the mean radius sqrt 3; the proposal is the
        // right-hand one.
        ArcFitRow{"proposalAtRightCandidate", Point2d(-root2 * 1.0, 0), Point2d(root2 * 1.0, 0), Point2d(0, -1), ccw,
                  Point2d(0, -1), root2 * std::sqrt(1.5), 2 * pi - 2 * std::atan(root2)},
        // On the chord's line, so exactly between both candidates (0, +-2 sqrt 2) at the
        // mean radius 3: the one left of from -> to wins.
        ArcFitRow{"tieTakesTheLeftCandidate", Point2d(-1, 0), Point2d(1, 0), Point2d(3, 0), ccw,
                  Point2d(0, 2 * root2), 3, 2 * std::asin(1.0 / 3)},
        // Mean distance 2 is no more than half the chord: a half circle on the chord.
        ArcFitRow{"chordAtLeastDiameter", Point2d(0, 0), Point2d(4, 0), Point2d(1, 0), cw, Point2d(2, 0), 2, -pi}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoSegment, ProposalBetweenCandidatesPicksTheNearerOne)
{
    // Off the bisector: refitted so that both ends lie on the circle.
    const Segment refitted(Point2d(1, 0), Point2d(0, 1), Point2d(0.1, -0.05), ccw);
    // The proposal is about 0.90 from one end and 1.05 from the other, so no circle around it
    // passes through both; the centre has to move.
    EXPECT_NEAR(vngeo::distance(refitted.from, refitted.center), refitted.radius, 1e-12);
    EXPECT_NEAR(vngeo::distance(refitted.to, refitted.center), refitted.radius, 1e-12);
    // Ends (-1, 0) and (1, 0), mean radius sqrt(2): candidates (0, 1) left and (0, -1) right.
    const Segment left(Point2d(-1, 0), Point2d(1, 0), Point2d(0, 1), cw);
    // This arc and the next share ends and sense, so only the side of the proposal decides between
    // the two centres.
    EXPECT_TRUE(near(left.center, Point2d(0, 1)));
    const Segment right(Point2d(-1, 0), Point2d(1, 0), Point2d(0, -1), cw);
    EXPECT_TRUE(near(right.center, Point2d(0, -1)));
}

TEST(vngeoSegment, CircleIntersectionsLeftFirstAndClampedWhenApart)
{
    const auto [first, second] = vngeo::d2::circleIntersections(Point2d(0, 0), 1, Point2d(1, 0), 1);
    // By symmetry the points lie at x = 0.5, and the unit radius gives y = +-sqrt(1 - 0.25).
    EXPECT_TRUE(near(first, Point2d(0.5, std::sqrt(0.75)))) << "left of (0,0) -> (1,0)";
    EXPECT_TRUE(near(second, Point2d(0.5, -std::sqrt(0.75))));
    const auto [a, b] = vngeo::d2::circleIntersections(Point2d(0, 0), 1, Point2d(5, 0), 1);
    // The foot point is halfway between equal circles, at x = 2.5. The squared height there would
    // be 1 - 6.25, below zero, and counts as 0, so callers get finite points and must test for a
    // miss themselves.
    EXPECT_TRUE(near(a, Point2d(2.5, 0)));
    EXPECT_TRUE(near(b, Point2d(2.5, 0))) << "circles that miss give the foot point twice";
}

struct BoxRow
{
    const char *name;
    friend void PrintTo(const BoxRow &row, std::ostream *os) { *os << row.name; }
    Segment segment;
    Point2d lower, upper;
};

class SegmentBox : public testing::TestWithParam<BoxRow>
{
};

TEST_P(SegmentBox, IsTight)
{
    const auto box = boundingBox(GetParam().segment);
    // Both corners are compared closely, so a box that merely contains the segment does not pass.
    EXPECT_TRUE(near(box.lower, GetParam().lower, 1e-12));
    EXPECT_TRUE(near(box.upper, GetParam().upper, 1e-12));
}

// An arc's box exceeds that of its ends only where the arc passes an axis direction of its circle.
// acrossNegativeX runs from 135 to 225 degrees at radius sqrt 2 and so reaches x = -sqrt 2, though
// both ends are at x = -1. smallArcNoAxis passes none, so its ends alone fix the corners: the
// smallest x comes from the end, the smallest y from the start.
INSTANTIATE_TEST_SUITE_P(
    vngeo, SegmentBox,
    testing::Values(
        BoxRow{"line", Segment(Point2d(3, -1), Point2d(1, 2)), Point2d(1, -1), Point2d(3, 2)},
        BoxRow{"quarterCcw", Segment(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw), Point2d(0, 0), Point2d(1, 1)},
        BoxRow{"threeQuartersCw", Segment(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), cw), Point2d(-1, -1),
               Point2d(1, 1)},
        BoxRow{"fullCircle", Segment(Point2d(3, 1), Point2d(3, 1), Point2d(1, 1), ccw), Point2d(-1, -1),
               Point2d(3, 3)},
        BoxRow{"acrossNegativeX", Segment(Point2d(-1, 1), Point2d(-1, -1), Point2d(0, 0), ccw), Point2d(-root2, -1),
               Point2d(-1, 1)},
        BoxRow{"smallArcNoAxis", Segment(Point2d(std::cos(0.2), std::sin(0.2)), Point2d(std::cos(0.4), std::sin(0.4)),
                                         Point2d(0, 0), ccw),
               Point2d(std::cos(0.4), std::sin(0.2)), Point2d(std::cos(0.2), std::sin(0.4))}),
    [](const auto &info) { return std::string(info.param.name); });

struct SampleRow
{
    const char *name;
    friend void PrintTo(const SampleRow &row, std::ostream *os) { *os << row.name; }
    Segment segment;
    // Counts the start but not the end, so it is also the number of gaps once the end is added.
    std::size_t count;
    double maxChord;
};

class SampleCount : public testing::TestWithParam<SampleRow>
{
};

TEST_P(SampleCount, SamplesAtMostATenthApartWithoutTheEnd)
{
    const SampleRow &row = GetParam();
    const auto points = discretize(row.segment);
    // Stops here on a wrong count, since front() and back() below need at least one point.
    ASSERT_EQ(points.size(), row.count);
    EXPECT_EQ(points.front(), row.segment.from);
    for (std::size_t i = 1; i < points.size(); ++i) {
        EXPECT_LE(vngeo::distance(points[i - 1], points[i]), row.maxChord + 1e-12);
    }
    // The gap to the end point is one more chord of the same size.
    EXPECT_LE(vngeo::distance(points.back(), row.segment.to), row.maxChord + 1e-12);
}

// A line of length 1 gets 11 samples and so 11 gaps of 1 / 11, a little under the limit of 0.1.
// shortLine and tinyArc have chords below the limit, 0.05 and 0.08, so the start alone is enough.
// For the circle of radius 5 the same formula as for the half circle gives floor(pi / asin(0.01))
// + 2 = 316, less the end: 315.
INSTANTIATE_TEST_SUITE_P(
    vngeo, SampleCount,
    testing::Values(SampleRow{"lineOfLengthOne", Segment(Point2d(0, 0), Point2d(1, 0)), 11, 1.0 / 11},
                    SampleRow{"shortLine", Segment(Point2d(0, 0), Point2d(0.05, 0)), 1, 0.05},
                    SampleRow{"tinyArc", Segment(Point2d(0.04, 0), Point2d(-0.04, 0), Point2d(0, 0), ccw), 1, 0.08},
                    // floor(0.5 pi / asin(0.05)) + 2 = 33 points, the end dropped.
                    SampleRow{"halfCircle", Segment(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw), 32, 0.1},
                    SampleRow{"fullCircleRadius5", circle(Point2d(2, 2), 5).front(), 315, 0.1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoSegment, EquidistantPointsOfAFullCircleTurnInItsSense)
{
    const Segment full = circle(Point2d(0, 0), 1, cw).front();
    // Five points make four steps of a quarter turn, because the start and the end of the full
    // circle are both counted. Clockwise, the first step leads to (0, -1).
    const auto points = vngeo::d2::equidistantPoints(full, 5);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[0], Point2d(1, 0));
    EXPECT_TRUE(near(points[1], Point2d(0, -1)));
    EXPECT_TRUE(near(points[2], Point2d(-1, 0)));
    EXPECT_TRUE(near(points[3], Point2d(0, 1)));
    EXPECT_EQ(points[4], Point2d(1, 0)) << "ends with the stored end itself";
}

TEST(vngeoSegment, ExtremePointsIncludeTheArcsOwnExtremes)
{
    const Segment half(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw);
    const auto [low, high] = vngeo::d2::extremePoints(half, Point2d(0, 1));
    // Both ends have height 0 along (0, 1), so the start is kept as the lowest point.
    EXPECT_TRUE(near(low, Point2d(1, 0))) << "ties: the first smallest";
    // The top of the arc is neither of its ends, so it has to be calculated from centre and
    // radius.
    EXPECT_TRUE(near(high, Point2d(0, 1), 1e-9));
    const auto [left, right] = vngeo::d2::extremePoints(Segment(Point2d(2, 1), Point2d(-3, 0)), Point2d(1, 0));
    // Along (1, 0) the ends measure 2 and -3, so the results are ordered by that value and not
    // from start to end.
    EXPECT_EQ(left, Point2d(-3, 0));
    EXPECT_EQ(right, Point2d(2, 1));
}

TEST(vngeoSegment, ArcAboveItsEnds)
{
    const Segment upperHalf(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw);
    EXPECT_TRUE(vngeo::d2::isArcAboveStart(upperHalf, 1e-4));
    EXPECT_TRUE(vngeo::d2::isArcAboveEnd(upperHalf, 1e-4));
    const Segment lowerHalf(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), cw);
    // Same ends as upperHalf, but clockwise the arc runs below them through (0, -1).
    EXPECT_FALSE(vngeo::d2::isArcAboveStart(lowerHalf, 1e-4));
    EXPECT_FALSE(vngeo::d2::isArcAboveEnd(lowerHalf, 1e-4));
    // From the bottom of the circle the arc runs above its start whatever its sense.
    const Segment fromBottom(Point2d(0, -1), Point2d(1, 0), Point2d(0, 0), ccw);
    // The start is the lowest point of the circle, so the arc can only rise from it.
    EXPECT_TRUE(vngeo::d2::isArcAboveStart(fromBottom, 1e-4));
}

TEST(vngeoSegment, StartDirectionIsTheUnitTangent)
{
    // The chord (3, 4) has length 5, which gives (0.6, 0.8).
    EXPECT_TRUE(near(vngeo::d2::startDirection(Segment(Point2d(1, 1), Point2d(4, 5))), Point2d(0.6, 0.8)));
    // At (2, 0) the radius points along x, and the tangent is that direction turned a quarter left
    // for ccw and a quarter right for cw.
    EXPECT_TRUE(near(vngeo::d2::startDirection(Segment(Point2d(2, 0), Point2d(0, 2), Point2d(0, 0), ccw)),
                     Point2d(0, 1)));
    EXPECT_TRUE(near(vngeo::d2::startDirection(Segment(Point2d(2, 0), Point2d(0, 2), Point2d(0, 0), cw)),
                     Point2d(0, -1)));
}

} // namespace
