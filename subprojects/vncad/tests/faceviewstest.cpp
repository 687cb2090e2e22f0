// Views of graphs, the graph tests and the cyclic core, partly against networkx.

#include "faceviews.hpp"

#include "testsupport.hpp"

#include <boost/graph/adjacency_list.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vngeo::d3::graph::FaceGraph;
using vngraph::Edge;
using vngraph::IncludeOrExcludeFilter;
using vngraph::Vertex;
using Digraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::bidirectionalS>;
using Ends = std::vector<std::pair<Vertex, Vertex>>;

// A face graph with n plain vertices (vertex i holds face use i) and the edges.
FaceGraph faceGraph(std::size_t n, const Ends &edges)
{
    FaceGraph g;
    // Vertices are numbered from 0 in the order they are added, which is what lets the edge lists
    // refer to them by number.
    for (std::size_t i = 0; i < n; ++i) {
        g.addVertex({{vngeo::d3::FaceUseDescriptor(static_cast<unsigned>(i))}});
    }
    for (const auto &[a, b] : edges) {
        // The qualified name calls the base class version with an empty property block. A repeated
        // pair adds a second, parallel edge, which several rows below depend on.
        g.vngeo::d3::graph::BaseGraph::addEdge(a, b, {});
    }
    return g;
}

template <typename View>
std::vector<Vertex> shown(const View &view)
{
    return view.vertexList();
}

