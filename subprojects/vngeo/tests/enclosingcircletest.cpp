/*
 * Checks the smallest circle around points and the circle polygon around a contour. Tables of
 * circles worked out by hand run through one shared list of changes that turn, move or reorder the
 * input, so the new answer follows from the old one. Random and large point sets are compared with
 * a brute-force search, a plain recursion, or the circle they were drawn from. A negative radius
 * stands for the empty circle, whose centre is then ignored. For contours, the result polygon is
 * first read back as a circle, which also checks its form.
 */
#include "testshapes.hpp"

#include "vngeo/d2/enclosingcircle.hpp"
#include "vngeo/d2/polygon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

namespace {

using namespace vngeotest;
using vngeo::d2::Circle;
using vngeo::d2::enclosingCircle;
using vngeo::d2::smallestEnclosingCircle;

using Points = std::vector<Point2d>;

// Compares the radii first and the centres only for a real circle. The result of near is passed
// on, so a failure there shows its own message with the centre named.
testing::AssertionResult sameCircle(const Circle &actual, const Circle &expected, double tolerance = 1e-9)
{
    if (std::abs(actual.radius - expected.radius) > tolerance) {
        return testing::AssertionFailure() << "radius " << actual.radius << ", expected " << expected.radius;
    }
    // An empty circle has radius -1 and a centre without meaning. The radii already agree here, so
    // the centre must not be compared.
    if (expected.radius < 0) {
        return testing::AssertionSuccess();
    }
    return near(actual.center, expected.center, tolerance) << " (centre)";
}

// Stops at the first point that lies further out than the tolerance and reports by how much. With
// no points it succeeds for whatever circle is given, so it can't replace a check of the radius.
testing::AssertionResult enclosesAll(const Circle &c, const Points &points, double tolerance)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = vngeo::distance(points[i], c.center);
        if (d > c.radius + tolerance) {
            return testing::AssertionFailure() << "point " << i << " lies " << d - c.radius << " outside";
        }
    }
    return testing::AssertionSuccess();
}

// Changes whose effect on the circle is known: moved alike, or none at all.
struct Change
{
    const char *name;
    // Must keep distances, because the tests map only the expected centre and leave the expected
    // radius as it is. A scaling added here would make correct results fail.
    std::function<Point2d(Point2d)> map; // applied to every point and to the centre
    // May change the order of the points but not the points themselves, since the expected circle
    // isn't adjusted for it.
    std::function<void(Points &)> reorder;
};

const std::vector<Change> &changes()
{
    static const std::vector<Change> all = {
        {"asGiven", [](Point2d p) { return p; }, [](Points &) {}},
        {"turned90", [](Point2d p) { return Point2d(-p.y(), p.x()); }, [](Points &) {}},
        {"translated", [](Point2d p) { return Point2d(p.x() + 123.25, p.y() - 47.5); }, [](Points &) {}},
        {"reversed", [](Point2d p) { return p; }, [](Points &v) { std::reverse(v.begin(), v.end()); }},
        {"startMoved", [](Point2d p) { return p; },
         [](Points &v) {
             // The row without points passes through here too, and begin() + 1 on an empty vector
             // is undefined.
             if (!v.empty()) {
                 std::rotate(v.begin(), v.begin() + 1, v.end());
             }
         }},
    };
    return all;
}

struct CircleRow
{
    const char *name;
    // GoogleTest finds this friend by argument-dependent lookup and prints the row's name in its
    // messages instead of the raw bytes of the struct.
    friend void PrintTo(const CircleRow &row, std::ostream *os) { *os << row.name; }
    Points points;
    Circle expected;
};

class EnclosingCircle : public testing::TestWithParam<CircleRow>
{
};

// Runs all changes within one test, so the change's name is added to the message to tell which of
// them failed.
TEST_P(EnclosingCircle, MatchesKnownCircleAndFollowsChanges)
{
    const CircleRow &row = GetParam();
    for (const Change &change : changes()) {
        Points points;
        for (Point2d p : row.points) {
            points.push_back(change.map(p));
        }
        change.reorder(points);
        Circle expected = row.expected;
        // The centre moves with the points while the radius stays. For the two points (0, 0) and
        // (6, 8), "translated" takes the centre (3, 4) to (126.25, -43.5) and the radius is still
        // 5. The empty circle has no centre to move.
        if (expected.radius >= 0) {
            expected.center = change.map(expected.center);
        }
        EXPECT_TRUE(sameCircle(smallestEnclosingCircle(points), expected)) << change.name;
    }
}

