// Measures, distances, containment and simplicity checked against shapely (GEOS), which
// sees the same contours with their arcs densified finely.

#include "testshapes.hpp"

#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/segment.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

namespace {

using namespace vngeotest;

constexpr double pi = std::numbers::pi;

struct Shape
{
    std::string name;
    Path path;
};

// A name with a number, built without operator+ on a literal (which makes GCC 12 warn
// wrongly about overlapping copies).
std::string numbered(const char *prefix, int i)
{
    std::string name(prefix);
    name.append(std::to_string(i));
    return name;
}

// Hand-made contours with lines and arcs, and seeded random ones.
std::vector<Shape> shapes()
{
    std::vector<Shape> all;
    all.push_back({"roundedSquare",
                   Path{Segment(Point2d(1, 0), Point2d(3, 0)), Segment(Point2d(3, 0), Point2d(4, 1), Point2d(3, 1), ccw),
                        Segment(Point2d(4, 1), Point2d(4, 3)), Segment(Point2d(4, 3), Point2d(3, 4), Point2d(3, 3), ccw),
                        Segment(Point2d(3, 4), Point2d(1, 4)), Segment(Point2d(1, 4), Point2d(0, 3), Point2d(1, 3), ccw),
                        Segment(Point2d(0, 3), Point2d(0, 1)), Segment(Point2d(0, 1), Point2d(1, 0), Point2d(1, 1), ccw)}});
    all.push_back({"circle", circle(Point2d(5, -2), 3)});
    all.push_back({"halfDisc", Path{Segment(Point2d(-4, 0), Point2d(4, 0)),
                                    Segment(Point2d(4, 0), Point2d(-4, 0), Point2d(0, 0), ccw)}});
    // A square with a round bite taken out of its top side, running clockwise.
    all.push_back({"bittenSquare",
                   vngeo::d2::reversed(Path{Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(10, 0), Point2d(10, 10)),
                                            Segment(Point2d(10, 10), Point2d(7, 10)),
                                            Segment(Point2d(7, 10), Point2d(3, 10), Point2d(5, 10), cw),
                                            Segment(Point2d(3, 10), Point2d(0, 10)), Segment(Point2d(0, 10), Point2d(0, 0))})});
    std::mt19937 random(20240611);
    for (int i = 0; i < 12; ++i) {
        const bool arcs = i % 3 != 0;
        all.push_back({numbered("star", i),
                       randomStar(random, Point2d(i * 7.0, -i * 3.0), 20, 60, 8 + 4 * i, arcs)});
    }
    std::uniform_real_distribution<double> coordinate(0, 100);
    for (int i = 0; i < 12; ++i) {
        std::vector<Point2d> corners;
        for (int k = 0; k < 5 + i % 6; ++k) {
            corners.emplace_back(coordinate(random), coordinate(random));
        }
        all.push_back({numbered("scribble", i), i % 2 == 0 ? polyline(corners) : withRandomArcs(random, corners)});
    }
    return all;
}

std::string shapeRequest(const Shape &s)
{
    return "shape " + s.name + oracleContour(s.path);
}

// The area lost by the chords of the vertex list: chords of at most 0.1, one of at most
// 0.2 per arc (its last sample is left out), each cutting off about c^3 / (12 r).
double chordAreaError(const Path &path)
{
    double error = 0;
    for (const Segment &s : path) {
        if (vngeo::d2::isArc(s)) {
            error += (s.length * 0.01 + 0.008) / (12 * s.radius);
        }
    }
    return 2 * error + 1e-9;
}

TEST(vngeoOracle, AreaCentroidLengthAndSimplicity)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const auto all = shapes();
    std::vector<std::string> requests;
    for (const Shape &s : all) {
        requests.push_back(shapeRequest(s));
        requests.push_back("measure " + s.name);
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), all.size());
    int simpleCount = 0;
    int nonSimpleCount = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Shape &s = all[i];
        SCOPED_TRACE(s.name);
        const auto v = oracleNumbers(answers[i], 2); // area cx cy length simple
        ASSERT_EQ(v.size(), 5u);
        const Polygon p{Path(s.path)};
        const bool simple = v[4] != 0;
        EXPECT_EQ(vngeo::d2::isSimple(p.path), simple);
        EXPECT_NEAR(p.length(), v[3], 1e-6 * v[3]);
        if (!simple) {
            ++nonSimpleCount;
            continue; // area and centroid of a self-crossing contour have no common meaning
        }
        ++simpleCount;
        const double tolerance = chordAreaError(s.path);
        EXPECT_NEAR(p.area(), v[0], tolerance);
        const double size = std::max(p.width(), p.height());
        EXPECT_TRUE(near(p.centroid(), Point2d(v[1], v[2]), 4 * tolerance * size / v[0] + 1e-9));
    }
    EXPECT_GE(simpleCount, 10) << "the shapes cover simple contours";
    EXPECT_GE(nonSimpleCount, 5) << "and self-crossing ones";
}