template <typename View>
Ends shownEdges(const View &view)
{
    // The graph is undirected and an edge may be reported from either end. Putting the smaller
    // vertex first and sorting makes the comparison independent of that and of the storage order,
    // while parallel edges remain as repeated pairs.
    Ends ends;
    for (const Edge &e : view.edges()) {
        ends.emplace_back(std::min(e.m_source, e.m_target), std::max(e.m_source, e.m_target));
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

// Gives a braced list a type, because a macro such as EXPECT_EQ cannot take a bare braced list as
// an argument.
std::vector<Vertex> list(std::initializer_list<Vertex> v)
{
    return v;
}

TEST(IncludeOrExcludeFilter, CombinationsAndEdgeIdentity)
{
    struct Row
    {
        const char *name;
        // True means that the list names what passes, false that it names what is hidden.
        bool includeA;
        std::vector<Vertex> a;
        bool includeB;
        std::vector<Vertex> b;
        bool include;
        std::vector<Vertex> result;
    };
    // Two exclusions unite their lists, two inclusions keep what they share, and a mixed pair
    // becomes an inclusion without the excluded items. The first row hides 3, 1 and 2, 3, so the
    // result is 1, 2, 3: sorted, with 3 listed once.
    const std::vector<Row> rows{
        {"exclude with exclude", false, {3, 1}, false, {2, 3}, false, {1, 2, 3}},
        {"include with exclude", true, {1, 2, 3}, false, {2}, true, {1, 3}},
        {"exclude with include", false, {1}, true, {1, 2}, true, {2}},
        {"include with include", true, {1, 2}, true, {2, 3}, true, {2}},
    };
    for (const Row &row : rows) {
        IncludeOrExcludeFilter<Vertex> f(row.includeA, row.a);
        // Narrows f in place, so its mode and its list are both read afterwards.
        f.intersectWith({row.includeB, row.b});
        EXPECT_EQ(f.include(), row.include) << row.name;
        EXPECT_EQ(f.list(), row.result) << row.name;
    }
    // Empty lists: include hides everything, exclude hides nothing; unsorted lists answer
    // like sorted ones.
    EXPECT_FALSE(IncludeOrExcludeFilter<Vertex>(true, {})(0));
    EXPECT_TRUE(IncludeOrExcludeFilter<Vertex>(false, {})(0));
    // The smallest item stands in the middle of the list; a binary search over the unsorted list
    // could miss it.
    EXPECT_TRUE(IncludeOrExcludeFilter<Vertex>(true, {5, 2, 9})(2));
    EXPECT_FALSE(IncludeOrExcludeFilter<Vertex>(true, {5, 2, 9})(3));

    // An edge {a, b} matches the edge stored as {b, a}, whatever its property reference.
    int property = 0;
    const IncludeOrExcludeFilter<Edge> edges(true, {Edge(1, 4, nullptr)});
    EXPECT_TRUE(edges(Edge(4, 1, &property)));
    // Sharing one end is not enough: both ends have to match.
    EXPECT_FALSE(edges(Edge(4, 2, &property)));
}

TEST(GraphViews, ShowNestAndRestrictToComponents)
{
    // Two triangles {0, 1, 2} and {3, 4, 5}.
    const FaceGraph g = faceGraph(6, {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}});
    using vncad::detail::FaceGraphView;

    FaceGraphView all(g.adjacencyList());
    EXPECT_EQ(all.vertexCount(), 6U);
    EXPECT_EQ(all.edgeCount(), 6U);

    // Including an empty list hides all vertices (and so every edge).
    FaceGraphView none(g.adjacencyList(), {}, vngraph::detail::CastWrapper<Vertex>({true, {}}));
    // No edge filter is given here. The edges vanish because an edge is shown only while both of
    // its ends are.
    EXPECT_EQ(none.vertexCount(), 0U);
    EXPECT_EQ(none.edgeCount(), 0U);
    EXPECT_TRUE(vngraph::connectedComponentViews(none).empty());

    // A vertex whose neighbours are hidden has degree 0.
    FaceGraphView lonely(g.adjacencyList(), {}, vngraph::detail::CastWrapper<Vertex>({false, {1, 2}}));
    EXPECT_EQ(lonely.degree(0), 0U);

    FaceGraphView first(g.adjacencyList());
    // The argument is a vertex, not the number of a component: vertex 1 selects {0, 1, 2}, whereas
    // component number 1 would be {3, 4, 5}.
    first.applyConnectedComponentFilter(1);
    EXPECT_EQ(shown(first), list({0, 1, 2}));
    EXPECT_EQ(shownEdges(first), (Ends{{0, 1}, {0, 2}, {1, 2}}));

    // Second level hiding the edge 0-1: the component of 0 still reaches 1 through 2.
    using Second = vngraph::detail::GraphWrapper<FaceGraphView::View>;
    // The edge is named as 1-0 although it was added as 0-1, and it is still found: one of six
    // edges disappears.
    Second second(all.graph(), vngraph::detail::CastWrapper<Edge>({false, {Edge(1, 0, nullptr)}}));
    EXPECT_EQ(second.edgeCount(), 5U);
    vngraph::detail::GraphWrapper<Second::View> third(second.graph());
    // The component is searched through the edges that are visible at this level, here along
    // 0-2-1.
    third.applyConnectedComponentFilter(0);
    EXPECT_EQ(shown(third), list({0, 1, 2}));
    // The edge 0-1 stays hidden although both of its ends are shown: a nested view adds to the
    // filters beneath it and does not replace them.
    EXPECT_EQ(shownEdges(third), (Ends{{0, 2}, {1, 2}}));

    const auto components = vngraph::connectedComponentViews(g);
    // Fatal on a mismatch, because the views are indexed next. They are expected in the order of
    // their lowest vertex.
    ASSERT_EQ(components.size(), 2U);
    EXPECT_EQ(shown(*components[0]), list({0, 1, 2}));
    EXPECT_EQ(shown(*components[1]), list({3, 4, 5}));

    // Hiding every edge of a view: one view per shown vertex, ascending.
    FaceGraphView noEdges(g.adjacencyList(), vngraph::detail::CastWrapper<Edge>({true, {}}),
                          vngraph::detail::CastWrapper<Vertex>({false, {4}}));
    const auto singles = vngraph::connectedComponentViews(noEdges);
    // Vertex 4 is hidden, so 0, 1, 2, 3 and 5 remain, and the view at index 4 holds vertex 5.
    ASSERT_EQ(singles.size(), 5U);
    EXPECT_EQ(shown(*singles[4]), list({5}));
    EXPECT_FALSE(vngraph::isConnected(noEdges));
    // The same underlying graph has two components; connectedness is judged by what the view
    // shows.
    EXPECT_TRUE(vngraph::isConnected(first));
}

TEST(GraphTests, IsTreeTable)
{
    struct Row
    {
        const char *name;
        std::size_t n;
        Ends edges;
        // With a start only the part reachable from it is judged, so the graph made of a path and
        // a triangle is a tree from 0 but not from 2. Without a start there is no such
        // restriction.
        std::optional<Vertex> start;
        bool tree;
    };
    // Two parallel edges already form a cycle. A search that skips every edge back to the parent
    // vertex, instead of just the one it arrived by, would miss it; the rows try this from both
    // ends and one level deeper.
    const std::vector<Row> rows{
        {"empty", 0, {}, std::nullopt, true},
        {"one vertex", 1, {}, std::nullopt, true},
        {"one vertex from 0", 1, {}, 0, true},
        {"path", 3, {{0, 1}, {1, 2}}, std::nullopt, true},
        {"path from the middle", 3, {{0, 1}, {1, 2}}, 1, true},
        {"triangle", 3, {{0, 1}, {1, 2}, {2, 0}}, std::nullopt, false},
        {"parallel edges from 0", 2, {{0, 1}, {0, 1}}, 0, false},
        {"parallel edges from 1", 2, {{0, 1}, {0, 1}}, 1, false},
        {"path and triangle from the path", 5, {{0, 1}, {2, 3}, {3, 4}, {4, 2}}, 0, true},
        {"path and triangle from the triangle", 5, {{0, 1}, {2, 3}, {3, 4}, {4, 2}}, 2, false},
        {"parallel edges to a child", 3, {{0, 1}, {1, 2}, {1, 2}}, 0, false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(vngraph::isTree(faceGraph(row.n, row.edges), row.start), row.tree) << row.name;
    }
}

TEST(GraphTests, StrongComponentsAcyclicityAndUniqueArcs)
{
    // Keeps the order in which the views are delivered, since that order is part of what is
    // checked below.
    const auto components = [](const Digraph &g) {
        std::vector<std::vector<Vertex>> lists;
        for (const auto &view : vngraph::strongComponentViews(g)) {
            lists.push_back(view->vertexList());
        }
        return lists;
    };
    Digraph path(3);
    boost::add_edge(0, 1, path);
    boost::add_edge(1, 2, path);
    // Components come with the sinks first: 2 has no outgoing arc, then 1, then 0.
    EXPECT_EQ(components(path), (std::vector<std::vector<Vertex>>{{2}, {1}, {0}}));
    EXPECT_TRUE(vngraph::isAcyclic(path));

    Digraph loop(3);
    boost::add_edge(0, 1, loop);
    boost::add_edge(1, 0, loop);
    boost::add_edge(1, 2, loop);
    // The arcs 0-1 and 1-0 join both vertices into one component, and 2, which they lead to, still
    // comes before it.
    EXPECT_EQ(components(loop), (std::vector<std::vector<Vertex>>{{2}, {0, 1}}));
    EXPECT_FALSE(vngraph::isAcyclic(loop));

    Digraph self(1);
    EXPECT_TRUE(vngraph::isAcyclic(self));
    EXPECT_TRUE(vngraph::isAcyclic(Digraph{}));
    boost::add_edge(0, 0, self);
    // A self-loop leaves the component at a single vertex, so component sizes alone cannot reveal
    // this cycle.
    EXPECT_FALSE(vngraph::isAcyclic(self));

    Digraph unique(2);
    vngraph::addUniqueEdge(unique, 0, 1);
    // The vector-based edge storage accepts parallel arcs, so the helper itself has to refuse the
    // repetition.
    vngraph::addUniqueEdge(unique, 0, 1);
    EXPECT_EQ(boost::num_edges(unique), 1U);
    // The opposite direction is a different arc and is added.
    vngraph::addUniqueEdge(unique, 1, 0);
    EXPECT_EQ(boost::num_edges(unique), 2U);
}

TEST(CyclicCore, Cases)
{
    struct Row
    {
        const char *name;
        std::size_t n;
        Ends edges;
        std::vector<Vertex> core;
    };
    // Being in the core takes more than having two neighbours: in the row with two rings and a
    // path, 3 and 4 both have two, yet they drop out because their edges lie on no ring. Rings
    // that share a vertex have no such connecting edge and stay whole. Two parallel edges give an
    // empty core, although isTree counts them as a cycle.
    const std::vector<Row> rows{
        {"empty", 0, {}, {}},
        {"single vertex", 1, {}, {}},
        {"tree", 4, {{0, 1}, {1, 2}, {1, 3}}, {}},
        {"ring", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {0, 1, 2, 3}},
        {"ring with trees", 6, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {0, 5}}, {0, 1, 2}},
        {"two rings and a path", 8, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 5}},
         {0, 1, 2, 5, 6, 7}},
        {"two rings sharing a vertex", 5, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 2}}, {0, 1, 2, 3, 4}},
        {"two parallel edges", 2, {{0, 1}, {0, 1}}, {}},
    };
    for (const Row &row : rows) {
        const FaceGraph g = faceGraph(row.n, row.edges);
        const auto core = vncad::detail::cyclicCore(g);
        EXPECT_EQ(shown(core), row.core) << row.name;
        // The core is a view, and computing it must leave the graph itself unchanged.
        EXPECT_EQ(g.vertexCount(), row.n) << row.name;
    }
}