// Used for the collinear row, whose ends (-1, -1) and (3, 3) are 4 * sqrt2 apart, and for the
// square whose corners lie sqrt2 from the origin.
const double sqrt2 = std::numbers::sqrt2;

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    vngeo, EnclosingCircle,
    testing::Values(
        CircleRow{"empty", {}, Circle{Point2d(0, 0), -1}},
        CircleRow{"onePoint", {Point2d(3, 4)}, Circle{Point2d(3, 4), 0}},
        CircleRow{"twoPoints", {Point2d(0, 0), Point2d(6, 8)}, Circle{Point2d(3, 4), 5}},
        CircleRow{"rectangleCorners",
                  {Point2d(0, 0), Point2d(40, 0), Point2d(40, 30), Point2d(0, 30)},
                  Circle{Point2d(20, 15), 25}},
        // Circumcircle: equal distance 13/6 from all three corners.
        CircleRow{"acuteTriangle", {Point2d(0, 0), Point2d(4, 0), Point2d(2, 3)},
                  Circle{Point2d(2, 5.0 / 6), 13.0 / 6}},
        // The circle over the longest side; the circumcircle would be far larger.
        CircleRow{"obtuseTriangle", {Point2d(0, 0), Point2d(10, 0), Point2d(5, 1)}, Circle{Point2d(5, 0), 5}},
        CircleRow{"rightTriangle", {Point2d(0, 0), Point2d(6, 0), Point2d(0, 8)}, Circle{Point2d(3, 4), 5}},
        CircleRow{"collinear",
                  {Point2d(0, 0), Point2d(1, 1), Point2d(3, 3), Point2d(2, 2), Point2d(-1, -1)},
                  Circle{Point2d(1, 1), 2 * sqrt2}},
        CircleRow{"duplicates",
                  {Point2d(1, 1), Point2d(5, 1), Point2d(1, 1), Point2d(5, 1), Point2d(1, 1)},
                  Circle{Point2d(3, 1), 2}},
        CircleRow{"allTheSame", {Point2d(2, -7), Point2d(2, -7), Point2d(2, -7)}, Circle{Point2d(2, -7), 0}},
        // Inner points change nothing.
        CircleRow{"squareWithInnerPoints",
                  {Point2d(1, 1), Point2d(-1, -1), Point2d(0.5, -0.25), Point2d(-1, 1), Point2d(0, 0),
                   Point2d(1, -1)},
                  Circle{Point2d(0, 0), sqrt2}}),
    [](const auto &info) { return std::string(info.param.name); });

// The smallest circle that holds every point, from all circles through one point, two
// points (as a diameter) and three points.
Circle bruteForceCircle(const Points &p)
{
    // For 12 points this makes 12 + 66 + 220 = 298 candidates at most. The count grows with the
    // cube of the number of points, so the method suits small sets only.
    std::vector<Circle> candidates;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // A circle of radius 0 is the answer for a single point and for a set whose points all
        // coincide.
        candidates.push_back(Circle{p[i], 0});
        for (std::size_t j = i + 1; j < p.size(); ++j) {
            candidates.push_back(Circle{vngeo::midpoint(p[i], p[j]), vngeo::distance(p[i], p[j]) / 2});
            for (std::size_t k = j + 1; k < p.size(); ++k) {
                const Point2d a = p[i], b = p[j], c = p[k];
                // Four times the signed area of the triangle. For (0, 0), (4, 0), (2, 3) it is 24,
                // and the formulas below give the centre (48 / 24, 20 / 24) = (2, 5/6).
                const double d = 2 * (a.x() * (b.y() - c.y()) + b.x() * (c.y() - a.y()) + c.x() * (a.y() - b.y()));
                // Collinear or repeated points have no circumcircle, and dividing by a value near
                // zero would throw the centre far off. Such a triple needs no candidate of its
                // own, because the circle over its two outermost points covers it.
                if (std::abs(d) < 1e-12) {
                    continue;
                }
                const double a2 = a.x() * a.x() + a.y() * a.y();
                const double b2 = b.x() * b.x() + b.y() * b.y();
                const double c2 = c.x() * c.x() + c.y() * c.y();
                const Point2d center((a2 * (b.y() - c.y()) + b2 * (c.y() - a.y()) + c2 * (a.y() - b.y())) / d,
                                     (a2 * (c.x() - b.x()) + b2 * (a.x() - c.x()) + c2 * (b.x() - a.x())) / d);
                candidates.push_back(Circle{center, vngeo::distance(center, a)});
            }
        }
    }
    Circle best;
    for (const Circle &c : candidates) {
        // The test for a negative radius lets the first enclosing candidate in whatever its size.
        // Comparing radii before calling enclosesAll spares the walk over the points for
        // candidates that couldn't win.
        if ((best.radius < 0 || c.radius < best.radius) && enclosesAll(c, p, 1e-9)) {
            best = c;
        }
    }
    return best;
}

