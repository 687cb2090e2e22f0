/*
 * Checks the questions asked about how paths lie to each other: contact, self-contact, nearness,
 * distance, crossings of a horizontal ray and common tangents of circles. Self-contact and ray
 * crossings are driven by tables whose rows carry the input and the expected answer, and the row
 * name becomes part of the test name. The remaining cases are written out by hand. At the end,
 * random contours compare the quick answers with slower ones that look at every pair.
 */
#include "testshapes.hpp"

#include "d2/internal.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <ostream>

namespace {

using namespace vngeotest;

TEST(vngeoPathProximity, SegmentAgainstPathSkipsOnlyItsOwnEnds)
{
    const Path p = square(0, 0, 10);
    // Its end (5, 0) lies on the bottom side. That counts as contact until the flag tells the test
    // to ignore the segment's own ends.
    const Segment touching(Point2d(5, 5), Point2d(5, 0)); // ends on the inside of a side
    EXPECT_TRUE(vngeo::d2::intersects(touching, p, false, 1e-4));
    EXPECT_FALSE(vngeo::d2::intersects(touching, p, true, 1e-4));
    // This one passes through (5, 0) and goes on to y = -5, so the contact is inside the segment
    // and the flag must not hide it.
    const Segment crossing(Point2d(5, 5), Point2d(5, -5));
    EXPECT_TRUE(vngeo::d2::intersects(crossing, p, true, 1e-4));

    // The two contours share just the corner (10, 10).
    const Path other = polyline({Point2d(10, 10), Point2d(20, 10), Point2d(20, 20)});
    EXPECT_TRUE(vngeo::d2::intersects(p, other, 1e-4)) << "touching at one shared end point counts";
    EXPECT_FALSE(vngeo::d2::intersects(p, square(20, 20, 1), 1e-4));
}

// Fields are filled by position in the rows below, so their order matters. The friend PrintTo is
// found by gtest through argument lookup and makes a failure show the row's name instead of its
// raw bytes.
struct SimpleRow
{
    const char *name;
    friend void PrintTo(const SimpleRow &row, std::ostream *os) { *os << row.name; }
    Path path;
    bool simple;
};

class Simplicity : public testing::TestWithParam<SimpleRow>
{
};

TEST_P(Simplicity, DetectsSelfContacts)
{
    EXPECT_EQ(vngeo::d2::isSimple(GetParam().path), GetParam().simple);
}

// The bow tie crosses itself at (1, 1). In vertexOnSide the vertex is 1e-5 above the bottom side,
// close enough to count as contact. Both arc rows have radius sqrt 5, about 2.236: around (2, 2)
// the arc dips to y = -0.236 and cuts the bottom side, around (2, 0) it rises to 2.236 and stays
// clear. Row names must be unique and made of letters and digits, because gtest builds test names
// from them.
INSTANTIATE_TEST_SUITE_P(
    vngeo, Simplicity,
    testing::Values(
        SimpleRow{"square", square(0, 0, 1), true},
        SimpleRow{"bowTie", polyline({Point2d(0, 0), Point2d(2, 2), Point2d(2, 0), Point2d(0, 2)}), false},
        SimpleRow{"singleSegment", circle(Point2d(0, 0), 1), true},
        SimpleRow{"triangle", polyline({Point2d(0, 0), Point2d(1, 0), Point2d(0, 1)}), true},
        // A vertex of the contour touches the inside of another side.
        SimpleRow{"vertexOnSide",
                  polyline({Point2d(0, 0), Point2d(4, 0), Point2d(4, 4), Point2d(2, 0.00001), Point2d(0, 4)}), false},
        // The top side is an arc that sags below the bottom side (to y = 2 - sqrt 5).
        SimpleRow{"saggingArc",
                  Path{Segment(Point2d(0, 0), Point2d(4, 0)), Segment(Point2d(4, 0), Point2d(4, 1)),
                       Segment(Point2d(4, 1), Point2d(0, 1), Point2d(2, 2), cw), Segment(Point2d(0, 1), Point2d(0, 0))},
                  false},
        SimpleRow{"archedTop",
                  Path{Segment(Point2d(0, 0), Point2d(4, 0)), Segment(Point2d(4, 0), Point2d(4, 1)),
                       Segment(Point2d(4, 1), Point2d(0, 1), Point2d(2, 0), ccw), Segment(Point2d(0, 1), Point2d(0, 0))},
                  true},
        SimpleRow{"roundedSquare",
                  Path{Segment(Point2d(1, 0), Point2d(3, 0)), Segment(Point2d(3, 0), Point2d(4, 1), Point2d(3, 1), ccw),
                       Segment(Point2d(4, 1), Point2d(4, 3)), Segment(Point2d(4, 3), Point2d(3, 4), Point2d(3, 3), ccw),
                       Segment(Point2d(3, 4), Point2d(1, 4)), Segment(Point2d(1, 4), Point2d(0, 3), Point2d(1, 3), ccw),
                       Segment(Point2d(0, 3), Point2d(0, 1)), Segment(Point2d(0, 1), Point2d(1, 0), Point2d(1, 1), ccw)},
                  true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoPathProximity, NearTestsStopAtTheFirstHit)
{
    const Path p = square(0, 0, 10);
    EXPECT_TRUE(vngeo::d2::isNear(p, Point2d(5, 10.5), 1));
    // The point is in the middle of the square, 5 from each side. Nearness is measured to the
    // contour, so being inside does not count.
    EXPECT_FALSE(vngeo::d2::isNear(p, Point2d(5, 5), 1));
    EXPECT_TRUE(vngeo::d2::isNear(p, Point2d(-0.5, 5), 1, 1e-4));
    // The segment's end (10.5, 5) is 0.5 from the right side. The squares below leave gaps of 0.5
    // and 2 against the limit of 1.
    EXPECT_TRUE(vngeo::d2::isNear(Segment(Point2d(12, 0), Point2d(10.5, 5)), p, 1, 1e-4));
    EXPECT_TRUE(vngeo::d2::areNear(p, square(10.5, 0, 1), 1, 1e-4));
    EXPECT_FALSE(vngeo::d2::areNear(p, square(12, 0, 1), 1, 1e-4));
    // An empty path has no segment that could be near.
    EXPECT_FALSE(vngeo::d2::areNear(p, Path{}, 1, 1e-4));
}

TEST(vngeoPathProximity, DistancesAndTheirEmptyValues)
{
    const Polygon empty;
    // The two empty values differ: the member gives about 1.34e154 for a point, the free function
    // the largest double for two polygons. Code that looks for one of them will not recognise the
    // other.
    EXPECT_EQ(empty.distance(Point2d(1, 1), 1e-4), 1.3407807929942596e154);
    const Polygon sq(square(0, 0, 10));
    EXPECT_EQ(vngeo::d2::distance(sq, empty, 1e-4), std::numeric_limits<double>::max());
    // The point is inside, 3 below the top side, and the distance is still positive: it is taken
    // to the contour.
    EXPECT_DOUBLE_EQ(sq.distance(Point2d(5, 7), 1e-4), 3);
    EXPECT_DOUBLE_EQ(vngeo::d2::distance(sq, Polygon(square(13, 4, 1)), 1e-4), 3);
    EXPECT_DOUBLE_EQ(vngeo::d2::distance(Segment(Point2d(-3, -3), Point2d(-3, 20)), sq.path, 1e-4), 3);
}

struct RayRow
{
    const char *name;
    friend void PrintTo(const RayRow &row, std::ostream *os) { *os << row.name; }
    Segment segment;
    Point2d point;
    bool crosses;
};

class HorizontalRay : public testing::TestWithParam<RayRow>
{
};

// The ray runs from the point towards +x. Counting a segment's start but not its end makes a
// contour that passes through the ray at a shared vertex count once instead of twice.
TEST_P(HorizontalRay, CountsStartsButNotEnds)
{
    EXPECT_EQ(vngeo::d2::crossesHorizontalRay(GetParam().segment, GetParam().point, 1e-4), GetParam().crosses);
}

// At y = 0.5 this arc has x = sqrt 0.75, about 0.866, so rays from x = -2 and x = 0 meet it and
// one from x = 2 does not.
const Segment quarter(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw);

// The slanted line meets y = 0 at x = 2, between the points at 1.9 and 2.1. The half circle is met
// at x = -0.866 and x = 0.866, and two crossings cancel out, so the expected value is whether the
// number of crossings is odd.
INSTANTIATE_TEST_SUITE_P(
    vngeo, HorizontalRay,
    testing::Values(RayRow{"lineRightOfPoint", Segment(Point2d(1, -1), Point2d(1, 1)), Point2d(0, 0), true},
                    RayRow{"lineLeftOfPoint", Segment(Point2d(1, -1), Point2d(1, 1)), Point2d(2, 0), false},
                    RayRow{"startOnRay", Segment(Point2d(1, 0), Point2d(1, 1)), Point2d(0, 0), true},
                    RayRow{"endOnRay", Segment(Point2d(1, -1), Point2d(1, 0)), Point2d(0, 0), false},
                    RayRow{"slantedLine", Segment(Point2d(0, -1), Point2d(4, 1)), Point2d(1.9, 0), true},
                    RayRow{"slantedLineLeft", Segment(Point2d(0, -1), Point2d(4, 1)), Point2d(2.1, 0), false},
                    RayRow{"arcFromOutsideLeft", quarter, Point2d(-2, 0.5), true},
                    RayRow{"arcFromOutsideRight", quarter, Point2d(2, 0.5), false},
                    RayRow{"arcFromInside", quarter, Point2d(0, 0.5), true},
                    RayRow{"halfCircleCrossedTwice", Segment(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw),
                           Point2d(-2, 0.5), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoPathProximity, CommonTangentsOfTwoCircles)
{
    // The eight points form four pairs, each with the point on the first circle followed by the
    // one on the second. The two outer tangents come first, then the inner ones from index 4.
    const auto t = vngeo::d2::commonTangents(Point2d(0, 0), 1, Point2d(4, 0), 1, 1e-4);
    EXPECT_TRUE(near(t[0], Point2d(0, 1)));
    EXPECT_TRUE(near(t[1], Point2d(4, 1)));
    EXPECT_TRUE(near(t[2], Point2d(0, -1)));
    EXPECT_TRUE(near(t[3], Point2d(4, -1)));
    // Both inner tangents pass through the middle (2, 0).
    for (int k : {4, 6}) {
        const Point2d a = t[static_cast<std::size_t>(k)];
        const Point2d b = t[static_cast<std::size_t>(k + 1)];
        // The cross product of the tangent's direction with the way from a to (2, 0) is zero
        // exactly when the middle lies on the tangent.
        EXPECT_NEAR((b.x() - a.x()) * (0 - a.y()) - (b.y() - a.y()) * (2 - a.x()), 0, 1e-9);
        EXPECT_GT(a.y() * b.y(), -10) << "sanity";
        EXPECT_LT(a.y() * b.y(), 0) << "from one side to the other";
    }
    EXPECT_GT(t[4].y(), 0) << "left of circle 1 first";

    // Different radii: every tangent point lies on its circle and the tangent is
    // perpendicular to both radii.
    const Point2d c1(0, 0);
    const Point2d c2(6, 1);
    // The centres are sqrt 37 apart, about 6.08, more than the radii's sum of 3, so all four
    // tangents exist.
    const auto u = vngeo::d2::commonTangents(c1, 1, c2, 2, 1e-4);
    for (int k = 0; k < 8; k += 2) {
        const Point2d a = u[static_cast<std::size_t>(k)];
        const Point2d b = u[static_cast<std::size_t>(k + 1)];
        EXPECT_NEAR(vngeo::distance(a, c1), 1, 1e-9) << k;
        EXPECT_NEAR(vngeo::distance(b, c2), 2, 1e-9) << k;
        EXPECT_NEAR((b.x() - a.x()) * (a.x() - c1.x()) + (b.y() - a.y()) * (a.y() - c1.y()), 0, 1e-9) << k;
        EXPECT_NEAR((b.x() - a.x()) * (b.x() - c2.x()) + (b.y() - a.y()) * (b.y() - c2.y()), 0, 1e-9) << k;
    }
}

} // namespace

namespace {

using namespace vngeotest;

// Contours on a coarse grid touch and overlap themselves in every way: the box sweep of
// isSimple and the box rejection of intersects must give the same answers as testing
// every pair.
Segment gridSegment(std::mt19937 &random, Point2d from)
{
    // Only 25 grid points exist, so repeated corners, overlapping sides and zero-length lines turn
    // up often.
    std::uniform_int_distribution<int> cell(0, 4);
    std::uniform_int_distribution<int> kind(0, 3);
    const Point2d to(cell(random), cell(random));
    // An arc needs two different ends; when they coincide, a zero-length line is returned instead.
    if (kind(random) == 0 && !(to == from)) {
        // An arc whose centre lies on the bisector at a grid-like offset.
        const Point2d c((from.x() + to.x()) / 2 + (to.y() - from.y()) / 2, (from.y() + to.y()) / 2 - (to.x() - from.x()) / 2);
        // The centre is the middle of the chord plus half the chord turned by a right angle. From
        // (0, 0) to (2, 0) it is (1, -1), sqrt 2 from both ends, and cw gives a quarter turn, ccw
        // three quarters. The fresh draw makes the direction independent of the choice of an arc.
        return Segment(from, to, c, kind(random) % 2 == 0 ? ccw : cw);
    }
    return Segment(from, to);
}

// Neighbours are left out because they share an end by construction. The inner loop starts at 0,
// so each pair is tried both ways round, which matters as the two flags differ. With three
// segments all pairs are neighbours and the answer is true.
bool simpleByEveryPair(const Path &path)
{
    const std::size_t n = path.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const bool neighbours = i == j || (i + 1) % n == j || (j + 1) % n == i;
            if (!neighbours && vngeo::d2::intersects(path[i], path[j], true, false, 1e-4)) {
                return false;
            }
        }
    }
    return true;
}

TEST(vngeoPathProximity, BoxRejectionsNeverChangeTheAnswer)
{
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> cell(0, 4);
    std::uniform_int_distribution<int> length(3, 9);
    // Tolerances reach 0.6 on a grid of spacing 1, so segments whose bare boxes lie apart can
    // still be in contact. A box test that left out the tolerance would be caught here.
    std::uniform_real_distribution<double> tolerance(1e-4, 0.6);
    int simpleCount = 0;
    for (int round = 0; round < 400; ++round) {
        Path p;
        Point2d at(cell(random), cell(random));
        const Point2d start = at;
        const int n = length(random);
        for (int k = 0; k < n; ++k) {
            // Each segment starts at the end of the one before, and the last is a line back to the
            // start, so the contour is closed.
            p.push_back(k + 1 == n ? Segment(at, start) : gridSegment(random, at));
            at = p.back().to;
        }
        const bool simple = vngeo::d2::isSimple(p);
        EXPECT_EQ(simple, simpleByEveryPair(p)) << vngeo::d2::toConstructorString(p, "p");
        simpleCount += simple;
        const double t = tolerance(random);
        for (const Segment &a : p) {
            for (const Segment &b : p) {
                // The two low bits of flags give the four combinations of the two bools. Pairs
                // include each segment with itself.
                for (int flags = 0; flags < 4; ++flags) {
                    EXPECT_EQ(vngeo::d2::intersects(a, b, flags & 1, flags & 2, t),
                              vngeo::d2::Internal::intersectsUnfiltered(a, b, flags & 1, flags & 2, t));
                }
            }
        }
    }
    // Guards against an empty comparison: of the 400 contours, both answers must occur more than
    // 20 times.
    EXPECT_GT(simpleCount, 20);
    EXPECT_LT(simpleCount, 380);
}

} // namespace
