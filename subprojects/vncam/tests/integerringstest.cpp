// Rings on whole millimetres: the nearest ring point (closing edge and one-point rings
// included), hulls of rings, point location, and the Minkowski sum by edge convolution
// checked against the hull of pairwise sums of convex polygons.

#include "manufacturer/trumpf/laser/integerrings.hpp"

#include "vngeo/d2/integerring.hpp"

#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/algorithms/convex_hull.hpp>
#include <boost/geometry/strategies/strategies.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/polygon/polygon.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace vncam::manufacturer::trumpf::laser;
using vngeo::d2::IntegerRing;
using vngeo::d2::IntPoint;
namespace bp = boost::polygon;

// Open and counter-clockwise: the first corner is not repeated, so the edge from (0, 10) back to
// (0, 0) exists only by wrapping from the last point to the first.
const IntegerRing square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(NearestRingPoint, Cases)
{
    struct Case
    {
        const char *name;
        IntegerRing ring;
        double x;
        double y;
        IntPoint expected;
    };
    const IntegerRing closedSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    // Points are compared exactly, so the truncation of the query counts too: 10.7 becomes 10 and
    // -10.7 becomes -10, not -11. For the query (-3, 5) the nearest edge is x = 0, which the open
    // square has only as its closing edge. An empty ring answers (0, 0), which the result alone
    // does not tell from a real hit at the origin. In the last case several edges lie 5 away from
    // (5, 5), and the first one wins with (5, 0).
    const std::vector<Case> cases{
        {"a vertex of the nearest edge comes back unchanged", square, 10, 10, {10, 10}},
        {"the query is truncated first", {{0, 0}, {20, 0}}, 10.7, 0.0, {10, 0}},
        {"negative coordinates truncate towards zero", {{-20, 0}, {0, 0}}, -10.7, 0.3, {-10, 0}},
        {"the point below an edge", square, 4.2, -7.0, {4, 0}},
        {"the closing edge of an open ring is a candidate", square, -3.0, 5.0, {0, 5}},
        {"a closed ring reads its closing edge once", closedSquare, -3.0, 5.0, {0, 5}},
        {"a one-point ring gives its point", {{7, 8}}, 100, 100, {7, 8}},
        {"an empty ring has no point", {}, 5, 5, {0, 0}},
        {"of two equally near edges the earlier one", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 20}}, 5, 5, {5, 0}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(nearestRingPoint(c.ring, c.x, c.y), c.expected) << c.name;
    }
}

TEST(NearestRingPoint, BisectionEndsOnTheGridNearTheFoot)
{
    // On a long diagonal edge the bisection lands within a few millimetres of the foot.
    const IntegerRing ring{{0, 0}, {1000, 1000}, {2000, 0}};
    // The first edge lies on y = x, so the exact foot of (400, 600) is ((400 + 600) / 2, same) =
    // (500, 500). The result may miss it by up to 8 in straight distance, hence no exact
    // comparison.
    const IntPoint p = nearestRingPoint(ring, 400, 600);
    EXPECT_LE(std::hypot(p.x - 500.0, p.y - 500.0), 8.0) << p.x << " " << p.y;
    // Projected on y = x this query lands at (1100, 1100), past the end of the edge, and on the
    // second edge's line at (900, 1100), before its start. Both edges therefore offer the shared
    // vertex, which must come back exactly.
    const IntPoint off = nearestRingPoint(ring, 1000, 1200);
    EXPECT_EQ(off, (IntPoint{1000, 1000}));
}