// A point asked of the oracle about one of the shapes.
struct Query
{
    std::size_t shape;
    Point2d point;
};

std::string containsRequest(const std::string &name, Point2d q)
{
    std::ostringstream r;
    r.precision(17);
    r << "contains " << name << " " << q.x() << " " << q.y();
    return r.str();
}

TEST(vngeoOracle, PointDistanceAndContainment)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const auto all = shapes();
    std::mt19937 random(99);
    std::vector<Query> queries;
    std::vector<std::string> requests;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Shape &s = all[i];
        const Polygon p{Path(s.path)};
        if (!vngeo::d2::isSimple(p.path)) {
            continue;
        }
        requests.push_back(shapeRequest(s));
        const auto &box = p.boundingBox();
        std::uniform_real_distribution<double> x(box.lower.x() - 5, box.upper.x() + 5);
        std::uniform_real_distribution<double> y(box.lower.y() - 5, box.upper.y() + 5);
        for (int k = 0; k < 40; ++k) {
            const Point2d q(x(random), y(random));
            queries.push_back({i, q});
            requests.push_back(containsRequest(s.name, q));
        }
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), queries.size());
    int inside = 0;
    for (std::size_t k = 0; k < queries.size(); ++k) {
        const Query &q = queries[k];
        SCOPED_TRACE(all[q.shape].name);
        const auto v = oracleNumbers(answers[k], 4); // inside distance
        ASSERT_EQ(v.size(), 2u);
        const Polygon p{Path(all[q.shape].path)};
        EXPECT_NEAR(p.distance(q.point, 1e-4), v[1], 1e-5) << q.point.x() << ", " << q.point.y();
        if (v[1] > 1e-3) {
            EXPECT_EQ(p.contains(q.point, 1e-4), v[0] != 0) << q.point.x() << ", " << q.point.y();
            inside += v[0] != 0;
        }
    }
    EXPECT_GT(inside, 50) << "the queries cover both sides";
}

// Contours whose vertices, arc ends and arc extremes lie level with one another, as on
// axis-aligned outlines, rounded ones and bumps, with points exactly on some arcs.
struct LevelShape
{
    Shape shape;
    std::vector<Point2d> onArcs; // exact points of arcs that are neither ends nor extremes
};