// ---- against networkx on seeded random graphs

struct RandomGraph
{
    std::size_t n;
    Ends edges;
};

// The generator is passed by reference, so each call continues the same number sequence. Every
// draw stands in its own statement, which fixes their order and makes the graphs depend on the
// seed alone.
RandomGraph randomGraph(std::mt19937 &random, bool directed)
{
    // Gives 2 to 41 vertices, so the modulo below never divides by zero.
    const std::size_t n = 2 + random() % 40;
    // The number of attempts, from 0 to 2n - 1. Self-loops and repeated pairs are dropped, so a
    // graph may end up with fewer edges.
    const std::size_t m = random() % (2 * n);
    RandomGraph g{n, {}};
    std::set<std::pair<Vertex, Vertex>> seen;
    for (std::size_t i = 0; i < m; ++i) {
        Vertex a = random() % n;
        Vertex b = random() % n;
        if (a == b) {
            continue;
        }
        // For an undirected graph 3-1 and 1-3 are the same edge; ordering the ends lets the set
        // recognise that. A directed graph keeps both.
        if (!directed && a > b) {
            std::swap(a, b);
        }
        if (seen.insert({a, b}).second) {
            g.edges.emplace_back(a, b);
        }
    }
    return g;
}

std::vector<std::string> networkxAnswers(const std::vector<std::pair<RandomGraph, bool>> &graphs)
{
    const std::string input = zorvtest::makeTempDir("networkx") + "/graphs.txt";
    {
        // The stream lives in its own block so that the file is flushed and closed before the
        // command reads it.
        std::ofstream out(input);
        for (const auto &[g, directed] : graphs) {
            // One line per graph: the vertex count, 1 for directed or 0 for undirected, then the
            // ends of each edge in turn. Three vertices with the edges 0-1 and 1-2 give "3 0 0 1 1
            // 2".
            out << g.n << ' ' << (directed ? 1 : 0);
            for (const auto &[a, b] : g.edges) {
                out << ' ' << a << ' ' << b;
            }
            out << '\n';
        }
    }
    const std::string output = input + ".answer";
    // VNCAD_GRAPH_ORACLE has to expand to a string literal, as it is joined with the literals on
    // either side of it.
    const std::string command = zorvtest::python() + " " VNCAD_GRAPH_ORACLE " " + input + " " + output;
    // An ASSERT would not compile in a function that returns a value. After a failure the lines
    // read so far are still returned, and the caller's check of their number catches a shortfall.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Produces the text form of the answers: {{0, 1}, {2}} becomes "0 1|2", and no lists become an
// empty string. The comparison is by text, so separators and order must agree exactly.
std::string joined(const std::vector<std::vector<Vertex>> &lists)
{
    std::ostringstream text;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        text << (i ? "|" : "");
        for (std::size_t j = 0; j < lists[i].size(); ++j) {
            text << (j ? " " : "") << lists[i][j];
        }
    }
    return text.str();
}

