// Flange lengths, bend dimensions and the measurement graph of a bend step, on the
// kit-built bent parts against their analytic values, and on graphs rearranged or
// stripped by hand where a fault needs a shape that detection does not make.

#include "measure/measurementgraph.hpp"
#include "measurefixtures.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using measuretest::bentPart;
using measuretest::BentPart;
using measuretest::P3;
using vncad::MeasurementFaceGraph;
using vncad::MeasurementGraph;
using vncad::MeasurementStep;
using vngraph::Vertex;

MeasurementStep wholeGraph(const MeasurementFaceGraph &graph) { return {graph, {false, {}}, {false, {}}}; }

bool sameXY(const P3 &a, const P3 &b) { return std::hypot(a[0] - b[0], a[1] - b[1]) < 1e-6; }

// Checks every measure of the whole part as one step against the fixture's values.
void expectAnalyticMeasures(const BentPart &fixture)
{
    ASSERT_TRUE(fixture.part);
    const MeasurementFaceGraph faces(fixture.part->sheet());
    const MeasurementStep step = wholeGraph(faces);
    const MeasurementGraph graph = vncad::computeMeasurementGraph(*fixture.brep, step);
    ASSERT_EQ(graph.vertexCount(), fixture.profile.flats.size());
    ASSERT_EQ(graph.edgeCount(), fixture.bendCount());

    // Every flange is as long as its flat on both surfaces, measured from the bend line.
    std::vector<double> expected = fixture.flangeLengths;
    std::vector<double> first;
    std::vector<double> second;
    for (const Vertex v : graph.vertices()) {
        EXPECT_FALSE(graph[v].faceless);
        first.push_back(graph[v].first.length);
        second.push_back(graph[v].second.length);
        for (const auto *length : {&graph[v].first, &graph[v].second}) {
            EXPECT_NEAR(vngeo::distance(length->outlinePoint, length->bendLinePoint), length->length, 1e-9);
            EXPECT_GE(length->bendEdgeUse, 0);
            EXPECT_GE(length->outlineEdgeUse, 0);
        }
    }
    for (auto *list : {&expected, &first, &second}) {
        std::sort(list->begin(), list->end());
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(first[i], expected[i], 1e-6) << "flange " << i;
        EXPECT_NEAR(second[i], expected[i], 1e-6) << "flange " << i;
    }

    // Every bend once, with its angle and its virtual sharps: the first surface lies on
    // one side of the profile throughout, and BendOnUpper says whether that side is the
    // bend's inner one.
    std::vector<int> seen(fixture.bendCount(), 0);
    std::optional<int> firstSide;
    for (const auto &e : graph.edges()) {
        const vncad::BendDimensions &d = graph[e];
        EXPECT_NEAR(d.first.Angle, fixture.profile.angles[0], 1e-6);
        EXPECT_NEAR(d.second.Angle, fixture.profile.angles[0], 1e-6);
        EXPECT_EQ(d.BendOnUpper, d.first.BendOnUpper);
        EXPECT_FALSE(d.borderFaces.empty());
        for (const auto *dim : {&d.first, &d.second}) {
            const double z = dim->NearestPoint[2];
            EXPECT_TRUE(std::abs(z) < 1e-6 || std::abs(z - fixture.profile.width) < 1e-6) << z;
            EXPECT_GE(dim->arcEdge, 0);
        }
        bool matched = false;
        for (std::size_t i = 0; i < fixture.bendCount(); ++i) {
            for (const int side : {0, 1}) {
                if (sameXY(d.first.NearestPoint, fixture.apexes[i][side])
                    && sameXY(d.second.NearestPoint, fixture.apexes[i][1 - side])) {
                    matched = true;
                    ++seen[i];
                    if (!firstSide) {
                        firstSide = side;
                    }
                    EXPECT_EQ(side, *firstSide) << "bend " << i;
                    EXPECT_EQ(d.BendOnUpper, side == fixture.innerSide[i]) << "bend " << i;
                }
            }
        }
        EXPECT_TRUE(matched) << "apex " << d.first.NearestPoint[0] << " " << d.first.NearestPoint[1];
    }
    EXPECT_EQ(seen, std::vector<int>(fixture.bendCount(), 1));
}

TEST(vncadMeasurementGraph, FlangeLengthsAnglesAndSharpsOfEveryProfile)
{
    for (const auto &name : measuretest::profileNames()) {
        for (const double angle : measuretest::profileAngles()) {
            SCOPED_TRACE(name + " at " + std::to_string(angle));
            expectAnalyticMeasures(bentPart(name, angle));
        }
    }
}