std::vector<LevelShape> levelShapes()
{
    std::vector<LevelShape> all;
    all.push_back({{"staircase", polyline({Point2d(0, 0), Point2d(6, 0), Point2d(6, 2), Point2d(4, 2), Point2d(4, 4),
                                           Point2d(2, 4), Point2d(2, 6), Point2d(0, 6)})},
                   {}});
    // Teeth along the top: the lines y = 1 and y = 3 run along many sides.
    all.push_back({{"comb", polyline({Point2d(0, 0), Point2d(7, 0), Point2d(7, 3), Point2d(6, 3), Point2d(6, 1),
                                      Point2d(5, 1), Point2d(5, 3), Point2d(4, 3), Point2d(4, 1), Point2d(3, 1),
                                      Point2d(3, 3), Point2d(2, 3), Point2d(2, 1), Point2d(1, 1), Point2d(1, 3),
                                      Point2d(0, 3)})},
                   {}});
    // Tips up and notches down that touch the lines y = 3 and y = 2 and turn back.
    all.push_back({{"zigzag", polyline({Point2d(0, 0), Point2d(8, 0), Point2d(8, 2), Point2d(7, 3), Point2d(6, 2),
                                        Point2d(5, 3), Point2d(4, 2), Point2d(3, 3), Point2d(2, 2), Point2d(1, 3),
                                        Point2d(0, 2)})},
                   {}});
    all.push_back({{"diamond", polyline({Point2d(0, -2), Point2d(2, 0), Point2d(0, 2), Point2d(-2, 0)})}, {}});
    // A square with a square notch in its left side and one in its bottom.
    all.push_back({{"notchedSquare", polyline({Point2d(0, 0), Point2d(1, 0), Point2d(1, 1), Point2d(2, 1),
                                               Point2d(2, 0), Point2d(4, 0), Point2d(4, 4), Point2d(0, 4),
                                               Point2d(0, 3), Point2d(1, 3), Point2d(1, 2), Point2d(0, 2)})},
                   {}});
    all.push_back({{"roundedRectangle", roundedRectangle(0, 0, 6, 4, 1)}, {}});
    // A pill: half circles whose rightmost and leftmost points lie level with nothing else.
    all.push_back({{"pill", Path{Segment(Point2d(0, 0), Point2d(4, 0)),
                                 Segment(Point2d(4, 0), Point2d(4, 2), Point2d(4, 1), ccw),
                                 Segment(Point2d(4, 2), Point2d(0, 2)),
                                 Segment(Point2d(0, 2), Point2d(0, 0), Point2d(0, 1), ccw)}},
                   {}});
    // Bumps up and dips down on the top side: their tops touch y = 3, their bottoms y = 1,
    // and their ends lie on y = 2.
    all.push_back({{"waves", Path{Segment(Point2d(0, 0), Point2d(8, 0)), Segment(Point2d(8, 0), Point2d(8, 2)),
                                  Segment(Point2d(8, 2), Point2d(6, 2), Point2d(7, 2), ccw),
                                  Segment(Point2d(6, 2), Point2d(4, 2), Point2d(5, 2), cw),
                                  Segment(Point2d(4, 2), Point2d(2, 2), Point2d(3, 2), ccw),
                                  Segment(Point2d(2, 2), Point2d(0, 2), Point2d(1, 2), cw),
                                  Segment(Point2d(0, 2), Point2d(0, 0))}},
                   {}});
    // Three quarters of a disc: the arc passes the top, the left and the bottom.
    all.push_back({{"threeQuarters", Path{Segment(Point2d(0, 0), Point2d(5, 0)),
                                          Segment(Point2d(5, 0), Point2d(0, -5), Point2d(0, 0), ccw),
                                          Segment(Point2d(0, -5), Point2d(0, 0))}},
                   {Point2d(3, 4), Point2d(-4, 3), Point2d(-3, -4)}});
    all.push_back({{"disc", circle(Point2d(0, 0), 5)},
                   {Point2d(3, 4), Point2d(-4, 3), Point2d(4, -3), Point2d(-3, -4)}});
    all.push_back({{"clockwiseDisc", circle(Point2d(1, 1), 5, cw)},
                   {Point2d(4, 5), Point2d(-3, 4), Point2d(5, -2), Point2d(-2, -3)}});
    // The rounded square of the shapes above, with lines and arcs level with one another.
    all.push_back({shapes()[0], {}});
    return all;
}

// The contour run the other way, and started at another segment: neither changes the
// enclosed set, on the contour included.
std::vector<Path> equivalentContours(const Path &path)
{
    Path rotated(path.begin() + 1, path.end());
    rotated.push_back(path.front());
    return {path, vngeo::d2::reversed(Path(path)), rotated};
}

