// Repair of self-crossing contours whose edges carry their origins, integer and
// discretised: the cleaning, the split at crossings (also of edges along one line), the
// choice of the largest cycle and the origins that every surviving edge keeps; each case
// also turned, translated and started at another point. Seeded random rings against
// shapely.

#include "integertestsupport.hpp"
#include "testshapes.hpp"

#include "d2/contourrepair.hpp"
#include "vngeo/d2/integercontour.hpp"
#include "vngeo/d2/integerring.hpp"
#include "vngeo/d2/ringsimplification.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vngeo::d2 {

inline void PrintTo(const EdgeOrigin &o, std::ostream *os)
{
    *os << "{" << o.segmentIndex << (o.fromArc ? ", arc}" : "}");
}

} // namespace vngeo::d2

namespace {

using namespace vngeo::d2;
using vngeo::Point2d;

EdgeOrigins numbered(std::size_t n)
{
    EdgeOrigins origins;
    for (std::size_t i = 0; i < n; ++i) {
        origins.push_back({static_cast<std::int64_t>(i), i % 2 == 1});
    }
    return origins;
}

EdgeOrigins originsOf(std::initializer_list<std::int64_t> indices)
{
    EdgeOrigins origins;
    for (std::int64_t i : indices) {
        origins.push_back({i, i % 2 == 1});
    }
    return origins;
}

// The same contour starting at point `by`: points and origins turn together.
template <typename Contour>
Contour rotatedStart(Contour c, std::size_t by)
{
    if (!c.points.empty()) {
        const auto shift = static_cast<std::ptrdiff_t>(by % c.points.size());
        std::rotate(c.points.begin(), c.points.begin() + shift, c.points.end());
        std::rotate(c.origins.begin(), c.origins.begin() + shift, c.origins.end());
    }
    return c;
}

// The same closed loop with the same origin on every edge, whatever point it starts at.
template <typename Contour>
bool sameCycle(const Contour &a, const Contour &b)
{
    if (a.points.size() != b.points.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.points.size() || k == 0; ++k) {
        if (rotatedStart(a, k) == b) {
            return true;
        }
    }
    return false;
}

// ---- integer contours -------------------------------------------------------------------

IntegerContour integerContour(IntegerRing points, EdgeOrigins origins)
{
    IntegerContour c;
    c.points = std::move(points);
    c.origins = std::move(origins);
    return c;
}

IntegerContour mapped(IntegerContour c, const std::function<IntPoint(const IntPoint &)> &f)
{
    std::transform(c.points.begin(), c.points.end(), c.points.begin(), f);
    return c;
}

struct IntegerRepairCase
{
    const char *name;
    IntegerRing points;
    IntegerRing expectedPoints;
    EdgeOrigins expectedOrigins;
    // The result starts where the expected contour does; else any start on the cycle.
    bool sameStart = true;
};

void PrintTo(const IntegerRepairCase &c, std::ostream *os)
{
    *os << c.name;
}

// A clockwise square with a clockwise curl at its lower edge and a repeated corner: both
// cycles are clockwise.
const IntegerRing clockwiseCurl{{0, 0}, {0, 10}, {0, 10}, {10, 10}, {10, 0}, {4, 0}, {4, 3}, {7, 3}, {7, -2}, {2, -2}};

// The square [0,4]x[0,5] joined to the box [10,12]x[-3,0] by an edge that runs back along
// the first edge, overlapping it on [4,10] without a shared end point.
const IntegerRing collinearOverlap{{0, 0}, {10, 0}, {10, -3}, {12, -3}, {12, 0}, {4, 0}, {4, 5}, {0, 5}};

class RepairIntegerContour : public testing::TestWithParam<IntegerRepairCase>
{
};

TEST_P(RepairIntegerContour, KeepsTheLargestCycleWithItsOrigins)
{
    const IntegerRepairCase &c = GetParam();
    const IntegerContour input = integerContour(c.points, numbered(c.points.size()));
    const IntegerContour expected = integerContour(c.expectedPoints, c.expectedOrigins);
    const IntegerContour result = repairIntegerContour(input);
    if (c.sameStart) {
        EXPECT_EQ(result, expected) << testing::PrintToString(result.points) << testing::PrintToString(result.origins);
    } else {
        EXPECT_TRUE(sameCycle(result, expected))
            << testing::PrintToString(result.points) << testing::PrintToString(result.origins);
    }
    EXPECT_EQ(result.points.size(), result.origins.size());
}

TEST_P(RepairIntegerContour, MovesAlongWithTheContour)
{
    const IntegerRepairCase &c = GetParam();
    const IntegerContour input = integerContour(c.points, numbered(c.points.size()));
    const IntegerContour expected = integerContour(c.expectedPoints, c.expectedOrigins);
    const std::vector<std::pair<const char *, std::function<IntPoint(const IntPoint &)>>> moves{
        {"turned", [](const IntPoint &p) { return IntPoint{-p.y, p.x}; }},
        {"translated", [](const IntPoint &p) { return IntPoint{p.x - 1'500'000'000, p.y + 1'000'000'000}; }}};
    for (const auto &[name, move] : moves) {
        EXPECT_TRUE(sameCycle(repairIntegerContour(mapped(input, move)), mapped(expected, move))) << name;
    }
    // A contour that comes back unchanged keeps its own start.
    if (expected.points.empty() || expected == input) {
        return;
    }
    for (std::size_t start = 1; start < input.points.size(); ++start) {
        EXPECT_TRUE(sameCycle(repairIntegerContour(rotatedStart(input, start)), expected)) << "start " << start;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairIntegerContour,
    testing::Values(
        IntegerRepairCase{"figureEight", {{0, 0}, {30, 10}, {20, 0}, {0, 20}}, {{0, 0}, {15, 5}, {0, 20}},
                          originsOf({0, 2, 3})},
        // The loop at (10, 10) twists the corner; the edges cut at the crossing keep
        // their origins.
        IntegerRepairCase{"twistedCorner",
                          {{0, 0}, {10, 0}, {10, 12}, {12, 10}, {0, 10}},
                          {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                          originsOf({0, 1, 3, 4}),
                          false},
        // The two edges of the spike become one with the origin of the edge into it.
        IntegerRepairCase{"spike",
                          {{0, 0}, {10, 0}, {20, 0}, {15, 0}, {15, 10}, {0, 10}},
                          {{0, 0}, {10, 0}, {15, 0}, {15, 10}, {0, 10}},
                          originsOf({0, 1, 3, 4, 5})},
        IntegerRepairCase{"repeatedPoints",
                          {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}},
                          {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                          originsOf({0, 2, 3, 5})},
        IntegerRepairCase{"forthAndBack", {{0, 0}, {10, 0}, {5, 0}, {20, 0}}, {}, {}},
        IntegerRepairCase{"noPositiveCycle", clockwiseCurl, clockwiseCurl, numbered(clockwiseCurl.size())},
        IntegerRepairCase{"collinearOverlap", collinearOverlap, {{0, 0}, {4, 0}, {4, 5}, {0, 5}},
                          originsOf({0, 5, 6, 7}), false}),
    [](const testing::TestParamInfo<IntegerRepairCase> &info) { return std::string(info.param.name); });

TEST(IntegerContourCycles, EveryPieceKeepsTheOriginOfItsEdge)
{
    // The figure-eight splits into its two lobes; an edge cut at the crossing gives two
    // consecutive edges of one origin when they end up in one cycle.
    const IntegerContour eight = integerContour({{0, 0}, {30, 10}, {20, 0}, {0, 20}}, numbered(4));
    const std::vector<IntegerContour> cycles = integerContourCycles(eight);
    ASSERT_EQ(cycles.size(), 2u);
    std::size_t edges = 0;
    for (const IntegerContour &cycle : cycles) {
        EXPECT_EQ(cycle.points.size(), cycle.origins.size());
        edges += cycle.points.size();
    }
    EXPECT_EQ(edges, 6u) << "four edges, two of them cut in two";
    const bool lobesFound =
        (sameCycle(cycles[0], integerContour({{15, 5}, {30, 10}, {20, 0}}, originsOf({0, 1, 2}))) &&
         sameCycle(cycles[1], integerContour({{0, 0}, {15, 5}, {0, 20}}, originsOf({0, 2, 3})))) ||
        (sameCycle(cycles[1], integerContour({{15, 5}, {30, 10}, {20, 0}}, originsOf({0, 1, 2}))) &&
         sameCycle(cycles[0], integerContour({{0, 0}, {15, 5}, {0, 20}}, originsOf({0, 2, 3}))));
    EXPECT_TRUE(lobesFound);

    // An edge whose interior passes through a corner is cut there: the ring of two squares
    // joined at (10, 10) gives both squares.
    const IntegerRing joined{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}};
    EXPECT_EQ(integerContourCycles(integerContour(joined, numbered(joined.size()))).size(), 2u);
}

TEST(IntegerContour, RepairAgreesWithTheRingSimplificationOnItsPoints)
{
    // The repair of a contour is the simplification of its ring, origins carried along.
    const std::vector<IntegerRing> rings{{{0, 0}, {30, 10}, {20, 0}, {0, 20}},
                                         {{0, 0}, {10, 0}, {10, 12}, {12, 10}, {0, 10}},
                                         {{0, 100}, {-59, -81}, {95, 31}, {-95, 31}, {59, -81}},
                                         collinearOverlap};
    for (const IntegerRing &ring : rings) {
        EXPECT_EQ(repairIntegerContour(integerContour(ring, numbered(ring.size()))).points,
                  simplifyPositiveRing(ring));
    }
}

TEST(MirrorPositionSequence, EveryEdgeKeepsItsOriginTravelledTheOtherWay)
{
    struct Case
    {
        const char *name;
        EdgeOrigins origins;
        EdgeOrigins expected;
    };
    const std::vector<Case> cases{
        {"four", {{0, false}, {1, true}, {2, true}, {3, false}}, {{1, true}, {2, true}, {3, false}, {0, false}}},
        {"arcFlags", {{0, true}, {1, false}, {2, true}, {3, false}}, {{1, true}, {2, false}, {3, true}, {0, false}}},
        {"single", {{5, true}}, {{0, true}}},
        // Mirrored against the last index, whatever it is.
        {"lastIndexZero", {{2, false}, {1, true}, {0, false}}, {{-1, true}, {-2, false}, {0, false}}},
        {"empty", {}, {}}};
    for (const Case &c : cases) {
        EdgeOrigins origins = c.origins;
        mirrorPositionSequence(origins);
        EXPECT_EQ(origins, c.expected) << c.name;
    }
    // Reversing the points of a contour whose closing edge comes from its last segment:
    // new edge k is old edge n - 2 - k, and the closing edge stays the closing edge.
    const IntegerRing square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    IntegerContour reversed = integerContour(square, numbered(4));
    std::reverse(reversed.points.begin(), reversed.points.end());
    mirrorPositionSequence(reversed.origins);
    // Old edge 2 ((10,10)-(0,10), segment 2) is new edge 0 ((0,10)-(10,10)), segment 3 - 2.
    EXPECT_EQ(reversed.points[0], (IntPoint{0, 10}));
    EXPECT_EQ(reversed.origins[0].segmentIndex, 1);
    EXPECT_EQ(reversed.origins[0].fromArc, numbered(4)[2].fromArc);
    EXPECT_EQ(reversed.origins[3].segmentIndex, 0) << "the closing edge";
}

// The splitting as a plain loop: every pair examined again after each split.
std::vector<IntegerSegment> splitByFullExamination(const IntegerRing &ring)
{
    std::vector<IntegerSegment> edges;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        edges.push_back(ringEdge(ring, static_cast<std::uint32_t>(i)));
    }
    bool split = true;
    while (split) {
        split = false;
        for (std::size_t i = 0; i < edges.size() && !split; ++i) {
            for (std::size_t k = i + 1; k < edges.size() && !split; ++k) {
                const IntegerSegment a = edges[i];
                const IntegerSegment b = edges[k];
                if (a.first == b.first || a.second == b.second || a.first == b.second || a.second == b.first ||
                    !segmentsTouch(a, b)) {
                    continue;
                }
                const IntPoint x = crossingPoint(a, b);
                edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(k));
                edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(i));
                for (const IntegerSegment &piece : {IntegerSegment{a.first, x}, IntegerSegment{x, a.second},
                                                    IntegerSegment{b.first, x}, IntegerSegment{x, b.second}}) {
                    if (piece.first != piece.second) {
                        edges.push_back(piece);
                    }
                }
                split = true;
            }
        }
    }
    return edges;
}