TEST(GraphOracle, ComponentsStrongComponentsAcyclicityTwoCoreAndBridgesMatchNetworkx)
{
    ZORV_REQUIRE_PYTHON("networkx");
    // A fixed seed gives the same graphs on every run.
    std::mt19937 random(29);
    std::vector<std::pair<RandomGraph, bool>> graphs;
    for (int i = 0; i < 60; ++i) {
        // Even numbers are undirected and odd ones directed, 30 of each. Both arguments use the
        // same condition, so the flag always matches the way the graph was made.
        graphs.emplace_back(randomGraph(random, i % 2 == 1), i % 2 == 1);
    }
    const auto answers = networkxAnswers(graphs);
    // A directed graph has two answer lines and an undirected one four: 30 * 2 + 30 * 4 = 180. The
    // assertion is fatal because the loop below indexes without further checks.
    ASSERT_EQ(answers.size(), 2 * (graphs.size() / 2) + 4 * (graphs.size() / 2));
    // Runs on across all graphs. The order of the comparisons must therefore follow the order of
    // the answer lines, and a skipped one would shift everything after it.
    std::size_t line = 0;
    for (const auto &[g, directed] : graphs) {
        if (directed) {
            Digraph d(g.n);
            for (const auto &[a, b] : g.edges) {
                boost::add_edge(a, b, d);
            }
            std::vector<std::vector<Vertex>> lists;
            for (const auto &view : vngraph::strongComponentViews(d)) {
                lists.push_back(view->vertexList());
            }
            // The views arrive with the sinks first, so they are sorted to compare independently
            // of that order.
            std::sort(lists.begin(), lists.end());
            EXPECT_EQ(joined(lists), answers[line++]);
            EXPECT_EQ(std::string("dag ") + (vngraph::isAcyclic(d) ? "1" : "0"), answers[line++]);
            continue;
        }
        const FaceGraph f = faceGraph(g.n, g.edges);
        std::vector<std::vector<Vertex>> lists;
        for (const auto &view : vngraph::connectedComponentViews(f)) {
            lists.push_back(view->vertexList());
        }
        // Not sorted here: the order in which the components are delivered is compared as well.
        EXPECT_EQ(joined(lists), answers[line++]);
        // The two-core and the cyclic core are compared separately because they differ: a path
        // joining two rings survives in the first, where each of its vertices has two neighbours,
        // but not in the second.
        const auto twoCore = vncad::detail::pruneToTwoCore(vncad::detail::FaceGraphView(f.adjacencyList()));
        EXPECT_EQ(joined({twoCore.vertexList()}), answers[line++]);
        const auto core = vncad::detail::cyclicCore(f);
        EXPECT_EQ(joined({core.vertexList()}), answers[line++]);
        std::ostringstream edges;
        // The vertices alone would not tell whether the edge between two directly joined rings is
        // kept, so the edges are compared too, written as "0-1 0-2".
        const Ends coreEdges = shownEdges(core);
        for (std::size_t i = 0; i < coreEdges.size(); ++i) {
            edges << (i ? " " : "") << coreEdges[i].first << '-' << coreEdges[i].second;
        }
        EXPECT_EQ(edges.str(), answers[line++]);
    }
}

} // namespace