TEST(vngeoOracle, ContainmentLevelWithVertices)
{
    ZORV_REQUIRE_PYTHON("shapely");
    // A point on the contour gets the answer of the point a step left of it and a far
    // smaller step up (small enough to stay inside a circle's lowest point's corner).
    const double left = std::ldexp(1.0, -12);
    const double up = std::ldexp(1.0, -40);
    const auto all = levelShapes();
    std::vector<Query> queries;
    std::vector<std::string> requests;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Shape &s = all[i].shape;
        requests.push_back(shapeRequest(s));
        // Every vertex, arc extreme and listed arc point, and every point level with one
        // of them at the x of another, between two of them or beyond them all.
        std::vector<Point2d> marks = all[i].onArcs;
        for (const Segment &segment : s.path) {
            marks.push_back(segment.from);
            for (const Point2d direction : {Point2d(1, 0), Point2d(0, 1)}) {
                const auto [low, high] = vngeo::d2::extremePoints(segment, direction);
                marks.push_back(low);
                marks.push_back(high);
            }
        }
        const auto spread = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end()), v.end());
            const std::size_t n = v.size();
            for (std::size_t k = 0; k + 1 < n; ++k) {
                v.push_back((v[k] + v[k + 1]) / 2);
            }
            v.push_back(v.front() - 1);
            v.push_back(v[n - 1] + 1);
            return v;
        };
        std::vector<double> xs;
        std::vector<double> ys;
        for (const Point2d m : marks) {
            xs.push_back(m.x());
            ys.push_back(m.y());
        }
        for (const double y : spread(ys)) {
            for (const double x : spread(xs)) {
                queries.push_back({i, Point2d(x, y)});
                requests.push_back(containsRequest(s.name, Point2d(x, y)));
                requests.push_back(containsRequest(s.name, Point2d(x - left, y + up)));
            }
        }
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 2 * queries.size());
    int decided = 0;
    int onContour = 0;
    for (std::size_t k = 0; k < queries.size(); ++k) {
        const Query &q = queries[k];
        const auto at = oracleNumbers(answers[2 * k], 4); // inside distance
        const auto beside = oracleNumbers(answers[2 * k + 1], 4);
        ASSERT_EQ(at.size(), 2u);
        ASSERT_EQ(beside.size(), 2u);
        const bool clear = at[1] > 1e-3;
        if (!clear && at[1] > 1e-9) {
            continue; // too close to a densified arc for the oracle to tell
        }
        decided += clear;
        onContour += !clear;
        const bool expected = clear ? at[0] != 0 : beside[0] != 0;
        for (const Path &contour : equivalentContours(all[q.shape].shape.path)) {
            const Polygon p{Path(contour)};
            EXPECT_EQ(p.contains(q.point, 0), expected)
                << all[q.shape].shape.name << " (" << q.point.x() << ", " << q.point.y() << ")"
                << (clear ? "" : " on the contour");
            if (clear) {
                EXPECT_EQ(p.contains(q.point, 1e-4), expected)
                    << all[q.shape].shape.name << " (" << q.point.x() << ", " << q.point.y() << ") with a tolerance";
            }
        }
    }
    EXPECT_GT(decided, 500) << "points level with vertices off the contour";
    EXPECT_GT(onContour, 150) << "points on edges and at vertices";
}

TEST(vngeoOracle, DistanceBetweenContours)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(31);
    std::uniform_real_distribution<double> angle(0, 2 * pi);
    std::vector<std::pair<Shape, Shape>> pairs;
    for (int i = 0; i < 16; ++i) {
        Shape a{numbered("a", i), randomStar(random, Point2d(0, 0), 5, 10, 6 + i, i % 2 == 1)};
        const double phi = angle(random);
        const Point2d far(25 * std::cos(phi), 25 * std::sin(phi));
        Shape b{numbered("b", i), randomStar(random, far, 5, 10, 6 + i, i % 4 != 0)};
        pairs.emplace_back(std::move(a), std::move(b));
    }
    std::vector<std::string> requests;
    for (const auto &[a, b] : pairs) {
        requests.push_back(shapeRequest(a));
        requests.push_back(shapeRequest(b));
        requests.push_back("shapedist " + a.name + " " + b.name);
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(pairs[i].first.name);
        const auto v = oracleNumbers(answers[i], 3);
        ASSERT_EQ(v.size(), 1u);
        const Polygon a{Path(pairs[i].first.path)};
        const Polygon b{Path(pairs[i].second.path)};
        EXPECT_NEAR(vngeo::d2::distance(a, b, 1e-4), v[0], 1e-5);
    }
}

// An arc from p to q whose centre lies `bulge` chord lengths off the chord's midpoint.
Segment arcThrough(Point2d p, Point2d q, double bulge, Segment::Type type)
{
    const double dx = q.x() - p.x();
    const double dy = q.y() - p.y();
    const Point2d c(0.5 * (p.x() + q.x()) - bulge * dy, 0.5 * (p.y() + q.y()) + bulge * dx);
    return Segment(p, q, c, type);
}