TEST(CrossingGraph, SplitsTheSamePairsAsAFullExaminationAfterEverySplit)
{
    // Random rings, thin zigzags among them: the graph's vertices in creation order and its
    // edges in order are those that the pieces of the plain loop give.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> coordinate(0, 400);
    for (int i = 0; i < 60; ++i) {
        IntegerRing ring;
        const int n = 5 + i % 20;
        for (int k = 0; k < n; ++k) {
            ring.push_back(i % 3 == 2 ? IntPoint{coordinate(random) * 30, k % 2 == 0 ? k : n - k}
                                      : IntPoint{coordinate(random), coordinate(random)});
        }
        IntegerRing vertices;
        std::vector<std::pair<IntPoint, IntPoint>> expectedEdges;
        const auto vertexOf = [&vertices](const IntPoint &p) {
            if (std::find(vertices.begin(), vertices.end(), p) == vertices.end()) {
                vertices.push_back(p);
            }
        };
        for (const IntegerSegment &piece : splitByFullExamination(ring)) {
            vertexOf(piece.second);
            vertexOf(piece.first);
            expectedEdges.push_back(piece);
        }
        const CrossingGraph graph = crossingGraph(ring);
        IntegerRing graphVertices;
        for (std::size_t v = 0; v < boost::num_vertices(graph); ++v) {
            graphVertices.push_back(graph[v]);
        }
        std::vector<std::pair<IntPoint, IntPoint>> graphEdges;
        for (auto [it, end] = boost::edges(graph); it != end; ++it) {
            graphEdges.emplace_back(graph[boost::source(*it, graph)], graph[boost::target(*it, graph)]);
        }
        EXPECT_EQ(graphVertices, vertices) << i;
        EXPECT_EQ(graphEdges, expectedEdges) << i;
    }
}

