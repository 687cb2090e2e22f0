// GCC 12 warns of an uninitialised pointer inside Boost's copy of a graph with int arc
// properties (a false positive of its inliner).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <vndigraph.hpp>

#include <gtest/gtest.h>

namespace {

using Graph = vngraph::DiGraph<int, int>;
using vngraph::Vertex;

Graph graphOf(std::size_t n, std::initializer_list<std::pair<Vertex, Vertex>> arcs)
{
    Graph g;
    for (std::size_t i = 0; i < n; ++i) {
        g.addVertex(static_cast<int>(i));
    }
    int label = 0;
    for (const auto &[u, v] : arcs) {
        g.addArc(u, v, label++);
    }
    return g;
}

TEST(DiGraph, OrdersOfSourcesTargetsAndArcs)
{
    Graph g = graphOf(4, {{0, 2}, {1, 2}, {0, 1}, {0, 3}});
    EXPECT_EQ(g.targets(0), (std::vector<Vertex>{2, 1, 3}));
    EXPECT_EQ(g.sources(2), (std::vector<Vertex>{0, 1}));
    const auto in = g.inArcList(2);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(g[in[1].second], 1);

    // One arc per ordered pair; the existing arc keeps its data.
    const auto [arc, added] = g.addArc(0, 2, 99);
    EXPECT_FALSE(added);
    EXPECT_EQ(g[arc], 0);
    EXPECT_THROW(g.addArc(0, 4), std::out_of_range);
    EXPECT_EQ(g.vertexCount(), 4u);
    EXPECT_EQ(g.arcCount(), 4u);

    // Removing vertex 1 moves 2 and 3 down; the arcs follow.
    g.clearVertex(1);
    g.removeVertex(1);
    EXPECT_EQ(g.targets(0), (std::vector<Vertex>{1, 2}));
    EXPECT_EQ(g[1], 2);
    ASSERT_NE(g.arcData(0, 2), nullptr);
    EXPECT_EQ(*g.arcData(0, 2), 3);
    g.removeArc(0, 2);
    EXPECT_EQ(g.arcData(0, 2), nullptr);
    EXPECT_EQ(g.arcCount(), 1u);
}

TEST(DiGraph, RemovingVerticesKeepsEveryOrder)
{
    // Arcs added out of vertex order: 4>1, 0>3, 4>3, 0>1, 2>1, 4>0.
    Graph g = graphOf(5, {{4, 1}, {0, 3}, {4, 3}, {0, 1}, {2, 1}, {4, 0}});
    g.removeVertices({2});
    EXPECT_EQ(g.targets(3), (std::vector<Vertex>{1, 2, 0}));
    EXPECT_EQ(g.sources(1), (std::vector<Vertex>{3, 0}));
    EXPECT_EQ(g.sources(2), (std::vector<Vertex>{0, 3}));
    std::vector<int> labels;
    for (const auto &a : g.arcs()) {
        labels.push_back(g[a]);
    }
    EXPECT_EQ(labels, (std::vector<int>{0, 1, 2, 3, 5}));
    EXPECT_EQ(g[2], 3);
    g.removeVertices({0, 3});
    EXPECT_EQ(g.vertexCount(), 2u);
    EXPECT_EQ(g.arcCount(), 0u);
    EXPECT_EQ(g[0], 1);
    EXPECT_EQ(g[1], 3);
}

TEST(DiGraph, ReachingAndReachable)
{
    struct Case
    {
        const char *name;
        Graph g;
        Vertex v;
        std::vector<Vertex> reaching;
        std::vector<Vertex> reachable;
    };
    const Case cases[] = {
        {"chain", graphOf(3, {{0, 1}, {1, 2}}), 1, {0}, {2}},
        {"breadth first", graphOf(5, {{3, 4}, {1, 3}, {0, 4}, {2, 1}}), 4, {3, 0, 1, 2}, {}},
        {"diamond without repetition", graphOf(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}), 0, {}, {1, 2, 3}},
        // On a cycle the vertex comes first; the others keep their breadth-first order.
        {"cycle includes the vertex", graphOf(3, {{0, 1}, {1, 2}, {2, 0}}), 0, {0, 2, 1}, {0, 1, 2}},
        {"two-cycle", graphOf(2, {{0, 1}, {1, 0}}), 0, {0, 1}, {0, 1}},
        {"self loop", graphOf(1, {{0, 0}}), 0, {0}, {0}},
        {"isolated", graphOf(2, {}), 1, {}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(vngraph::reaching(c.g, c.v), c.reaching) << c.name;
        EXPECT_EQ(vngraph::reachable(c.g, c.v), c.reachable) << c.name;
    }
}

TEST(DiGraph, NotAcyclicIsAVNexceptionWithoutMessage)
{
    try {
        throw vngraph::NotAcyclic();
    } catch (const VNexception &e) {
        EXPECT_EQ(e.what(), "");
    }
}

} // namespace