TEST(vngeoOracle, DistanceBetweenSegments)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const Segment upperHalf(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw);
    std::vector<std::pair<Segment, Segment>> pairs{
        {Segment(Point2d(0, 0), Point2d(10, 10)), Segment(Point2d(0, 10), Point2d(10, 0))}, // crossing
        {Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(5, 0), Point2d(5, 7))},    // end on interior
        {Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(10, 0), Point2d(20, 3))},  // end to end
        {Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(4, 0), Point2d(15, 0))},   // overlapping
        {Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(12, 1), Point2d(20, 1))},  // apart
        {upperHalf, Segment(Point2d(-2, 0.5), Point2d(2, 0.5))},                            // line through arc
        {upperHalf, Segment(Point2d(-2, 1), Point2d(2, 1))},                                // tangent at apex
        {upperHalf, Segment(Point2d(0, 0.5), Point2d(0, 3))},                               // line leaving arc
        {upperHalf, Segment(Point2d(-0.5, 0.2), Point2d(0.5, 0.2))},                       // inside, apart
        {upperHalf, Segment(Point2d(0.5, 0), Point2d(2, 2), Point2d(2, 0), cw)},             // arcs crossing
        {upperHalf, Segment(Point2d(0, 1), Point2d(-1, 0), Point2d(0, 0), ccw)},             // concentric overlap
        {upperHalf, Segment(Point2d(1, 0), Point2d(3, 0), Point2d(2, 0), cw)},               // arcs touching at ends
        {circle(Point2d(0, 0), 2).front(), Segment(Point2d(-3, 0), Point2d(3, 0))},          // line through circle
        {circle(Point2d(0, 0), 2).front(), circle(Point2d(3, 0), 2).front()},                // crossing circles
    };
    // Seeded random lines and arcs in a small square, so that many of them meet.
    std::mt19937 random(4711);
    std::uniform_real_distribution<double> coordinate(0, 10);
    std::uniform_real_distribution<double> bulge(-1.5, 1.5);
    auto randomSegment = [&](int kind) {
        const Point2d p(coordinate(random), coordinate(random));
        const Point2d q(coordinate(random), coordinate(random));
        if (kind == 0) {
            return Segment(p, q);
        }
        return arcThrough(p, q, bulge(random), kind == 1 ? ccw : cw);
    };
    for (int i = 0; i < 150; ++i) {
        pairs.emplace_back(randomSegment(i % 3), randomSegment((i / 3) % 3));
    }
    std::vector<std::string> requests;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        requests.push_back("segments " + numbered("a", int(i)) + oracleContour(Path{pairs[i].first}));
        requests.push_back("segments " + numbered("b", int(i)) + oracleContour(Path{pairs[i].second}));
        requests.push_back("segdist " + numbered("a", int(i)) + " " + numbered("b", int(i)));
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), pairs.size());
    constexpr double t = 1e-4;
    // The densified arcs lie within 1e-5 of the true ones.
    constexpr double densification = 2e-5;
    int meeting = 0;
    int apart = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto &[a, b] = pairs[i];
        SCOPED_TRACE(testing::Message() << "pair " << i << ": " << a << " / " << b);
        const auto v = oracleNumbers(answers[i], 3);
        ASSERT_EQ(v.size(), 1u);
        const double d = vngeo::d2::distance(a, b, t);
        EXPECT_EQ(d, vngeo::d2::distance(b, a, t)) << "either order";
        if (d == 0) {
            // Segments that meet within the tolerance are 0 apart.
            EXPECT_LT(v[0], t + densification);
            ++meeting;
        } else {
            EXPECT_NEAR(d, v[0], densification);
            apart += v[0] > 0.1;
        }
    }
    EXPECT_GE(meeting, 40) << "the pairs cover crossings";
    EXPECT_GE(apart, 40) << "and gaps";
}

// Contours that cross or touch are 0 apart; the neighbouring pairs of random stars
// overlap.
TEST(vngeoOracle, DistanceBetweenMeetingContours)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(57);
    std::vector<Shape> stars;
    for (int i = 0; i < 10; ++i) {
        stars.push_back({numbered("m", i), randomStar(random, Point2d(9.0 * i, 0), 5, 10, 6 + i, i % 2 == 1)});
    }
    stars.push_back({"touching", square(90 + 10, -5, 10)});
    stars.push_back({"touchingNext", square(110, 0, 4)});
    std::vector<std::string> requests;
    for (const Shape &s : stars) {
        requests.push_back(shapeRequest(s));
    }
    for (std::size_t i = 0; i + 1 < stars.size(); ++i) {
        requests.push_back("shapedist " + stars[i].name + " " + stars[i + 1].name);
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), stars.size() - 1);
    int crossing = 0;
    for (std::size_t i = 0; i + 1 < stars.size(); ++i) {
        SCOPED_TRACE(stars[i].name);
        const auto v = oracleNumbers(answers[i], 3);
        ASSERT_EQ(v.size(), 1u);
        const double d = vngeo::d2::distance(Polygon{Path(stars[i].path)}, Polygon{Path(stars[i + 1].path)}, 1e-4);
        EXPECT_NEAR(d, v[0], 1e-5);
        crossing += v[0] == 0;
    }
    EXPECT_GE(crossing, 6) << "most neighbours cross";
}

} // namespace