#include "vncad/bend.hpp"
#include "sheetfixtures.hpp"

namespace {

TEST(InnerLoopEdgeFilter, HoleAttachmentsAgainstOuterOnes)
{
    using namespace sheettest;
    brepkit::Placement axis;
    // Starts 1 below the plate, which spans 0 to 2 in height, so the cylinder's lower end does not
    // coincide with the plate's bottom face.
    axis.origin = {5, 5, -1};
    const auto plate = brepkit::boolean(box(0, 0, 0, 10, 10, 2), brepkit::makeCylinder(axis, 2, 4).value(),
                                        brepkit::BooleanOperation::subtract);
    ASSERT_TRUE(plate) << plate.error().message;
    const auto brep = brepOf(plate.value());
    const FaceUseDescriptor top = outwardUse(*brep, faceAt(*brep, {5, 5, 2}), {0, 0, 1});
    const FaceUseDescriptor side = outwardUse(*brep, faceAt(*brep, {0, 5, 1}), {-1, 0, 0});
    const FaceUseDescriptor other = outwardUse(*brep, faceAt(*brep, {10, 5, 1}), {1, 0, 0});
    std::optional<FaceUseDescriptor> hole;
    // The wall of the hole is the one curved neighbour of the top face; the four outer sides are
    // planar.
    for (const FaceUseDescriptor u : brep->adjacentFaceUses(top)) {
        if (!brep->isPlanar(Brep::face(u))) {
            hole = u;
        }
    }
    ASSERT_TRUE(hole);

    FaceGraph g(brep);
    // The order fixes the vertex numbers used below: top is 0, the hole's wall 1, side 2 and other
    // 3.
    for (const FaceUseDescriptor u : {top, *hole, side, other}) {
        g.addNode({{u}});
    }
    const auto attach = [&](Vertex v, FaceUseDescriptor u, bool emptyFrom) {
        vngeo::d3::graph::EdgeBlock block;
        // Leaving this list empty is the special case for vertex 3. The second list is filled
        // either way, so the first one makes the difference.
        if (!emptyFrom) {
            block.boundaryEUsFrom = vncad::detail::sharedEdgeUses(*brep, {top}, {u});
        }
        block.boundaryEUsTo = vncad::detail::sharedEdgeUses(*brep, {u}, {top});
        g.vngeo::d3::graph::BaseGraph::addEdge(0, v, block);
    };
    attach(1, *hole, false);
    attach(2, side, false);
    attach(3, other, true);
    // Confirms the setup before the filter is tried: the first edge really attaches at an inner
    // loop and the second does not. A wrong fixture would make the results below meaningless.
    ASSERT_TRUE(vncad::detail::isOnInnerLoop(g[*g.findEdge(0, 1)].boundaryEUsFrom.front(), *brep));
    ASSERT_FALSE(vncad::detail::isOnInnerLoop(g[*g.findEdge(0, 2)].boundaryEUsFrom.front(), *brep));

    // Returns the shown edges together with the components, since a hidden edge does not hide its
    // vertices; they reappear as components of their own.
    const auto components = [&](bool inverted) {
        const auto view = vncad::detail::filterFaceGraph(g, {inverted, &g, brep}, {});
        std::vector<std::vector<Vertex>> lists;
        for (const auto &c : vngraph::connectedComponentViews(*view)) {
            lists.push_back(c->vertexList());
        }
        return std::pair{shownEdges(*view), lists};
    };
    // Not inverted: the hole's wall hangs at the plate through the hole; an empty first
    // list passes too; the outer side face does not.
    const auto [edges, parts] = components(false);
    EXPECT_EQ(edges, (Ends{{0, 1}, {0, 3}}));
    EXPECT_EQ(parts, (std::vector<std::vector<Vertex>>{{0, 1, 3}, {2}}));
    const auto [invertedEdges, invertedParts] = components(true);
    EXPECT_EQ(invertedEdges, (Ends{{0, 2}}));
    // Inverting swaps the two groups completely: the edge 0-3 with its empty first list, which
    // passed before, is now hidden, and only the outer attachment 0-2 remains.
    EXPECT_EQ(invertedParts, (std::vector<std::vector<Vertex>>{{0, 2}, {1}, {3}}));
}

} // namespace
