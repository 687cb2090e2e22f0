// Discretised contours: the tolerant contact test of two segments and the simplicity
// sweep, each case also turned, moved and (for contours) started at another point; and
// simplicity of seeded random polylines against shapely.

#include "testshapes.hpp"

#include "vngeo/d2/discretecontour.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vngeo::d2;
using vngeo::Point2d;

using Transform = std::function<Point2d(const Point2d &)>;

struct NamedTransform
{
    const char *name;
    Transform apply;
};

// Changes that keep every contact: none, a quarter turn, a shift by exact binary steps.
const std::vector<NamedTransform> &transforms()
{
    static const std::vector<NamedTransform> all{
        {"identity", [](const Point2d &p) { return p; }},
        {"turned90", [](const Point2d &p) { return Point2d(-p.y(), p.x()); }},
        {"translated", [](const Point2d &p) { return Point2d(p.x() + 8, p.y() - 4); }},
    };
    return all;
}

// The segment (0,0)-(L*0.6, L*0.8) and one that starts 5e-5 beside its middle and runs
// away from it at right angles.
std::pair<DiscreteSegment, DiscreteSegment> besideTheMiddle(double length)
{
    const Point2d middle(0.3 * length, 0.4 * length);
    const Point2d start(middle.x() + 0.8 * 5e-5, middle.y() - 0.6 * 5e-5);
    return {{Point2d(0, 0), Point2d(0.6 * length, 0.8 * length)},
            {start, Point2d(start.x() + 0.8, start.y() - 0.6)}};
}

struct SegmentCase
{
    const char *name;
    DiscreteSegment s;
    DiscreteSegment t;
    bool touch;
};