// Small sets, half of them on a coarse grid so that duplicates, collinear and
// co-circular points are common.
TEST(EnclosingCircleOracle, AgreesWithBruteForceOnRandomSets)
{
    // The fixed seed repeats the same sets from run to run, so a reported round number can be
    // looked at again.
    std::mt19937 random(20261219);
    for (int round = 0; round < 400; ++round) {
        const bool grid = round % 2 == 0;
        // Sizes run from 1 to 12. As 12 is even, the even rounds on the grid get the odd sizes 1
        // to 11 and the other rounds the even sizes 2 to 12.
        const int n = 1 + round % 12;
        std::uniform_real_distribution<double> coordinate(-50, 50);
        std::uniform_int_distribution<int> cell(-3, 3);
        Points points;
        for (int i = 0; i < n; ++i) {
            points.push_back(grid ? Point2d(cell(random) * 10.0, cell(random) * 10.0)
                                  : Point2d(coordinate(random), coordinate(random)));
        }
        const Circle expected = bruteForceCircle(points);
        const Circle actual = smallestEnclosingCircle(points);
        EXPECT_TRUE(sameCircle(actual, expected, 1e-6)) << "round " << round;
        // Doesn't rely on the brute-force result, so it would still notice a point left outside if
        // both circles agreed.
        EXPECT_TRUE(enclosesAll(actual, points, 1e-6)) << "round " << round;
    }
}

// Points that are all on one line, in many orders: three boundary points would have no
// circumcircle, so the circle must always come from the two ends.
TEST(EnclosingCircleOracle, CollinearPointsInAnyOrderGiveTheCircleOverTheEnds)
{
    std::mt19937 random(7);
    Points points;
    for (int i = 0; i <= 20; ++i) {
        points.emplace_back(0.5 * i, -0.25 * i); // from (0, 0) to (10, -5)
        // Repeats the first seven places, (0, 0) to (3, -1.5), three times each, which makes 42
        // points in all. The coordinates are multiples of 0.25 and so exact in binary, which keeps
        // the points exactly on the line.
        points.emplace_back(0.5 * (i % 7), -0.25 * (i % 7));
    }
    for (int round = 0; round < 100; ++round) {
        // Shuffles the order left by the round before, so the rounds go through different orders
        // with one generator.
        std::shuffle(points.begin(), points.end(), random);
        const Circle c = smallestEnclosingCircle(points);
        EXPECT_TRUE(sameCircle(c, Circle{Point2d(5, -2.5), std::hypot(5, 2.5)}, 1e-9)) << "round " << round;
    }
}

// The textbook recursion (points taken off the end, boundary set appended), run on the
// order that the function draws; the loops must give bit for bit the same circle.
Circle recursiveCircle(Points &p, std::size_t count, Points &boundary)
{
    // The test of the radius is needed because squaring hides the sign: the empty circle's -1
    // would become 1 and swallow points near the origin. The slack of 1e-4 applies to squared
    // distances, so at radius 100 it allows about 5e-7 of distance.
    const auto encloses = [](const Circle &c, Point2d q) {
        const double d2 = vngeo::squaredDistance(q, c.center);
        return c.radius >= 0 && (std::abs(d2 - c.radius * c.radius) < 1e-4 || d2 <= c.radius * c.radius);
    };
    // Three boundary points fix the circle, so the points still left are not looked at. This also
    // keeps the boundary set from growing beyond three.
    if (count == 0 || boundary.size() == 3) {
        switch (boundary.size()) {
        case 0: return Circle{Point2d(0, 0), -1};
        case 1: return Circle{boundary[0], 0};
        case 2: return Circle{vngeo::midpoint(boundary[0], boundary[1]), vngeo::distance(boundary[0], boundary[1]) / 2};
        default: {
            // Works relative to corner a. For (0, 0), (4, 0), (2, 3): g = 16, h = 13 and k = 1/24,
            // so the offset is (2, 5/6) and the radius 13/6. The order of the corners affects the
            // rounding, which matters for the exact comparison.
            const Point2d a = boundary[0], b = boundary[1], c = boundary[2];
            const double ux = b.x() - a.x(), uy = b.y() - a.y(), vx = c.x() - a.x(), vy = c.y() - a.y();
            const double g = ux * ux + uy * uy, h = vx * vx + vy * vy;
            const double k = 0.5 / (ux * vy - uy * vx);
            const double ox = (vy * g - uy * h) * k, oy = (ux * h - vx * g) * k;
            return Circle{Point2d(a.x() + ox, a.y() + oy), std::sqrt(ox * ox + oy * oy)};
        }
        }
    }
    const Point2d q = p[count - 1];
    const Circle d = recursiveCircle(p, count - 1, boundary);
    // A point already covered by the circle of the points before it changes nothing. One outside
    // must lie on the boundary of the larger circle, so the same points are solved again with it
    // fixed there.
    if (encloses(d, q)) {
        return d;
    }
    boundary.push_back(q);
    const Circle result = recursiveCircle(p, count - 1, boundary);
    // The boundary vector is shared by all levels of the recursion, so the point must be gone
    // again before the caller goes on with its own set.
    boundary.pop_back();
    return result;
}