// ---- discretised contours ---------------------------------------------------------------

DiscreteContour discrete(const std::vector<Point2d> &points, EdgeOrigins origins)
{
    return {points, std::move(origins)};
}

std::vector<Point2d> toDouble(const IntegerRing &ring)
{
    std::vector<Point2d> points;
    for (const IntPoint &p : ring) {
        points.emplace_back(p.x, p.y);
    }
    return points;
}

struct DiscreteRepairCase
{
    const char *name;
    std::vector<Point2d> points;
    std::vector<Point2d> expectedPoints;
    EdgeOrigins expectedOrigins;
    bool sameStart = true;
};

void PrintTo(const DiscreteRepairCase &c, std::ostream *os)
{
    *os << c.name;
}

DiscreteContour mapped(DiscreteContour c, const std::function<Point2d(const Point2d &)> &f)
{
    std::transform(c.points.begin(), c.points.end(), c.points.begin(), f);
    return c;
}

// Equal within the point tolerance of the repair, point for point.
bool closeTo(const DiscreteContour &a, const DiscreteContour &b)
{
    if (a.points.size() != b.points.size() || a.origins != b.origins) {
        return false;
    }
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        if (vngeo::squaredNorm(a.points[i] - b.points[i]) > 1e-16) {
            return false;
        }
    }
    return true;
}