TEST(vncadMeasurementGraph, ClosedBoxRingHasFourFlangesAndFourBends)
{
    try {
        expectAnalyticMeasures(bentPart("box"));
    } catch (const VNexception &e) {
        FAIL() << e.what();
    }
}

// The vertices of a path-shaped face graph from its lower end on.
std::vector<Vertex> chainOrder(const MeasurementFaceGraph::Graph &g)
{
    std::vector<Vertex> order;
    for (const Vertex v : g.vertices()) {
        if (g.degree(v) == 1) {
            order.push_back(v);
            break;
        }
    }
    while (order.size() < g.vertexCount()) {
        for (const auto &e : g.outEdges(order.back())) {
            const Vertex w = MeasurementFaceGraph::Graph::target(e);
            if (std::find(order.begin(), order.end(), w) == order.end()) {
                order.push_back(w);
                break;
            }
        }
    }
    return order;
}

// Rebuilds the graph with vertex i = the i-th flange of the chain and the bends added in
// the given order of chain positions (bend k joins flanges k and k + 1).
void rebuildChain(MeasurementFaceGraph &faces, const std::vector<std::size_t> &bendOrder)
{
    auto &g = faces.graph;
    const std::vector<Vertex> order = chainOrder(g);
    std::vector<vncad::MeasurementFlange> flanges;
    std::vector<vncad::MeasurementBend> bends;
    for (std::size_t i = 0; i < order.size(); ++i) {
        flanges.push_back(g[order[i]]);
        if (i + 1 < order.size()) {
            bends.push_back(g[*g.findEdge(order[i], order[i + 1])]);
        }
    }
    // The boundary lists name source and target: keep each bend's stored orientation.
    std::vector<bool> reversed;
    for (std::size_t k = 0; k + 1 < order.size(); ++k) {
        bool r = false;
        for (const auto &e : g.edges()) {
            if (MeasurementFaceGraph::Graph::source(e) == order[k + 1] && MeasurementFaceGraph::Graph::target(e) == order[k]) {
                r = true;
            }
        }
        reversed.push_back(r);
    }
    g.clear();
    for (const auto &f : flanges) {
        g.addVertex(f);
    }
    for (const std::size_t k : bendOrder) {
        reversed[k] ? g.addEdge(k + 1, k, bends[k]) : g.addEdge(k, k + 1, bends[k]);
    }
}

