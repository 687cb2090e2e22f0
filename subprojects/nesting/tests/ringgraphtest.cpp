// Rings from a directed graph of integer points: the turn rule, cycle cutting and the
// pruning of dead ends.

#include "inttestsupport.hpp"

#include "intpolygon/ringgraph.hpp"

#include <map>

namespace {

using namespace vngeo::d2;
using namespace inttest;

// A graph with the given points as vertices 0, 1, ... and edges between them.
RingGraph graphOf(const std::vector<IntPoint> &points, const std::vector<std::pair<int, int>> &edges)
{
    RingGraph graph;
    for (const IntPoint &p : points) {
        boost::add_vertex(p, graph);
    }
    for (const auto &[from, to] : edges) {
        boost::add_edge(from, to, graph);
    }
    return graph;
}

std::vector<IntegerRing> extracted(RingGraph &graph)
{
    std::vector<IntegerRing> rings;
    ringsFromEdgeGraph(graph, rings);
    return rings;
}

const IntPoint a{0, 0};
const IntPoint b{10, 0};
const IntPoint c{0, 10};

TEST(RingGraph, NoEdgesNoRings)
{
    RingGraph graph = graphOf({a, b, c}, {});
    EXPECT_TRUE(extracted(graph).empty());
    EXPECT_EQ(boost::num_vertices(graph), 3u);
    RingGraph empty;
    EXPECT_TRUE(extracted(empty).empty());
}

TEST(RingGraph, TriangleIsOneRing)
{
    RingGraph graph = graphOf({a, b, c}, {{0, 1}, {1, 2}, {2, 0}});
    const auto rings = extracted(graph);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_TRUE(sameCycle(rings[0], {a, b, c})) << text(rings[0]);
    EXPECT_EQ(boost::num_edges(graph), 0u);
}

TEST(RingGraph, TwoEdgeCycleIsKept)
{
    RingGraph graph = graphOf({a, b}, {{0, 1}, {1, 0}});
    const auto rings = extracted(graph);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].size(), 2u);
}

TEST(RingGraph, PointOnAStraightLineIsDropped)
{
    RingGraph graph = graphOf({a, {5, 0}, b, c}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    const auto rings = extracted(graph);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_TRUE(sameCycle(rings[0], {a, b, c})) << text(rings[0]);
}

TEST(RingGraph, TrianglesSharingAVertex)
{
    // a -> b -> c -> a and a -> d -> e -> a.
    RingGraph graph = graphOf({a, b, c, {-10, 0}, {0, -10}}, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}});
    const auto rings = extracted(graph);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(boost::num_edges(graph), 0u);
    for (const IntegerRing &ring : rings) {
        EXPECT_EQ(ring.size(), 3u) << text(ring);
        EXPECT_EQ(ringOrientation(ring), 1) << text(ring);
    }
}

TEST(RingGraph, DeadEndIsPruned)
{
    // The triangle with an edge b -> x into a vertex without out-edges.
    RingGraph graph = graphOf({a, b, c, {20, -5}}, {{0, 1}, {1, 3}, {1, 2}, {2, 0}});
    const auto rings = extracted(graph);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_TRUE(sameCycle(rings[0], {a, b, c})) << text(rings[0]);
    EXPECT_EQ(boost::num_edges(graph), 0u);
}

TEST(RingGraph, ChainYieldsNothing)
{
    RingGraph graph = graphOf({a, b, c}, {{0, 1}, {1, 2}});
    std::vector<IntegerRing> rings;
    EXPECT_TRUE(extractCycles(graph, rings));
    EXPECT_TRUE(rings.empty());
    ringsFromEdgeGraph(graph, rings);
    EXPECT_TRUE(rings.empty());
    EXPECT_EQ(boost::num_edges(graph), 0u);
}

TEST(RingGraph, SourceOnlyVertexIsNeverAStart)
{
    // s has only out-edges, into the triangle. Once the triangle is cut off no vertex has
    // both kinds of edges, so the walk ends and the edges of s stay.
    RingGraph graph = graphOf({a, b, c, {-5, -5}}, {{3, 0}, {3, 1}, {0, 1}, {1, 2}, {2, 0}});
    const auto rings = extracted(graph);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_TRUE(sameCycle(rings[0], {a, b, c})) << text(rings[0]);
    EXPECT_EQ(boost::num_edges(graph), 2u);
    // No vertex keeps both kinds of edges.
    for (RingGraphVertex v = 0; v < boost::num_vertices(graph); ++v) {
        EXPECT_FALSE(boost::in_degree(v, graph) > 0 && boost::out_degree(v, graph) > 0);
    }
}

TEST(RingGraph, TurnPreferenceGoingEast)
{
    // Arriving at the centre from the west; out-edges in every direction, in a scrambled
    // list order. The expected order of choice, as the best one is removed each time.
    const IntPoint centre{0, 0};
    const std::map<std::string, IntPoint> directions{{"west", {-1, 0}},     {"northWest", {-1, 1}}, {"east", {1, 0}},
                                                     {"southEast", {1, -1}}, {"northEast", {1, 1}}, {"southWest", {-1, -1}}};
    const std::vector<std::string> listOrder{"west", "northWest", "east", "southEast", "northEast", "southWest"};
    const std::vector<std::string> expected{"southWest", "southEast", "east", "northEast", "northWest", "west"};

    RingGraph graph;
    const auto from = boost::add_vertex(IntPoint{-5, 0}, graph);
    const auto middle = boost::add_vertex(centre, graph);
    boost::add_edge(from, middle, graph);
    std::map<RingGraphVertex, std::string> names;
    for (const std::string &name : listOrder) {
        names[boost::add_vertex(directions.at(name), graph)] = name;
    }
    for (const auto &[vertex, name] : names) {
        boost::add_edge(middle, vertex, graph);
    }
    const std::vector<RingGraphEdge> walk{boost::edge(from, middle, graph).first};
    for (const std::string &name : expected) {
        const RingGraphEdge chosen = nextRingEdge(graph, walk, middle);
        EXPECT_EQ(names.at(boost::target(chosen, graph)), name);
        boost::remove_edge(chosen, graph);
    }
}

TEST(RingGraph, EqualDirectionsKeepTheEarlierEdge)
{
    RingGraph graph = graphOf({{-5, 0}, {0, 0}, {0, -3}, {0, -7}}, {{0, 1}, {1, 2}, {1, 3}});
    const std::vector<RingGraphEdge> walk{boost::edge(0, 1, graph).first};
    EXPECT_EQ(boost::target(nextRingEdge(graph, walk, 1), graph), 2u);
    // With an empty walk the first in-edge gives the incoming direction.
    EXPECT_EQ(boost::target(nextRingEdge(graph, {}, 1), graph), 2u);
}

} // namespace