bool closeCycle(const DiscreteContour &a, const DiscreteContour &b)
{
    for (std::size_t k = 0; k < a.points.size() || k == 0; ++k) {
        if (closeTo(rotatedStart(a, k), b)) {
            return true;
        }
    }
    return false;
}

class RepairContour : public testing::TestWithParam<DiscreteRepairCase>
{
};

TEST_P(RepairContour, KeepsTheLargestCounterClockwiseCycle)
{
    const DiscreteRepairCase &c = GetParam();
    const DiscreteContour input = discrete(c.points, numbered(c.points.size()));
    const DiscreteContour expected = discrete(c.expectedPoints, c.expectedOrigins);
    const DiscreteContour result = repairContour(input);
    EXPECT_TRUE(c.sameStart ? closeTo(result, expected) : closeCycle(result, expected))
        << testing::PrintToString(result.points) << testing::PrintToString(result.origins);
    if (!(expected == input)) {
        EXPECT_TRUE(result.isSimple());
    }
}

TEST_P(RepairContour, MovesAlongWithTheContour)
{
    const DiscreteRepairCase &c = GetParam();
    const DiscreteContour input = discrete(c.points, numbered(c.points.size()));
    const DiscreteContour expected = discrete(c.expectedPoints, c.expectedOrigins);
    const std::vector<std::pair<const char *, std::function<Point2d(const Point2d &)>>> moves{
        {"turned", [](const Point2d &p) { return Point2d(-p.y(), p.x()); }},
        {"translated", [](const Point2d &p) { return Point2d(p.x() + 1024, p.y() - 512); }}};
    for (const auto &[name, move] : moves) {
        EXPECT_TRUE(closeCycle(repairContour(mapped(input, move)), mapped(expected, move))) << name;
    }
    if (expected.points.empty() || expected == input) {
        return;
    }
    for (std::size_t start = 1; start < input.points.size(); ++start) {
        EXPECT_TRUE(closeCycle(repairContour(rotatedStart(input, start)), expected)) << "start " << start;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairContour,
    testing::Values(
        // The walk starts at (10, 0) and closes the clockwise lobe first.
        DiscreteRepairCase{"bowTie",
                           {{0, 0}, {10, 10}, {10, 0}, {0, 10}},
                           {{0, 0}, {5, 5}, {0, 10}},
                           originsOf({0, 2, 3})},
        DiscreteRepairCase{"spike",
                           {{0, 0}, {10, 0}, {20, 0}, {15, 0}, {15, 10}, {0, 10}},
                           {{0, 0}, {10, 0}, {15, 0}, {15, 10}, {0, 10}},
                           originsOf({0, 1, 3, 4, 5})},
        // Repeated within the point tolerance, not exactly.
        DiscreteRepairCase{"repeatedPoints",
                           {{0, 0}, {10, 0}, {10.00001, 0}, {10, 10}, {0, 10}, {0, 10.00002}},
                           {{0, 0}, {10.00001, 0}, {10, 10}, {0, 10.00002}},
                           originsOf({0, 2, 3, 5})},
        DiscreteRepairCase{"forthAndBack", {{0, 0}, {10, 0}, {5, 0}, {20, 0}}, {}, {}},
        DiscreteRepairCase{"noPositiveCycle", toDouble(clockwiseCurl), toDouble(clockwiseCurl),
                           numbered(clockwiseCurl.size())},
        // Edges along one line have no single crossing: each is cut at the other's ends.
        DiscreteRepairCase{"collinearOverlap", toDouble(collinearOverlap), {{0, 0}, {4, 0}, {4, 5}, {0, 5}},
                           originsOf({0, 5, 6, 7}), false}),
    [](const testing::TestParamInfo<DiscreteRepairCase> &info) { return std::string(info.param.name); });

TEST(RepairContour, NearlyParallelTouchIsCutAtTheTouchingPoint)
{
    // The notch comes down at a slope of 0.03 and ends 5e-5 above the bottom edge; the
    // carrier lines cross 0.0017 beyond the notch's end. The bottom edge is cut at the
    // notch's end, and no point off the contour appears.
    const std::vector<Point2d> points{{0, 0}, {100, 0}, {100, 10}, {70, 0.3}, {60, 5e-5}, {40, 10}, {0, 10}};
    const DiscreteContour input = discrete(points, numbered(points.size()));
    ASSERT_FALSE(input.isSimple());
    const std::vector<DiscreteEdge> pieces = splitAtCrossings(input);
    for (const DiscreteEdge &e : pieces) {
        for (const Point2d &p : {e.start, e.end}) {
            EXPECT_NE(std::find(points.begin(), points.end(), p), points.end()) << testing::PrintToString(p);
        }
    }
    EXPECT_EQ(pieces.size(), points.size() + 1);
    const DiscreteContour result = repairContour(input);
    EXPECT_TRUE(result.isSimple());
    EXPECT_TRUE(closeCycle(result, discrete({{0, 0}, {60, 5e-5}, {40, 10}, {0, 10}}, originsOf({0, 4, 5, 6}))))
        << testing::PrintToString(result.points);
}

TEST(RemoveDegenerateVertices, DropsRepeatsAndSpikeTipsWithTheirOrigins)
{
    // A spike tip turning back within 1e-5 radians goes; one turning back by 1e-3 stays.
    const DiscreteContour sharp = discrete({{0, 0}, {10, 0}, {20, 0}, {15, 1e-4}, {15, 10}, {0, 10}}, numbered(6));
    EXPECT_EQ(removeDegenerateVertices(sharp).points.size(), 5u);
    const DiscreteContour blunt = discrete({{0, 0}, {10, 0}, {20, 0}, {15, 5e-3}, {15, 10}, {0, 10}}, numbered(6));
    EXPECT_EQ(removeDegenerateVertices(blunt).points.size(), 6u);
    // Two points and a single point end empty.
    EXPECT_TRUE(removeDegenerateVertices(discrete({{0, 0}, {1, 0}}, numbered(2))).points.empty());
    EXPECT_TRUE(removeDegenerateVertices(discrete({{0, 0}}, numbered(1))).origins.empty());
}

// ---- seeded random rings against shapely -------------------------------------------------

std::string shapeRequest(const std::string &name, const std::vector<Point2d> &points)
{
    return "shape " + name + vngeotest::oracleContour(vngeotest::polyline(points));
}

double doubledArea(const std::vector<Point2d> &points)
{
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point2d &p = points[i];
        const Point2d &q = points[(i + 1) % points.size()];
        sum += p.x() * q.y() - q.x() * p.y();
    }
    return sum;
}

