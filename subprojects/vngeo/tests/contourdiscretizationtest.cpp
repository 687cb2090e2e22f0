// Contour discretisation: the point counts and positions of known contours, the start
// point rule of single segments, the refinement where approximations cross, regions with
// holes, and seeded random contours against shapely. Every contour case is also run
// turned, moved and started at another segment, and must give the same polyline moved
// alike.

#include "testshapes.hpp"

#include "vngeo/d2/contourdiscretization.hpp"
#include "d2/contourrepair.hpp"

#include "testsupport.hpp"
#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vngeotest;
using vngeo::d2::DiscreteContour;
using vngeo::d2::EdgeOrigin;
using vngeo::d2::discretizeContour;
using vngeo::d2::discretizeSegment;

// ---- changes with a known effect ----------------------------------------------------

struct Change
{
    const char *name;
    std::function<Point2d(Point2d)> map;
    bool startMoved = false; // the contour starts at its second segment
};

const std::vector<Change> &changes()
{
    static const std::vector<Change> all{
        {"asGiven", [](Point2d p) { return p; }},
        {"turned90", [](Point2d p) { return Point2d(-p.y(), p.x()); }},
        {"translated", [](Point2d p) { return Point2d(p.x() + 64, p.y() - 32); }},
        {"startMoved", [](Point2d p) { return p; }, true},
    };
    return all;
}

Segment changed(const Segment &s, const Change &change)
{
    return mapped(Path{s}, change.map).front();
}

Path changed(const Path &path, const Change &change)
{
    Path result = mapped(path, change.map);
    if (change.startMoved && result.size() > 1) {
        std::rotate(result.begin(), result.begin() + 1, result.end());
    }
    return result;
}

// The polyline of a contour as it must come out for the changed contour: points mapped;
// with the start moved, the points of the first segment move to the end and every segment
// index drops by one.
DiscreteContour changed(const DiscreteContour &contour, const Change &change, std::size_t segmentCount)
{
    DiscreteContour result;
    for (const Point2d &p : contour.points) {
        result.points.push_back(change.map(p));
    }
    result.origins = contour.origins;
    if (change.startMoved && segmentCount > 1) {
        const auto firstPiece = static_cast<std::size_t>(
            std::count_if(contour.origins.begin(), contour.origins.end(),
                          [](const EdgeOrigin &o) { return o.segmentIndex == 0; }));
        std::rotate(result.points.begin(), result.points.begin() + firstPiece, result.points.end());
        std::rotate(result.origins.begin(), result.origins.begin() + firstPiece, result.origins.end());
        for (EdgeOrigin &o : result.origins) {
            o.segmentIndex = (o.segmentIndex + static_cast<std::int64_t>(segmentCount) - 1) %
                             static_cast<std::int64_t>(segmentCount);
        }
    }
    return result;
}

testing::AssertionResult sameContour(const DiscreteContour &actual, const DiscreteContour &expected,
                                     double tolerance = 1e-9)
{
    if (actual.points.size() != expected.points.size() || actual.origins.size() != expected.origins.size()) {
        return testing::AssertionFailure() << actual.points.size() << " points, expected " << expected.points.size();
    }
    for (std::size_t i = 0; i < actual.points.size(); ++i) {
        if (!near(actual.points[i], expected.points[i], tolerance)) {
            return testing::AssertionFailure() << "point " << i << ": " << near(actual.points[i], expected.points[i], tolerance).message();
        }
        if (!(actual.origins[i] == expected.origins[i])) {
            return testing::AssertionFailure() << "origin " << i << ": {" << actual.origins[i].segmentIndex << ", "
                                               << actual.origins[i].fromArc << "}, expected {"
                                               << expected.origins[i].segmentIndex << ", "
                                               << expected.origins[i].fromArc << "}";
        }
    }
    return testing::AssertionSuccess();
}