TEST(EnclosingCircleOracle, LoopsGiveTheSameCircleAsTheRecursion)
{
    std::mt19937 random(11);
    std::normal_distribution<double> coordinate(0, 30);
    for (int round = 0; round < 50; ++round) {
        Points points;
        for (int i = 0; i < 300; ++i) {
            points.emplace_back(coordinate(random), coordinate(random));
        }
        // Only the copy is shuffled. The function under test gets the points in their first order
        // and does its own drawing.
        Points drawn = points;
        // Generator type, seed and shuffle must stay the same as those of the function. With
        // another order the circle could differ in its last bits, and the comparison below allows
        // no tolerance.
        std::minstd_rand0 generator(1);
        std::shuffle(drawn.begin(), drawn.end(), generator);
        Points boundary;
        const Circle expected = recursiveCircle(drawn, drawn.size(), boundary);
        EXPECT_EQ(smallestEnclosingCircle(points), expected) << "round " << round;
    }
}

// As many points as a finely discretised contour has; a recursion one level per point
// would run out of stack here.
TEST(EnclosingCircleLarge, HundredThousandPointsOnAndInsideACircle)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0, 1);
    Points points;
    for (int i = 0; i < 100000; ++i) {
        const double a = 2 * std::numbers::pi * unit(random);
        // Even points lie on the circle of radius 1000 and odd ones inside it. The square root
        // spreads the inner points evenly over the area instead of crowding them at the centre.
        const double r = i % 2 == 0 ? 1000 : 1000 * std::sqrt(unit(random));
        points.emplace_back(7 + r * std::cos(a), -3 + r * std::sin(a));
    }
    const Circle c = smallestEnclosingCircle(points);
    EXPECT_TRUE(enclosesAll(c, points, 1e-6));
    EXPECT_NEAR(c.radius, 1000, 1e-3);
    EXPECT_TRUE(near(c.center, Point2d(7, -3), 1e-3));
}

// ---- the circle around a contour --------------------------------------------------------

// The circle of a result polygon: one full counter-clockwise arc from its rightmost point.
testing::AssertionResult circleOf(const Polygon &p, Circle &circle)
{
    if (p.path.size() != 1) {
        return testing::AssertionFailure() << p.path.size() << " segments";
    }
    const Segment &s = p.path.front();
    // The ends are compared exactly: an arc that misses its start by a rounding error is not
    // accepted as a full circle.
    if (s.type != ccw || !(s.from == s.to)) {
        return testing::AssertionFailure() << "not a full counter-clockwise arc: " << s;
    }
    // Set before the start point is checked, but left alone by the two failures above. Callers
    // therefore stop on a failed result before they use the circle.
    circle = Circle{s.center, s.radius};
    return near(s.from, Point2d(s.center.x() + s.radius, s.center.y()), 1e-12) << " (start)";
}

struct ContourCircleRow
{
    const char *name;
    friend void PrintTo(const ContourCircleRow &row, std::ostream *os) { *os << row.name; }
    Path contour;
    Point2d center;
    // The radius has a range because arcs are covered by a polyline that reaches slightly beyond
    // them. For straight contours both bounds are the same number.
    double minRadius;
    double maxRadius;
    double centerTolerance;
};

class ContourEnclosingCircle : public testing::TestWithParam<ContourCircleRow>
{
};