TEST(ContourRepairOracle, RandomRingsComeBackSimpleInsideTheirFaces)
{
    ZORV_REQUIRE_PYTHON("shapely");
    // Integer rings through toSimpleRing (either orientation), and counter-clockwise
    // contours through repairContour, among them rings with nearly collinear crossings.
    std::mt19937 random(20261219);
    std::uniform_int_distribution<std::int32_t> coordinate(0, 1000);
    std::uniform_real_distribution<double> jitter(-0.01, 0.01);
    struct Entry
    {
        std::string name;
        bool expectCcw;
        bool checkFaces = true;
    };
    std::vector<Entry> entries;
    std::vector<std::string> requests;
    int rings = 0;
    int contours = 0;
    for (int i = 0; i < 240; ++i) {
        const std::size_t n = 5 + static_cast<std::size_t>(i % 10);
        IntegerRing ring;
        if (i % 3 == 2) {
            // Thin zigzags: edges cross at very small angles.
            for (std::size_t k = 0; k < n; ++k) {
                ring.push_back({coordinate(random) * 20, static_cast<std::int32_t>(k % 2 == 0 ? k : n - k)});
            }
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                ring.push_back({coordinate(random), coordinate(random)});
            }
        }
        if (isSimpleRing(ring) || doubledSignedArea(ring) == 0) {
            continue;
        }
        const std::string in = "in" + std::to_string(i);
        const std::string out = "out" + std::to_string(i);
        if (i % 2 == 0) {
            const IntegerRing result = toSimpleRing(ring);
            if (result.size() < 3) {
                continue;
            }
            ++rings;
            requests.push_back(shapeRequest(in, toDouble(ring)));
            requests.push_back(shapeRequest(out, toDouble(result)));
            entries.push_back({in + " ring", doubledSignedArea(ring) > 0});
            EXPECT_TRUE(isSimpleRing(result)) << in;
        } else {
            std::vector<Point2d> points = toDouble(ring);
            for (Point2d &p : points) {
                p = Point2d(p.x() + jitter(random), p.y() + jitter(random));
            }
            if (doubledArea(points) < 0) {
                std::reverse(points.begin(), points.end());
            }
            const DiscreteContour result = repairContour(discrete(points, numbered(points.size())));
            if (result.points.size() < 3) {
                continue;
            }
            ++contours;
            requests.push_back(shapeRequest(in, points));
            requests.push_back(shapeRequest(out, result.points));
            entries.push_back({in + " contour", true});
            EXPECT_TRUE(result.isSimple()) << in;
        }
        // Crossings of integer rings are rounded to the grid, and a piece cut at a rounded
        // point can be cut again: the pieces stray up to about two grid steps. On the thin
        // zigzags that moves pieces across faces thinner than that, so there only
        // simplicity and orientation are compared. The cleaning of contours drops spike
        // tips that turn back within 1e-4 radians, which the zigzags (20000 long) have:
        // the new edge strays up to 1e-4 of the length.
        const bool zigzag = i % 3 == 2;
        const bool contour = i % 2 == 1;
        entries.back().checkFaces = contour || !zigzag;
        requests.push_back("repaired " + in + " " + out + (contour && !zigzag ? " 1e-7" : " 2"));
    }
    EXPECT_GE(rings, 40);
    EXPECT_GE(contours, 40);
    const auto answers = vngeotest::askOracle(requests);
    ASSERT_EQ(answers.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name + ": " + answers[i]);
        const auto v = vngeotest::oracleNumbers(answers[i], 3); // simple ccw outside area
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0], 1) << "simple";
        EXPECT_EQ(v[1] != 0, entries[i].expectCcw) << "orientation";
        if (entries[i].checkFaces) {
            EXPECT_LE(v[2], 1e-9 * std::max(1.0, v[3])) << "inside the faces of the input";
        }
    }
}

} // namespace