TEST(vncadMeasurementGraph, BendThatIsFirstOfNeitherEndIsMeasuredOnce)
{
    // Hat A-B-C-D-E with B-C added after C-D: B lists A-B first, C lists C-D first, so
    // B-C is the first bend of neither end.
    const BentPart &hat = bentPart("hat", 90);
    MeasurementFaceGraph faces(hat.part->sheet());
    rebuildChain(faces, {0, 2, 1, 3});
    const auto firstNeighbour = [&](Vertex v) { return MeasurementFaceGraph::Graph::target(*faces.graph.outEdges(v).begin()); };
    ASSERT_EQ(firstNeighbour(1), 0u);
    ASSERT_EQ(firstNeighbour(2), 3u);
    const MeasurementStep step = wholeGraph(faces);
    const MeasurementGraph graph = vncad::computeMeasurementGraph(*hat.brep, step);
    ASSERT_EQ(graph.edgeCount(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        const auto e = graph.findEdge(k, k + 1);
        ASSERT_TRUE(e) << "bend " << k;
        const auto &d = graph[*e];
        EXPECT_NEAR(d.first.Angle, 90, 1e-6);
        EXPECT_NEAR(d.second.Angle, 90, 1e-6);
        // Chain position k may be either end's count, so any sharp of the profile.
        EXPECT_TRUE(std::any_of(hat.apexes.begin(), hat.apexes.end(),
                                [&](const auto &sharp) { return sameXY(d.first.NearestPoint, sharp[0]) || sameXY(d.first.NearestPoint, sharp[1]); }))
            << "bend " << k;
    }
}

TEST(vncadMeasurementGraph, FacelessFlangeHasItsOwnSkippedVertex)
{
    // U A-B-C with B stripped of its faces: B's two bends must join A and C to B's own
    // vertex, not hang on A's.
    const BentPart &u = bentPart("U", 90);
    MeasurementFaceGraph faces(u.part->sheet());
    rebuildChain(faces, {0, 1});
    faces.graph[1] = vncad::MeasurementFlange{};
    const MeasurementStep step = wholeGraph(faces);
    const MeasurementGraph graph = vncad::computeMeasurementGraph(*u.brep, step);
    ASSERT_EQ(graph.vertexCount(), 3u);
    // The flanges first, in step order, then the face-less end.
    EXPECT_FALSE(graph[0].faceless);
    EXPECT_FALSE(graph[1].faceless);
    EXPECT_TRUE(graph[2].faceless);
    EXPECT_NEAR(graph[0].first.length, 40, 1e-6);
    EXPECT_NEAR(graph[1].first.length, 40, 1e-6);
    ASSERT_EQ(graph.edgeCount(), 2u);
    EXPECT_TRUE(graph.findEdge(0, 2));
    EXPECT_TRUE(graph.findEdge(1, 2));
    EXPECT_FALSE(graph.findEdge(0, 0));
}

TEST(vncadMeasurementGraph, BrokenListsGiveClearErrors)
{
    const BentPart &l = bentPart("L", 90);
    struct Case
    {
        const char *what;
        void (*strip)(MeasurementFaceGraph::Graph &);
        bool missingEdge; // the standard bad-optional-access exception, else vncad::Exception
    };
    const std::vector<Case> cases{
        {"no second-surface faces", [](MeasurementFaceGraph::Graph &g) { g[0].secondFaces.clear(); }, false},
        {"no boundary edge uses",
         [](MeasurementFaceGraph::Graph &g) {
             auto &b = g[*g.findEdge(0, 1)];
             b.firstSourceBoundary.clear();
             b.firstTargetBoundary.clear();
         },
         false},
        {"no arc edge",
         [](MeasurementFaceGraph::Graph &g) {
             auto &b = g[*g.findEdge(0, 1)];
             b.firstBendFaces.clear();
             b.firstSourceBoundary.clear();
         },
         false},
        {"a flange without a bend in the step",
         [](MeasurementFaceGraph::Graph &g) { g.addVertex(g[0]); },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MeasurementFaceGraph faces(l.part->sheet());
        c.strip(faces.graph);
        const MeasurementStep step = wholeGraph(faces);
        if (c.missingEdge) {
            EXPECT_THROW((void)vncad::computeMeasurementGraph(*l.brep, step), std::bad_optional_access);
        } else {
            EXPECT_THROW((void)vncad::computeMeasurementGraph(*l.brep, step), vncad::Exception);
        }
    }
    // A bend the step hides is a missing edge to its dimension.
    MeasurementFaceGraph faces(l.part->sheet());
    const MeasurementStep hidden(faces, {true, {}}, {false, {}});
    EXPECT_THROW((void)vncad::measureBendDimension(*l.brep, hidden, 0, 1, vncad::Surface::first), std::bad_optional_access);
}

TEST(vncadMeasurementGraph, FacelessEndsTakeTheirBoundaryFromTheirNeighbours)
{
    // Vertex 0 is face-less; bend 0-1 is measured, bend 0-2 (when present) is its other
    // bend. The edge uses come from one outer loop of the L so that partners exist.
    const BentPart &l = bentPart("L", 90);
    const vngeo::d3::Brep &brep = *l.brep;
    const MeasurementFaceGraph real(l.part->sheet());
    const std::uint32_t face = real.graph[0].firstFaces.front();
    std::vector<std::uint32_t> loop;
    for (const auto eu : brep.loopUseEdgeUses(brep.outerLoopUse(vngeo::d3::FaceUseDescriptor(face)))) {
        loop.push_back(eu.value());
    }
    ASSERT_GE(loop.size(), 3u);
    const auto partner = [&](std::uint32_t u) { return brep.partnerEdgeUse(vngeo::d3::EdgeUseDescriptor(u)).value(); };
    using Uses = vncad::UseList;
    struct Case
    {
        const char *what;
        Uses neighbourFaces; // of vertex 1
        bool otherBend;
        Uses target;      // first target boundary of bend 0-1
        Uses otherSource; // first source boundary of bend 0-2
        std::int32_t expected;
    };
    const std::vector<Case> cases{
        {"one bend: its first target entry", {}, false, {loop[1], loop[2]}, {}, std::int32_t(loop[1])},
        {"one bend without target entries", {}, false, {}, {}, -1},
        // Found along the neighbour's outer loop, not in list order.
        {"the neighbour's faces", {face}, true, {loop[2], loop[1]}, {}, std::int32_t(loop[1])},
        {"face-less neighbour: the entry partnering the other bend's source",
         {},
         true,
         {loop[0], partner(loop[1])},
         {loop[2], loop[1]},
         std::int32_t(partner(loop[1]))},
        {"face-less neighbour without a partner", {}, true, {loop[0]}, {loop[1]}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MeasurementFaceGraph g(vncad::Sheet{l.brep});
        g.graph.addVertex({});
        g.graph.addVertex({c.neighbourFaces, c.neighbourFaces, {}});
        vncad::MeasurementBend bend;
        bend.firstTargetBoundary = c.target;
        g.graph.addEdge(0, 1, bend);
        if (c.otherBend) {
            g.graph.addVertex({});
            vncad::MeasurementBend other;
            other.borderFaces = {1};
            other.firstSourceBoundary = c.otherSource;
            g.graph.addEdge(0, 2, other);
        }
        const MeasurementStep step = wholeGraph(g);
        EXPECT_EQ(vncad::bendBoundaryEdgeUse(step, brep, bend, 0, vncad::Surface::first), c.expected);
    }
}

TEST(vncadMeasurementGraph, ClosestPointOnLine)
{
    using vncad::Leg;
    struct Case
    {
        Leg a;
        Leg b;
        P3 expected;
    };
    const std::vector<Case> cases{
        // Crossing lines: their meeting point.
        {{{0, 0, 0}, {1, 0, 0}}, {{5, 3, 0}, {5, 2, 0}}, {5, 0, 0}},
        // Skew lines: the point of b nearest to a.
        {{{0, 0, 0}, {1, 0, 0}}, {{2, 4, 7}, {2, 5, 7}}, {2, 0, 7}},
        // Parallel (and nearly parallel) legs: a's start.
        {{{1, 2, 3}, {2, 2, 3}}, {{0, 5, 0}, {-1, 5, 0}}, {1, 2, 3}},
        {{{1, 2, 3}, {2, 2, 3}}, {{0, 5, 0}, {1, 5.001, 0}}, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        const P3 p = vncad::closestPointOnLine(c.a, c.b);
        EXPECT_LT(vngeo::distance(p, c.expected), 1e-9) << p[0] << " " << p[1] << " " << p[2];
    }
}

MeasurementGraph graphOf(std::size_t n, const std::vector<std::pair<Vertex, Vertex>> &edges)
{
    MeasurementGraph g;
    for (std::size_t i = 0; i < n; ++i) {
        g.addVertex({});
    }
    for (const auto &[u, v] : edges) {
        vncad::setDimensionEdge(g, u, v, {});
    }
    return g;
}

TEST(vncadMeasurementGraph, WalkFlangeChainFollowsTheFirstNeighbourBothWays)
{
    using Path = std::vector<Vertex>;
    struct Case
    {
        const char *what;
        MeasurementGraph graph;
        Vertex start;
        Path firstSide;
        Path secondSide;
    };
    const std::vector<Case> cases{
        {"chain from an inner flange", graphOf(4, {{0, 1}, {1, 2}, {2, 3}}), 1, {0}, {2, 3}},
        {"chain from its end", graphOf(3, {{0, 1}, {1, 2}}), 0, {1, 2}, {}},
        {"ring stops before the start", graphOf(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}), 0, {1, 2, 3}, {}},
        {"only neighbour is the start", graphOf(2, {{0, 1}}), 1, {0}, {}},
        // No backtracking: the first branch at 1 is a dead end.
        {"branch", graphOf(4, {{0, 1}, {1, 2}, {1, 3}}), 0, {1, 2}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const vncad::WalkFlangeChain walk{c.graph, c.start};
        const Path first = walk({}, {}, c.start);
        EXPECT_EQ(first, c.firstSide);
        EXPECT_EQ(walk(first, {}, c.start), c.secondSide);
    }
}

TEST(vncadMeasurementGraph, SetDimensionEdgeOverwritesOrGrows)
{
    MeasurementGraph g = graphOf(2, {{0, 1}});
    vncad::BendDimensions record;
    record.BendOnUpper = true;
    vncad::setDimensionEdge(g, 1, 0, record);
    EXPECT_EQ(g.edgeCount(), 1u);
    EXPECT_TRUE(g[*g.findEdge(0, 1)].BendOnUpper);
    vncad::setDimensionEdge(g, 1, 4, record);
    EXPECT_EQ(g.vertexCount(), 5u);
    EXPECT_EQ(g.edgeCount(), 2u);
    EXPECT_FALSE(g[4].faceless);
    EXPECT_EQ(g[4].first.length, 0);
}

} // namespace