TEST(DiscreteContour, SegmentsTouch)
{
    const std::vector<SegmentCase> cases{
        {"crossing", {{0, 0}, {10, 10}}, {{10, 0}, {0, 10}}, true},
        {"endToStart", {{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, true},
        {"endOnInterior", {{0, 0}, {10, 0}}, {{5, 0}, {5, 7}}, true},
        {"collinearOverlap", {{0, 0}, {10, 0}}, {{4, 0}, {14, 0}}, true},
        {"collinearApart", {{0, 0}, {10, 0}}, {{11, 0}, {14, 0}}, false},
        {"parallel", {{0, 0}, {10, 0}}, {{0, 1}, {10, 1}}, false},
        {"pastTheEnd", {{0, 0}, {10, 10}}, {{6, 0}, {12, 5}}, false},
        {"endWithinTolerance", {{0, 0}, {10, 0}}, {{5, 5e-5}, {5, 7}}, true},
        {"endBeyondTolerance", {{0, 0}, {10, 0}}, {{5, 2e-4}, {5, 7}}, false},
        {"verticalEndWithinTolerance", {{0, 0}, {0, 10}}, {{-5e-5, 3}, {-4, 3}}, true},
        {"pointOnSegment", {{0, 0}, {10, 0}}, {{3, 0}, {3, 0}}, true},
        {"pointBesideSegment", {{0, 0}, {10, 0}}, {{3, 1}, {3, 1}}, false},
        {"shortBesideTheMiddle", besideTheMiddle(1).first, besideTheMiddle(1).second, true},
        {"longBesideTheMiddle", besideTheMiddle(10).first, besideTheMiddle(10).second, false},
    };
    for (const SegmentCase &c : cases) {
        for (const NamedTransform &t : transforms()) {
            SCOPED_TRACE(std::string(c.name) + " " + t.name);
            const DiscreteSegment s{t.apply(c.s.first), t.apply(c.s.second)};
            const DiscreteSegment u{t.apply(c.t.first), t.apply(c.t.second)};
            EXPECT_EQ(segmentsTouch(s, u), c.touch);
            EXPECT_EQ(segmentsTouch(u, s), c.touch);
            EXPECT_EQ(segmentsTouch({s.second, s.first}, {u.second, u.first}), c.touch);
        }
    }
}

TEST(DiscreteContour, LongSegmentBesideTheMiddleHasNoExactContactEither)
{
    // Lies beyond the tolerance and does not reach the segment.
    const auto [s, t] = besideTheMiddle(10);
    EXPECT_FALSE(isPointNearSegment(t.first, s.first, s.second));
    EXPECT_FALSE(segmentsTouch(s, t));
}

DiscreteContour contourOf(std::vector<Point2d> points)
{
    DiscreteContour c;
    c.origins.resize(points.size());
    c.points = std::move(points);
    return c;
}

TEST(DiscreteContour, RingEdgeWrapsAround)
{
    const DiscreteContour c = contourOf({{0, 0}, {1, 0}, {1, 1}});
    EXPECT_EQ(ringEdge(c, 0), DiscreteSegment(Point2d(0, 0), Point2d(1, 0)));
    EXPECT_EQ(ringEdge(c, 2), DiscreteSegment(Point2d(1, 1), Point2d(0, 0)));
}

struct ContourCase
{
    const char *name;
    std::vector<Point2d> points;
    bool simple;
};

TEST(DiscreteContour, IsSimple)
{
    const std::vector<ContourCase> cases{
        {"empty", {}, true},
        {"onePoint", {{3, 4}}, true},
        {"twoPoints", {{0, 0}, {10, 0}}, true},
        {"triangle", {{0, 0}, {10, 0}, {0, 10}}, true},
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {"bowTie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, false},
        // A vertex that lies on an edge which is not its neighbour.
        {"vertexOnEdge", {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}, false},
        {"vertexNearEdge", {{0, 0}, {10, 0}, {10, 10}, {5, 0.01}, {0, 10}}, true},
        // Within the tolerance beside an edge, also where the edges' x ranges do not
        // overlap (the vertical edge, and the same turned by 90 degrees).
        {"vertexWithinToleranceOfVerticalEdge",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 6}, {9.99995, 5}, {0, 4}},
         false},
        // A thin spike that runs back along itself.
        {"spikeBack", {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 20}, {5, 12}, {0, 10}}, false},
        // Two edges far apart in the point order but close in x.
        {"longComb", {{0, 0}, {100, 0}, {100, 10}, {60, 10}, {60, 2}, {40, 2}, {40, 12}, {0, 12}}, true},
        {"combCrossed", {{0, 0}, {100, 0}, {100, 10}, {60, 10}, {60, -2}, {40, -2}, {40, 12}, {0, 12}}, false},
    };
    for (const ContourCase &c : cases) {
        for (const NamedTransform &t : transforms()) {
            for (std::size_t shift = 0; shift < std::max<std::size_t>(c.points.size(), 1); ++shift) {
                SCOPED_TRACE(std::string(c.name) + " " + t.name + " start " + std::to_string(shift));
                std::vector<Point2d> points;
                for (const Point2d &p : c.points) {
                    points.push_back(t.apply(p));
                }
                std::rotate(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(shift), points.end());
                EXPECT_EQ(contourOf(points).isSimple(), c.simple);
                std::reverse(points.begin(), points.end());
                EXPECT_EQ(contourOf(points).isSimple(), c.simple) << "reversed";
            }
        }
    }
}

TEST(DiscreteContour, SimplicityAgreesWithShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> coordinate(0, 100);
    std::vector<DiscreteContour> contours;
    std::vector<std::string> requests;
    for (int i = 0; i < 200; ++i) {
        std::vector<Point2d> corners;
        const int n = 4 + i % 9;
        for (int k = 0; k < n; ++k) {
            corners.emplace_back(coordinate(random), coordinate(random));
        }
        const std::string name = "ring" + std::to_string(i);
        requests.push_back("shape " + name + vngeotest::oracleContour(vngeotest::polyline(corners)));
        requests.push_back("measure " + name);
        contours.push_back(contourOf(corners));
    }
    const auto answers = vngeotest::askOracle(requests);
    ASSERT_EQ(answers.size(), contours.size());
    int simpleCount = 0;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        SCOPED_TRACE(answers[i]);
        const auto v = vngeotest::oracleNumbers(answers[i], 2); // area cx cy length simple
        ASSERT_EQ(v.size(), 5u);
        const bool simple = v[4] != 0;
        simpleCount += simple ? 1 : 0;
        EXPECT_EQ(contours[i].isSimple(), simple);
    }
    EXPECT_GE(simpleCount, 20) << "the rings cover simple polylines";
    EXPECT_LE(simpleCount, 180) << "and self-crossing ones";
}

} // namespace