// The same closed polyline, whatever point it starts at (a repaired contour starts where
// the repair's walk closes its cycle).
testing::AssertionResult sameClosedContour(const DiscreteContour &actual, const DiscreteContour &expected)
{
    const std::size_t n = actual.points.size();
    if (n == 0 || n != expected.points.size()) {
        return sameContour(actual, expected);
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (near(actual.points[k], expected.points.front(), 1e-9)) {
            DiscreteContour turned = actual;
            std::rotate(turned.points.begin(), turned.points.begin() + static_cast<std::ptrdiff_t>(k), turned.points.end());
            std::rotate(turned.origins.begin(), turned.origins.begin() + static_cast<std::ptrdiff_t>(k), turned.origins.end());
            if (sameContour(turned, expected)) {
                return testing::AssertionSuccess();
            }
        }
    }
    return sameContour(actual, expected);
}

// Every point of an arc's piece lies between the arc's circle and the tolerance beyond it
// (outward, or for arcs turning against the contour when inward) or on the circle; points
// of lines are the lines' start points.
testing::AssertionResult withinTolerance(const DiscreteContour &result, const Path &path, bool inward, double t)
{
    for (std::size_t i = 0; i < result.points.size(); ++i) {
        const EdgeOrigin o = result.origins[i];
        if (o.segmentIndex < 0 || o.segmentIndex >= static_cast<std::int64_t>(path.size())) {
            return testing::AssertionFailure() << "origin " << i << " names no segment";
        }
        const Segment &s = path[static_cast<std::size_t>(o.segmentIndex)];
        const Point2d p = result.points[i];
        if (o.fromArc != vngeo::d2::isArc(s)) {
            return testing::AssertionFailure() << "origin " << i << " has the wrong kind";
        }
        if (!o.fromArc) {
            if (!near(p, s.from, 0)) {
                return testing::AssertionFailure() << "point " << i << " is not its line's start";
            }
            continue;
        }
        const double d = vngeo::distance(p, s.center);
        const bool outside = (s.type == ccw) != inward;
        const double reach = outside ? t : 0;
        if (d < s.radius - 1e-9 || d > s.radius + reach + 1e-9) {
            return testing::AssertionFailure() << "point " << i << " lies " << d - s.radius << " off its arc";
        }
    }
    return testing::AssertionSuccess();
}

// ---- contours with known polylines ----------------------------------------------------

Path rectangle()
{
    return polyline({Point2d(0, 0), Point2d(40, 0), Point2d(40, 30), Point2d(0, 30)});
}

// Lines (0,0)-(20,0) and (20,10)-(0,10) joined by counter-clockwise semicircles of radius 5.
Path slot()
{
    return Path{Segment(Point2d(0, 0), Point2d(20, 0)), Segment(Point2d(20, 0), Point2d(20, 10), Point2d(20, 5), ccw),
                Segment(Point2d(20, 10), Point2d(0, 10)), Segment(Point2d(0, 10), Point2d(0, 0), Point2d(0, 5), ccw)};
}

struct KnownCase
{
    const char *name;
    Path path;
    bool inward;
    double tolerance;
    std::size_t pointCount;
    std::function<void(const DiscreteContour &)> check; // on the unchanged contour
};