TEST(ConvexHull, RingsAndSetsOfRings)
{
    EXPECT_TRUE(convexHullOfRing({}).empty());
    // Repeated points collapse to one, so a hull can have fewer than three corners and callers
    // that need an area have to check its size.
    EXPECT_EQ(convexHullOfRing({{3, 4}, {3, 4}, {3, 4}}), (IntegerRing{{3, 4}}));
    // A closed square: its four corners, counter-clockwise, the first not repeated.
    const IntegerRing hull = convexHullOfRing({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    ASSERT_EQ(hull.size(), 4u);
    // The input runs clockwise, so a positive signed area shows that the hull sets its own
    // direction instead of keeping that of the ring.
    EXPECT_GT(vngeo::d2::doubledSignedArea(hull), 0);
    // Corners are looked up rather than compared by position, which leaves open at which corner
    // the hull starts.
    for (const IntPoint &corner : square) {
        EXPECT_NE(std::find(hull.begin(), hull.end(), corner), hull.end());
    }
    // Points inside and on the edges are dropped.
    EXPECT_EQ(convexHullOfRing({{0, 0}, {5, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}}).size(), 4u);

    EXPECT_TRUE(convexHullOfRings({}).empty());
    EXPECT_EQ(convexHullOfRings({square}), convexHullOfRing(square));
    const IntegerRing far{{30, 20}, {40, 20}, {40, 30}, {30, 30}};
    const IntegerRing both = convexHullOfRings({square, far});
    // (10, 0) and (0, 10) span the hull on one side, (40, 20) and (30, 30) on the other.
    const IntegerRing expected = convexHullOfRing({{0, 0}, {10, 0}, {40, 20}, {40, 30}, {30, 30}, {0, 10}});
    // The expected corners pass through convexHullOfRing as well, so start corner and direction
    // need not be known here. (10, 10) and (30, 20) fall inside: at x = 10 the upper side is at
    // about 16.7, at x = 30 the lower side is at about 13.3.
    EXPECT_EQ(both, expected);
    EXPECT_EQ(both.size(), 6u);
}

TEST(RingLocation, InsideBoundaryOutside)
{
    // The slanted side is x + y = 10, so (5, 5) lies on it and (6, 6) beyond it. (11, 0) is on the
    // line of the bottom side but past its end, so being collinear is not enough for boundary.
    // Vertices count as boundary.
    const IntegerRing triangle{{0, 0}, {10, 0}, {0, 10}};
    const std::vector<std::pair<IntPoint, RingLocation>> cases{
        {{2, 2}, RingLocation::inside},   {{5, 5}, RingLocation::boundary}, {{0, 0}, RingLocation::boundary},
        {{0, 7}, RingLocation::boundary}, {{6, 6}, RingLocation::outside},  {{-1, 5}, RingLocation::outside},
        {{11, 0}, RingLocation::outside},
    };
    for (const auto &[p, where] : cases) {
        EXPECT_EQ(locateInRing(triangle, p), where) << p.x << " " << p.y;
    }
    // Halves round away from zero on both sides, 2.5 to 3 and -2.5 to -3, unlike the truncation of
    // the query in nearestRingPoint.
    EXPECT_EQ(roundedPoint(2.5, -2.5), (IntPoint{3, -3}));
    EXPECT_EQ(roundedPoint(2.49, -0.5), (IntPoint{2, -1}));
}

// ---- Minkowski sums ------------------------------------------------------------------------

using SetPoint = bp::point_data<std::int32_t>;
using SetPolygon = bp::polygon_with_holes_data<std::int32_t>;

// The first ring is the outline and the later ones are its holes. At least one ring is required,
// because front() of an empty vector is undefined.
IntegerPolygonSet setOf(const std::vector<std::vector<SetPoint>> &outerAndHoles)
{
    IntegerPolygonSet set;
    SetPolygon polygon;
    polygon.set(outerAndHoles.front().begin(), outerAndHoles.front().end());
    std::vector<bp::polygon_data<std::int32_t>> holes;
    for (std::size_t k = 1; k < outerAndHoles.size(); ++k) {
        holes.emplace_back(outerAndHoles[k].begin(), outerAndHoles[k].end());
    }
    polygon.set_holes(holes.begin(), holes.end());
    set.insert(polygon);
    return set;
}

// Corners run counter-clockwise as long as x0 < x1 and y0 < y1; the ring is left open.
std::vector<SetPoint> box(int x0, int y0, int x1, int y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

double areaOf(const IntegerPolygonSet &set)
{
    return static_cast<double>(bp::area(set));
}

// Reading into polygons with holes keeps a hole attached to its outline, so the length of the
// result is the number of separate pieces and size_holes() can be checked per piece.
std::vector<SetPolygon> polygonsOf(const IntegerPolygonSet &set)
{
    std::vector<SetPolygon> out;
    set.get(out);
    return out;
}

TEST(MinkowskiSum, UnitSquaresGiveTheDoubleSquareAtTheSumOfTheirCorners)
{
    IntegerPolygonSet result;
    // The low corners add to (0 + 5, 0 + 7) = (5, 7) and the high ones to (1 + 6, 1 + 8) = (7, 9),
    // a 2 x 2 square of area 4.
    minkowskiSum(result, setOf({box(0, 0, 1, 1)}), setOf({box(5, 7, 6, 8)}));
    const std::vector<SetPolygon> pieces = polygonsOf(result);
    ASSERT_EQ(pieces.size(), 1u);
    bp::rectangle_data<std::int32_t> extents;
    ASSERT_TRUE(bp::extents(extents, result));
    EXPECT_EQ(bp::xl(extents), 5);
    EXPECT_EQ(bp::yl(extents), 7);
    EXPECT_EQ(bp::xh(extents), 7);
    EXPECT_EQ(bp::yh(extents), 9);
    EXPECT_EQ(areaOf(result), 4.0);
}

TEST(MinkowskiSum, EmptyOperandsEmptyTheResult)
{
    // The result starts out filled, so a sum that returned early without clearing it would leave
    // the 3 x 3 box and fail. It is filled again below for the other operand.
    IntegerPolygonSet result = setOf({box(0, 0, 3, 3)});
    minkowskiSum(result, IntegerPolygonSet(), setOf({box(0, 0, 1, 1)}));
    EXPECT_TRUE(polygonsOf(result).empty());
    result = setOf({box(0, 0, 3, 3)});
    minkowskiSum(result, setOf({box(0, 0, 1, 1)}), IntegerPolygonSet());
    EXPECT_TRUE(polygonsOf(result).empty());
}

TEST(MinkowskiSum, HolesAreConvolvedAndKept)
{
    // A 30 x 30 frame with a 10 x 10 hole, summed with a 2 x 2 square: the outline grows by
    // 2, the hole shrinks to 8 x 8 and stays a hole.
    const IntegerPolygonSet frame = setOf({box(0, 0, 30, 30), box(10, 10, 20, 20)});
    const IntegerPolygonSet small = setOf({box(0, 0, 2, 2)});
    // A sum does not depend on the order of its operands, so the holes must survive whichever side
    // they come from. The hole from 10 to 20 starts at 12 afterwards and still ends at 20, which
    // gives 1024 - 64 = 960.
    for (const bool frameFirst : {true, false}) {
        IntegerPolygonSet result;
        minkowskiSum(result, frameFirst ? frame : small, frameFirst ? small : frame);
        const std::vector<SetPolygon> pieces = polygonsOf(result);
        ASSERT_EQ(pieces.size(), 1u) << frameFirst;
        EXPECT_EQ(pieces.front().size_holes(), 1u) << frameFirst;
        EXPECT_EQ(areaOf(result), 32.0 * 32.0 - 8.0 * 8.0) << frameFirst;
    }
    // A hole narrower than the square closes.
    IntegerPolygonSet closed;
    // The hole spans x from 10 to 11. Its left side moves to 12, past the right side, so nothing
    // of it is left.
    minkowskiSum(closed, setOf({box(0, 0, 30, 30), box(10, 10, 11, 20)}), small);
    EXPECT_EQ(areaOf(closed), 32.0 * 32.0);
}

TEST(MinkowskiSum, RepeatedPointsAddNoArea)
{
    IntegerPolygonSet result;
    // The second (4, 0) makes an edge of length zero, which sweeps no area along any other edge.
    // Both rings repeat their first point at the end, since the function gets bare pointer ranges
    // and the closing edge is spelled out in them.
    const std::vector<SetPoint> ring{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    IntegerPolygonSet withRepeat;
    convolvePointSequences(withRepeat, ring.data(), ring.data() + ring.size(), ring.data(), ring.data() + ring.size());
    const std::vector<SetPoint> clean{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    IntegerPolygonSet plain;
    convolvePointSequences(plain, clean.data(), clean.data() + clean.size(), clean.data(), clean.data() + clean.size());
    EXPECT_EQ(areaOf(withRepeat), areaOf(plain));
    // One point convolves nothing.
    IntegerPolygonSet single;
    // A range of one point contains no edge, so there is nothing to pair with the edges of the
    // other range.
    convolvePointSequences(single, clean.data(), clean.data() + 1, clean.data(), clean.data() + clean.size());
    EXPECT_TRUE(polygonsOf(single).empty());
}

// The sum of two convex polygons is the hull of the pairwise sums of their corners.
TEST(MinkowskiSum, ConvexSumsEqualTheHullOfPairwiseSums)
{
    namespace bg = boost::geometry;
    using HullPoint = bg::model::point<double, 2, bg::cs::cartesian>;
    // The fixed seed repeats the same polygons on each run, so a reported round can be run again.
    std::mt19937 random(67);
    std::uniform_int_distribution<int> coordinate(-500, 500);
    const auto convexRing = [&](int count) {
        IntegerRing points;
        for (int k = 0; k < count; ++k) {
            points.push_back({coordinate(random), coordinate(random)});
        }
        return convexHullOfRing(points);
    };
    for (int round = 0; round < 20; ++round) {
        const IntegerRing a = convexRing(3 + round % 6);
        const IntegerRing b = convexRing(3 + round % 4);
        // Random points can coincide or lie on one line, and then the hull has no area. Such
        // rounds are skipped, because the comparison needs two real polygons.
        if (a.size() < 3 || b.size() < 3) {
            continue;
        }
        const auto toSet = [](const IntegerRing &ring) {
            std::vector<SetPoint> points;
            for (const IntPoint &p : ring) {
                points.emplace_back(p.x, p.y);
            }
            return setOf({points});
        };
        IntegerPolygonSet result;
        minkowskiSum(result, toSet(a), toSet(b));
        bg::model::multi_point<HullPoint> sums;
        for (const IntPoint &p : a) {
            for (const IntPoint &q : b) {
                sums.emplace_back(p.x + q.x, p.y + q.y);
            }
        }
        bg::model::polygon<HullPoint> hull;
        bg::convex_hull(sums, hull);
        EXPECT_EQ(polygonsOf(result).size(), 1u) << round;
        // The sign of the hull's area depends on its direction, so only the size is compared. All
        // corners are whole numbers, so the exact areas are multiples of one half, which doubles
        // hold without loss.
        EXPECT_DOUBLE_EQ(areaOf(result), std::abs(bg::area(hull))) << round;
    }
}

} // namespace
