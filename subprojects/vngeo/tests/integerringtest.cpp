// Integer rings: edges, simplicity over the whole 32-bit grid, mirrored position entries
// and the dead-end pruning of point graphs.

#include "vngeo/d2/integerring.hpp"
#include "vngeo/d2/pointgraph.hpp"
#include "integertestsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>

namespace {

using namespace vngeo::d2;
using namespace inttest;

// The products are formed in 32 bits, so coordinate times factor must stay within ±2147483647: 10
// * 100000000 = 10^9 fits, three times that would not.
IntegerRing scaled(IntegerRing ring, std::int32_t factor)
{
    for (IntPoint &p : ring) {
        p.x *= factor;
        p.y *= factor;
    }
    return ring;
}

// The corners are (0, 0), (4, 0), (4, 3), (0, 3). Edge 3 starts at the last one and has to end at
// corner 0, as the ring does not repeat its first point.
TEST(IntegerRing, EdgeWrapsAroundAtTheLastIndex)
{
    const IntegerRing ring = rectangle(0, 0, 4, 3);
    EXPECT_EQ(ringEdge(ring, 0), IntegerSegment({0, 0}, {4, 0}));
    EXPECT_EQ(ringEdge(ring, 3), IntegerSegment({0, 3}, {0, 0}));
}

TEST(IntegerRing, PointOnSegmentIsExactFarBeyondSixteenBits)
{
    // Differences near 2^31 whose cross products overflow 32 bits (and lose the last
    // unit in doubles).
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    // Both coordinate differences are 2^32 - 1, too large for a 32-bit integer, and the product of
    // two of them is near 2^64, too large for a signed 64-bit one.
    const IntPoint s{lowest, lowest};
    const IntPoint e{highest, highest};
    EXPECT_TRUE(isPointOnSegment({0, 0}, s, e));
    EXPECT_TRUE(isPointOnSegment({-1, -1}, s, e));
    EXPECT_FALSE(isPointOnSegment({0, 1}, s, e));
    // One unit below the end point: the cross product is (2^32 - 1)(2^32 - 2) - (2^32 - 1)^2 =
    // -(2^32 - 1), a small remainder of two terms near 2^64.
    EXPECT_FALSE(isPointOnSegment({highest, highest - 1}, s, e));
    // A corner of the segment's box: the cross product is (2^32 - 1)^2, near 2^64.
    EXPECT_FALSE(isPointOnSegment({highest, lowest}, s, e));
    EXPECT_FALSE(isPointOnSegment({lowest, highest}, e, s));
    // With both ends equal the cross product is 0 for any point, so it cannot tell (1, 0) from s;
    // the point must also be compared with the segment's extent.
    EXPECT_TRUE(isPointOnSegment(s, s, s));
    EXPECT_FALSE(isPointOnSegment({1, 0}, s, s));
}

struct SimpleCase
{
    const char *name;
    IntegerRing ring;
    bool simple;
};

class SimpleRing : public testing::TestWithParam<SimpleCase>
{
};

// Simplicity belongs to the closed loop, so each start point is tried in both directions. This
// brings the offending pair of edges to different indices, including the closing edge. The upper
// limit of at least 1 lets the empty ring be tested once as well.
TEST_P(SimpleRing, DoesNotDependOnStartOrDirection)
{
    const SimpleCase &c = GetParam();
    for (std::size_t start = 0; start < std::max<std::size_t>(1, c.ring.size()); ++start) {
        EXPECT_EQ(isSimpleRing(rotatedStart(c.ring, start)), c.simple) << "start " << start;
        EXPECT_EQ(isSimpleRing(reversedRing(rotatedStart(c.ring, start))), c.simple) << "reversed, start " << start;
    }
}

// The rings of up to three points count as simple, even the spike that returns to its start, while
// a repeated neighbour among five points does not. In "vertexTouchesEdge" (5, 0) lies on the edge
// from (0, 0) to (10, 0); in "nearMiss" the vertex is one unit above it. In "xRangesOnlyTouch" the
// edges at y = 0 and y = 1 share x = 5 without meeting, so touching ranges alone must not count as
// contact.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleRing,
    testing::Values(SimpleCase{"empty", {}, true}, SimpleCase{"onePoint", {{1, 1}}, true},
                    SimpleCase{"twoPoints", {{0, 0}, {3, 3}}, true},
                    SimpleCase{"spikeOfThree", {{0, 0}, {5, 0}, {0, 0}}, true},
                    SimpleCase{"square", rectangle(0, 0, 10, 10), true},
                    SimpleCase{"zeroLengthEdge", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
                    SimpleCase{"figureEight", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, false},
                    SimpleCase{"vertexTouchesEdge", {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}, false},
                    SimpleCase{"twiceThroughAPoint", {{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}}, false},
                    SimpleCase{"overlappingEdges", {{0, 0}, {10, 0}, {10, 5}, {4, 5}, {4, 0}, {2, 0}, {2, -5}, {0, -5}},
                               false},
                    SimpleCase{"nearMiss", {{0, 0}, {10, 0}, {10, 10}, {5, 1}, {0, 10}}, true},
                    SimpleCase{"xRangesOnlyTouch", {{0, 0}, {5, 0}, {5, 1}, {10, 1}, {10, 3}, {0, 3}}, true},
                    // The touching vertex and the near miss at 10^8 times the size.
                    SimpleCase{"vertexTouchesEdgeLarge",
                               scaled({{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}, 100'000'000), false},
                    SimpleCase{"nearMissLarge", {{0, 0}, {2'000'000'000, 0}, {2'000'000'000, 2'000'000'000},
                                                 {1'000'000'000, 1}, {0, 2'000'000'000}},
                               true}),
    [](const testing::TestParamInfo<SimpleCase> &info) { return std::string(info.param.name); });

TEST(PositionEntries, MirroredSequence)
{
    // The last position, 5, is the length to mirror in: p becomes 5 - p, so 2, 1, 0 turn into 3,
    // 4, 5. The last entry itself becomes 0 but stays at the end, and the second members travel
    // with their entries.
    PositionEntries entries{{0, 0}, {1, 1}, {2, 0}, {5, 1}};
    mirrorPositionSequence(entries);
    EXPECT_EQ(entries, (PositionEntries{{3, 0}, {4, 1}, {5, 0}, {0, 1}}));
    PositionEntries one{{5, 1}};
    mirrorPositionSequence(one);
    EXPECT_EQ(one, (PositionEntries{{0, 1}}));
    PositionEntries none;
    mirrorPositionSequence(none);
    EXPECT_TRUE(none.empty());
}

// A graph with the given points as vertices 0, 1, ... and edges between them.
template <typename Graph, typename Point>
Graph graphOf(const std::vector<Point> &points, const std::vector<std::pair<int, int>> &edges)
{
    Graph graph;
    // The vertices go in before the edges, so that the index pairs refer to points in list order.
    for (const Point &p : points) {
        boost::add_vertex(p, graph);
    }
    for (const auto &[from, to] : edges) {
        boost::add_edge(from, to, typename Graph::edge_property_type{}, graph);
    }
    return graph;
}

template <typename Graph>
std::vector<std::pair<std::size_t, std::size_t>> edgeList(const Graph &graph)
{
    std::vector<std::pair<std::size_t, std::size_t>> result;
    for (auto [it, end] = boost::edges(graph); it != end; ++it) {
        result.emplace_back(boost::source(*it, graph), boost::target(*it, graph));
    }
    // Sorting makes the comparison independent of the order in which the graph stores its edges;
    // parallel edges remain as repeated pairs.
    std::sort(result.begin(), result.end());
    return result;
}

TEST(PointGraph, PruningRemovesChainsIntoDeadEndsAndKeepsCycles)
{
    // Cycle 0 -> 1 -> 2 -> 0; chain 1 -> 3 -> 4 -> 5 ends nowhere; 6 -> 0 leads into the
    // cycle and stays; an isolated vertex 7 and the parallel edges 2 -> 0 stay too.
    const std::vector<IntPoint> points{{0, 0}, {10, 0}, {0, 10}, {20, 0}, {30, 0}, {40, 0}, {-10, 0}, {5, 5}};
    auto graph = graphOf<RingGraph>(points, {{0, 1}, {1, 2}, {2, 0}, {2, 0}, {1, 3}, {3, 4}, {4, 5}, {6, 0}});
    // Removal has to cascade: 4 -> 5 goes because 5 has no way out, which leaves 4 and then 3
    // without one, so 3 -> 4 and 1 -> 3 follow. Vertex 1 still has 1 -> 2.
    pruneDeadEnds(graph);
    using Edges = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(edgeList(graph), (Edges{{0, 1}, {1, 2}, {2, 0}, {2, 0}, {6, 0}}));
    // Pruning takes away edges and leaves the vertices, so the indices used above still name the
    // same points.
    EXPECT_EQ(boost::num_vertices(graph), points.size());

    // A chain that is nothing but dead ends disappears whole, whatever the point type
    // and edge property.
    using OriginGraph = PointGraph<std::pair<double, double>, std::size_t>;
    auto chain = graphOf<OriginGraph>(std::vector<std::pair<double, double>>{{0, 0}, {0.5, 0}, {1, 0}, {1.5, 0}},
                                      {{0, 1}, {1, 2}, {2, 3}});
    pruneDeadEnds(chain);
    EXPECT_EQ(boost::num_edges(chain), 0u);
    EXPECT_TRUE(edgeList(chain).empty());
}

} // namespace