void PrintTo(const KnownCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<EdgeOrigin> originsOf(std::initializer_list<std::pair<std::int64_t, std::size_t>> runs, bool arcFirst)
{
    std::vector<EdgeOrigin> origins;
    bool arc = arcFirst;
    for (const auto &[index, count] : runs) {
        origins.insert(origins.end(), count, EdgeOrigin{index, arc});
        arc = !arc;
    }
    return origins;
}

class KnownContour : public testing::TestWithParam<KnownCase>
{
};

TEST_P(KnownContour, GivesItsPolylineAndFollowsChanges)
{
    const KnownCase &c = GetParam();
    const DiscreteContour base = discretizeContour(Polygon(c.path), c.inward, c.tolerance);
    ASSERT_EQ(base.points.size(), c.pointCount);
    EXPECT_EQ(base.origins.size(), base.points.size());
    EXPECT_TRUE(base.isSimple());
    EXPECT_TRUE(withinTolerance(base, c.path, c.inward, c.tolerance));
    c.check(base);
    for (const Change &change : changes()) {
        const DiscreteContour actual = discretizeContour(Polygon(changed(c.path, change)), c.inward, c.tolerance);
        EXPECT_TRUE(sameContour(actual, changed(base, change, c.path.size()))) << change.name;
    }
}

void noFurtherCheck(const DiscreteContour &) {}

INSTANTIATE_TEST_SUITE_P(
    vngeo, KnownContour,
    testing::Values(
        KnownCase{"rectangleOutward", rectangle(), false, 0.01, 4,
                  [](const DiscreteContour &d) {
                      EXPECT_EQ(d.points, (std::vector<Point2d>{{0, 0}, {40, 0}, {40, 30}, {0, 30}}));
                      EXPECT_EQ(d.origins, (std::vector<EdgeOrigin>{{0, false}, {1, false}, {2, false}, {3, false}}));
                  }},
        KnownCase{"rectangleInward", rectangle(), true, 0.5, 4,
                  [](const DiscreteContour &d) {
                      EXPECT_EQ(d.points, (std::vector<Point2d>{{0, 0}, {40, 0}, {40, 30}, {0, 30}}));
                  }},
        // n = ceil(2 pi / (2 acos(10 / 10.01))) - 1 = 70: the start and 71 tangent corners.
        KnownCase{"circleOutward", circle(Point2d(0, 0), 10), false, 0.01, 72,
                  [](const DiscreteContour &d) {
                      EXPECT_EQ(d.points.front(), Point2d(10, 0));
                      EXPECT_EQ(d.origins, std::vector<EdgeOrigin>(72, EdgeOrigin{0, true}));
                      for (const Point2d &p : d.points) {
                          EXPECT_GE(vngeo::distance(p, Point2d(0, 0)), 10 - 1e-12);
                      }
                  }},
        // n = ceil(2 pi / (2 acos(9.99 / 10))) - 1 = 70: the start and 70 points on the circle.
        KnownCase{"circleInward", circle(Point2d(0, 0), 10), true, 0.01, 71,
                  [](const DiscreteContour &d) {
                      EXPECT_EQ(d.origins, std::vector<EdgeOrigin>(71, EdgeOrigin{0, true}));
                      for (const Point2d &p : d.points) {
                          EXPECT_NEAR(vngeo::distance(p, Point2d(0, 0)), 10, 1e-12);
                      }
                  }},
        // A clockwise circle turns against a counter-clockwise contour: chords outward.
        KnownCase{"clockwiseCircleOutward", circle(Point2d(3, 1), 10, cw), false, 0.01, 71, noFurtherCheck},
        // Each semicircle: its start and 25 tangent corners (n = 24) outward, its start and
        // 24 points inward.
        KnownCase{"slotOutward", slot(), false, 0.01, 54,
                  [](const DiscreteContour &d) {
                      EXPECT_EQ(d.origins, originsOf({{0, 1}, {1, 26}, {2, 1}, {3, 26}}, false));
                  }},
        KnownCase{"slotInward", slot(), true, 0.01, 52,
                  [](const DiscreteContour &d) {
                      EXPECT_EQ(d.origins, originsOf({{0, 1}, {1, 25}, {2, 1}, {3, 25}}, false));
                  }},
        // Radius below the tolerance: two interior points, three chords of equal angle.
        KnownCase{"tinyCircleInward", circle(Point2d(0, 0), 0.005), true, 0.01, 3,
                  [](const DiscreteContour &d) {
                      const double h = 0.005 * std::sqrt(3.0) / 2;
                      EXPECT_TRUE(near(d.points[0], Point2d(0.005, 0), 1e-15));
                      EXPECT_TRUE(near(d.points[1], Point2d(-0.0025, h), 1e-15));
                      EXPECT_TRUE(near(d.points[2], Point2d(-0.0025, -h), 1e-15));
                  }}),
    [](const auto &info) { return std::string(info.param.name); });

// Segments that continue each other are one segment for the origins.
TEST(ContourDiscretization, MergesContinuingSegmentsFirst)
{
    const Path split{Segment(Point2d(0, 0), Point2d(20, 0)), Segment(Point2d(20, 0), Point2d(40, 0)),
                     Segment(Point2d(40, 0), Point2d(40, 30)), Segment(Point2d(40, 30), Point2d(0, 30)),
                     Segment(Point2d(0, 30), Point2d(0, 0))};
    const DiscreteContour d = discretizeContour(Polygon(split), false, 0.01);
    EXPECT_EQ(d.points, (std::vector<Point2d>{{0, 0}, {40, 0}, {40, 30}, {0, 30}}));
    EXPECT_EQ(d.origins, (std::vector<EdgeOrigin>{{0, false}, {1, false}, {2, false}, {3, false}}));
}

TEST(ContourDiscretization, EmptyContourGivesTheEmptyResult)
{
    for (const bool inward : {false, true}) {
        EXPECT_EQ(discretizeContour(Polygon(), inward, 0.01), DiscreteContour{});
    }
}

TEST(ContourDiscretization, RejectsToleranceThatIsNotPositive)
{
    const Polygon p(circle(Point2d(0, 0), 10));
    for (const double t : {0.0, -0.01, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW((void)discretizeContour(p, false, t), VNexception) << t;
        EXPECT_THROW((void)discretizeSegment(p.path.front(), p.path.front(), 0, true, t), VNexception) << t;
    }
}

// ---- single segments --------------------------------------------------------------------

// A clockwise quarter circle that leaves (10, 0) heading (-1, 0), exactly back along the
// line that arrives there: approximated from outside (inward) it would start with the
// tip of a spike, so the start is left out; by chords (outward) the start stays.
TEST(ContourDiscretization, StartPointOfAnArcThatTurnsBack)
{
    for (const Change &change : changes()) {
        SCOPED_TRACE(change.name);
        const Segment arrival = changed(Segment(Point2d(0, 0), Point2d(10, 0)), change);
        const Segment arc = changed(Segment(Point2d(10, 0), Point2d(5, 5), Point2d(10, 5), cw), change);
        const Point2d start = change.map(Point2d(10, 0));

        // n = ceil((pi / 2) / (2 acos(5 / 5.01))) - 1 = 12: 13 tangent corners.
        const DiscreteContour outside = discretizeSegment(arc, arrival, 7, true, 0.01);
        ASSERT_EQ(outside.points.size(), 13u);
        EXPECT_GT(vngeo::distance(outside.points.front(), start), 0.1);
        EXPECT_EQ(outside.origins, std::vector<EdgeOrigin>(13, EdgeOrigin{7, true}));

        // n = ceil((pi / 2) / (2 acos(4.99 / 5))) - 1 = 12: the start and 12 points.
        const DiscreteContour chords = discretizeSegment(arc, arrival, 7, false, 0.01);
        ASSERT_EQ(chords.points.size(), 13u);
        EXPECT_EQ(chords.points.front(), start);
        for (const Point2d &p : chords.points) {
            EXPECT_NEAR(vngeo::distance(p, arc.center), 5, 1e-12);
        }
    }
}

TEST(ContourDiscretization, SegmentPieces)
{
    const Segment line(Point2d(0, 0), Point2d(10, 0));
    const Segment upperHalf(Point2d(0.005, 0), Point2d(-0.005, 0), Point2d(0, 0), ccw);
    // A line's piece is its start alone; after an arc that it continues smoothly too.
    EXPECT_EQ(discretizeSegment(line, upperHalf, 3, false, 0.01).points, std::vector<Point2d>{Point2d(0, 0)});
    EXPECT_EQ(discretizeSegment(line, line, 3, false, 0.01).origins, (std::vector<EdgeOrigin>{EdgeOrigin{3, false}}));
    // Radius below the tolerance, from inside: the start and two points at 60 and 120 degrees.
    const DiscreteContour small = discretizeSegment(upperHalf, line, 0, true, 0.01);
    ASSERT_EQ(small.points.size(), 3u);
    const double h = 0.005 * std::sqrt(3.0) / 2;
    EXPECT_TRUE(near(small.points[1], Point2d(0.0025, h), 1e-15));
    EXPECT_TRUE(near(small.points[2], Point2d(-0.0025, h), 1e-15));
    // From outside: one corner per chord, where the tangents at its ends meet.
    const Segment quarter(Point2d(10, 0), Point2d(0, 10), Point2d(0, 0), ccw);
    const DiscreteContour corners = discretizeSegment(quarter, line, 0, false, 100);
    ASSERT_EQ(corners.points.size(), 2u); // n = 0: the start and the corner (10, 10)
    EXPECT_TRUE(near(corners.points[1], Point2d(10, 10), 1e-12));
}

// A short arc of a large radius has nearly parallel tangents at its ends: its corner is
// the middle of the chord, not a point half a unit out along the tangent.
TEST(ContourDiscretization, NearlyParallelTangentsMeetAtTheChordMiddle)
{
    const double sweep = 5e-7;
    const Point2d to(1000 * std::cos(sweep), 1000 * std::sin(sweep));
    const Segment shallow(Point2d(1000, 0), to, Point2d(0, 0), ccw);
    const DiscreteContour piece = discretizeSegment(shallow, Segment(Point2d(1000, -1), Point2d(1000, 0)), 0, false, 0.01);
    ASSERT_EQ(piece.points.size(), 2u);
    EXPECT_TRUE(near(piece.points[1], vngeo::midpoint(Point2d(1000, 0), to), 1e-9));
}

// ---- refinement where approximations cross ----------------------------------------------

// Two discs of radius 10 whose arcs pass each other g apart (their nearest points are
// inside the arcs), joined by a bar below. Outward, the tangent corners of the two arcs
// reach into the gap and cross once the tolerance is large enough.
Path facingDiscs(double g)
{
    const double c = 10 + g / 2;
    const double h = std::sqrt(75.0);
    return Path{Segment(Point2d(c, -10), Point2d(c - h, -5), Point2d(c, 0), ccw),
                Segment(Point2d(c - h, -5), Point2d(-c + h, -5)),
                Segment(Point2d(-c + h, -5), Point2d(-c, -10), Point2d(-c, 0), ccw),
                Segment(Point2d(-c, -10), Point2d(c, -10))};
}

// The pieces of all segments at one tolerance, joined.
DiscreteContour joinedPieces(const Path &path, bool inward, double tolerance)
{
    DiscreteContour joined;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const DiscreteContour piece = discretizeSegment(path[k], path[(k + path.size() - 1) % path.size()],
                                                        static_cast<std::int64_t>(k), inward, tolerance);
        joined.points.insert(joined.points.end(), piece.points.begin(), piece.points.end());
        joined.origins.insert(joined.origins.end(), piece.origins.begin(), piece.origins.end());
    }
    return joined;
}

struct RefinementCase
{
    double gap;
    double tolerance;
    double refinedTo; // the tolerance of the arcs in the result
};

TEST(ContourDiscretization, CrossingArcsAreRefinedWhileTheToleranceIsAtLeastOneSixtyFourth)
{
    const std::vector<RefinementCase> cases{
        {0.05, 0.2, 0.025},       // 0.2, 0.1 and 0.05 tried
        {0.05, 0.1, 0.025},       // 0.1 and 0.05 tried
        {0.05, 0.03, 0.015},      // 0.015 is below 1/64: no second pass
        {0.02, 1.0 / 64, 1.0 / 128},
        {0.01, 0.015, 0.015},     // below 1/64 from the start: not refined, repaired
    };
    for (const RefinementCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap << ", tolerance " << c.tolerance);
        const Path path = facingDiscs(c.gap);
        ASSERT_FALSE(joinedPieces(path, false, c.tolerance).isSimple()) << "the fixture must cross";
        const DiscreteContour refined = joinedPieces(path, false, c.refinedTo);
        // Repair is the last resort of the outward polyline.
        const DiscreteContour expected = refined.isSimple() ? refined : vngeo::d2::repairContour(refined);
        const DiscreteContour base = discretizeContour(Polygon(path), false, c.tolerance);
        EXPECT_TRUE(sameContour(base, expected));
        for (const Change &change : changes()) {
            const DiscreteContour actual = discretizeContour(Polygon(changed(path, change)), false, c.tolerance);
            EXPECT_TRUE(sameClosedContour(actual, changed(expected, change, path.size()))) << change.name;
        }
    }
}