// Turned, moved, run backwards or started at another segment: the same circle, moved alike.
TEST_P(ContourEnclosingCircle, MatchesKnownCircleAndFollowsChanges)
{
    const ContourCircleRow &row = GetParam();
    for (const Change &change : changes()) {
        SCOPED_TRACE(change.name);
        Path contour = mapped(row.contour, change.map);
        // Change::reorder works on points, so the two reorderings are done here on segments and
        // chosen by name. If a name were changed in changes() alone, that case would silently run
        // on the contour as given.
        if (std::string(change.name) == "reversed") {
            contour = vngeo::d2::reversed(std::move(contour));
        } else if (std::string(change.name) == "startMoved" && contour.size() > 1) {
            std::rotate(contour.begin(), contour.begin() + 1, contour.end());
        }
        Circle actual;
        ASSERT_TRUE(circleOf(enclosingCircle(Polygon(contour)), actual));
        EXPECT_TRUE(near(actual.center, change.map(row.center), row.centerTolerance));
        // The slack of 1e-9 is for rounding in rows whose bounds are equal, such as the rectangle
        // with 25 and 25.
        EXPECT_GE(actual.radius, row.minRadius - 1e-9);
        EXPECT_LE(actual.radius, row.maxRadius + 1e-9);
    }
}

// In the half disc row the centre (0, 0.07) with tolerance 0.07 accepts heights from 0 to 0.14,
// which covers the shift of up to 0.13.
INSTANTIATE_TEST_SUITE_P(
    vngeo, ContourEnclosingCircle,
    testing::Values(
        ContourCircleRow{"rectangle", polyline({Point2d(0, 0), Point2d(40, 0), Point2d(40, 30), Point2d(0, 30)}),
                         Point2d(20, 15), 25, 25, 1e-9},
        // The outward polyline of an arc lies up to 0.01 beyond it.
        ContourCircleRow{"circle", circle(Point2d(5, 5), 10), Point2d(5, 5), 10, 10.01, 0.01},
        ContourCircleRow{"clockwiseCircle", circle(Point2d(5, 5), 10, cw), Point2d(5, 5), 10, 10.01, 0.01},
        ContourCircleRow{"acuteTriangle", polyline({Point2d(0, 0), Point2d(4, 0), Point2d(2, 3)}), Point2d(2, 5.0 / 6),
                         13.0 / 6, 13.0 / 6, 1e-9},
        ContourCircleRow{"obtuseTriangle", polyline({Point2d(0, 0), Point2d(10, 0), Point2d(5, 1)}), Point2d(5, 0), 5,
                         5, 1e-9},
        // The tangent corners beside (4, 0) and (-4, 0) lie up to 0.13 above the diameter,
        // so the circle moves up that much, never smaller than the arc's own.
        ContourCircleRow{"halfDisc",
                         Path{Segment(Point2d(-4, 0), Point2d(4, 0)), Segment(Point2d(4, 0), Point2d(-4, 0), Point2d(0, 0), ccw)},
                         Point2d(0, 0.07), 4, 4.01, 0.07}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ContourEnclosingCircle, RectangleCircleStartsAtItsRightmostPoint)
{
    const Polygon c = enclosingCircle(Polygon(polyline({Point2d(0, 0), Point2d(40, 0), Point2d(40, 30), Point2d(0, 30)})));
    ASSERT_EQ(c.path.size(), 1u);
    // Centre (20, 15) and radius 25 put the rightmost point at (45, 15). A full circle also ends
    // there.
    EXPECT_TRUE(near(c.path.front().from, Point2d(45, 15)));
    EXPECT_TRUE(near(c.path.front().to, Point2d(45, 15)));
}

// A contour and its reverse give the same circle within floating-point precision.
TEST(ContourEnclosingCircle, ContourAndItsReverseGiveTheSameCircle)
{
    std::mt19937 random(5);
    for (int i = 0; i < 20; ++i) {
        const Path star = randomStar(random, Point2d(i, -2.0 * i), 5, 25, 6 + i, true);
        Circle forward, backward;
        ASSERT_TRUE(circleOf(enclosingCircle(Polygon(star)), forward));
        ASSERT_TRUE(circleOf(enclosingCircle(Polygon(vngeo::d2::reversed(Path(star)))), backward));
        // A tolerance is needed because the reversed contour hands over its points in another
        // order, which can change the rounding.
        EXPECT_TRUE(sameCircle(backward, forward, 1e-9)) << "star " << i;
    }
}

// No points, no circle: the empty polygon, not a circle of radius 1 about the origin.
TEST(ContourEnclosingCircle, EmptyContourGivesTheEmptyPolygon)
{
    EXPECT_TRUE(enclosingCircle(Polygon()).path.empty());
}

} // namespace