// ---- self-crossing contours ----------------------------------------------------------------

Path bowTie()
{
    return polyline({Point2d(0, 0), Point2d(10, 10), Point2d(10, 0), Point2d(0, 10)});
}

TEST(ContourDiscretization, CrossingPolylineInwardGivesTheEmptyResult)
{
    for (const Change &change : changes()) {
        EXPECT_EQ(discretizeContour(Polygon(changed(bowTie(), change)), true, 0.01), DiscreteContour{}) << change.name;
    }
    // Arcs do not change that: a crossing contour with an arc side.
    const Path arcTie{Segment(Point2d(0, 0), Point2d(10, 10)), Segment(Point2d(10, 10), Point2d(10, 0)),
                      Segment(Point2d(10, 0), Point2d(0, 10)),
                      Segment(Point2d(0, 10), Point2d(0, 0), Point2d(2, 5), Segment::Type::arcCcw)};
    EXPECT_EQ(discretizeContour(Polygon(arcTie), true, 0.01), DiscreteContour{});
}

// The outward polyline of a crossing contour is repaired: it comes back simple, here as
// the bow tie's counter-clockwise lobe, the triangle left of the crossing at (5, 5).
TEST(ContourDiscretization, CrossingPolylineOutwardIsRepaired)
{
    const DiscreteContour d = discretizeContour(Polygon(bowTie()), false, 0.01);
    EXPECT_FALSE(d.points.empty());
    EXPECT_TRUE(d.isSimple());
    const std::vector<Point2d> lobe{Point2d(0, 0), Point2d(5, 5), Point2d(0, 10)};
    EXPECT_TRUE(std::is_permutation(d.points.begin(), d.points.end(), lobe.begin(), lobe.end()));
}

// ---- regions with holes -----------------------------------------------------------------

double doubledArea(const DiscreteContour &c)
{
    double sum = 0;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        const Point2d a = c.points[i];
        const Point2d b = c.points[(i + 1) % c.points.size()];
        sum += a.x() * b.y() - a.y() * b.x();
    }
    return sum;
}

TEST(ContourDiscretization, HolesComeBackClockwiseWithMirroredOrigins)
{
    vngeo::d2::InnerOuterPolygon region;
    region.outerPolygon = Polygon(vngeo::d2::reversed(square(0, 0, 100))); // given clockwise
    region.innerPolygons.push_back(Polygon(circle(Point2d(30, 30), 10)));  // given counter-clockwise
    region.innerPolygons.push_back(
        Polygon(vngeo::d2::reversed(polyline({Point2d(60, 60), Point2d(80, 60), Point2d(80, 70), Point2d(60, 70)}))));
    for (const bool inward : {false, true}) {
        SCOPED_TRACE(inward ? "inward" : "outward");
        const auto result = vngeo::d2::discretizeInnerOuterPolygon(region, inward, 0.01);
        EXPECT_EQ(result.outerContour.points, (std::vector<Point2d>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
        EXPECT_GT(doubledArea(result.outerContour), 0);
        ASSERT_EQ(result.innerContours.size(), 2u);

        // The circle shrinks (chords) when the region grows, and grows when it shrinks.
        const DiscreteContour &round = result.innerContours[0];
        EXPECT_LT(doubledArea(round), 0);
        ASSERT_EQ(round.points.size(), inward ? 72u : 71u);
        EXPECT_EQ(round.origins, std::vector<EdgeOrigin>(round.points.size(), EdgeOrigin{0, true}));
        for (const Point2d &p : round.points) {
            const double d = vngeo::distance(p, Point2d(30, 30));
            EXPECT_TRUE(inward ? d >= 10 - 1e-12 && d <= 10.01 + 1e-12 : std::abs(d - 10) < 1e-12) << d;
        }

        // The clockwise rectangle (60,60) (60,70) (80,70) (80,60): edge k on its segment k.
        const DiscreteContour &box = result.innerContours[1];
        EXPECT_LT(doubledArea(box), 0);
        EXPECT_EQ(box.points, (std::vector<Point2d>{{60, 70}, {80, 70}, {80, 60}, {60, 60}}));
        EXPECT_EQ(box.origins, (std::vector<EdgeOrigin>{{1, false}, {2, false}, {3, false}, {0, false}}));
        const Polygon hole = region.innerPolygons[1];
        for (std::size_t k = 0; k < box.points.size(); ++k) {
            const Segment &s = hole.path[static_cast<std::size_t>(box.origins[k].segmentIndex)];
            EXPECT_EQ(s.from, box.points[k]);
            EXPECT_EQ(s.to, box.points[(k + 1) % box.points.size()]);
        }
    }
}

// ---- random contours against shapely ------------------------------------------------------

std::string ringRequest(const std::string &name, const DiscreteContour &c)
{
    std::ostringstream out;
    out.precision(17);
    out << "ring " << name;
    for (const Point2d &p : c.points) {
        out << " " << p.x() << " " << p.y();
    }
    return out.str();
}

// The outward polyline holds the contour and the inward one lies in it, each no farther
// from the contour than the tolerance (shapely sees the arcs densified at 1e-3 radians).
// Seeded random stars with arcs, and facing discs whose arcs are refined.
TEST(ContourDiscretizationOracle, RandomContoursLieOnTheirSideWithinTheTolerance)
{
    ZORV_REQUIRE_PYTHON("shapely");
    struct Case
    {
        std::string name;
        Path path;
        double tolerance;
    };
    std::vector<Case> cases;
    std::mt19937 random(20261219);
    for (int i = 0; cases.size() < 15 && i < 100; ++i) {
        Path path = Polygon(randomStar(random, Point2d(i * 3.0, -i * 2.0), 4, 30, 5 + i % 9, true)).path;
        if (vngeo::d2::isSimple(path)) {
            cases.push_back({"star" + std::to_string(i), std::move(path), std::vector<double>{0.01, 0.05, 0.3}[i % 3]});
        }
    }
    int refined = 0;
    for (const double gap : {0.03, 0.05, 0.08}) {
        for (const double tolerance : {0.1, 0.2}) {
            cases.push_back({"discs" + std::to_string(refined++), facingDiscs(gap), tolerance});
        }
    }
    struct Run
    {
        std::string name;
        bool inward;
        double tolerance;
    };
    std::vector<Run> runs;
    std::vector<std::string> requests;
    std::size_t emptyCount = 0;
    for (const Case &c : cases) {
        const Polygon contour(c.path);
        requests.push_back("shape " + c.name + oracleContour(contour.path));
        for (const bool inward : {false, true}) {
            const DiscreteContour d = discretizeContour(contour, inward, c.tolerance);
            if (d.points.empty()) {
                ++emptyCount;
                continue;
            }
            ASSERT_TRUE(d.isSimple()) << c.name;
            const std::string name = c.name + (inward ? "in" : "out");
            requests.push_back(ringRequest(name, d));
            requests.push_back("approx " + name + " " + c.name);
            runs.push_back({name, inward, c.tolerance});
        }
    }
    EXPECT_LE(emptyCount, 2u) << "inward polylines rarely cross";
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run &run = runs[i];
        SCOPED_TRACE(run.name);
        const auto v = oracleNumbers(answers[i], 3); // polyline out of contour, contour out of polyline, Hausdorff
        ASSERT_EQ(v.size(), 3u);
        // The densified arcs lie up to 2e-6 inside the true ones.
        EXPECT_LT(run.inward ? v[0] : v[1], 1e-5) << "on the wrong side";
        EXPECT_LE(v[2], run.tolerance + 1e-6);
        EXPECT_GT(v[2], 0) << "arcs are approximated, not kept";
    }
}

} // namespace
