// Views of the measurement face graph: what the two filters let through, the adjacency
// queries on a view, and ranges that outlive their view.

#include "measure/measurementstep.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using vncad::MeasurementEdge;
using vncad::MeasurementEdgeFilter;
using vncad::MeasurementFaceGraph;
using vncad::MeasurementStep;
using vncad::MeasurementVertexFilter;
using vngraph::Vertex;
using Ends = std::vector<std::pair<Vertex, Vertex>>;

// n flanges and the bends between the pairs, each bend's first list naming its position.
void fill(MeasurementFaceGraph &g, std::size_t n, const Ends &bends)
{
    for (std::size_t i = 0; i < n; ++i) {
        g.graph.addVertex({});
    }
    std::uint32_t k = 0;
    for (const auto &[a, b] : bends) {
        vncad::MeasurementBend bend;
        bend.firstBendFaces = {k++};
        g.graph.addEdge(a, b, bend);
    }
}

Ends ends(const std::vector<MeasurementEdge> &edges)
{
    Ends out;
    for (const auto &e : edges) {
        out.emplace_back(e.source, e.target);
    }
    return out;
}

MeasurementEdge listed(Vertex a, Vertex b)
{
    return {a, b, nullptr};
}

MeasurementEdgeFilter edgeFilter(bool keep, std::vector<MeasurementEdge> edges)
{
    return {keep, std::move(edges)};
}

MeasurementVertexFilter vertexFilter(bool keep, std::vector<std::uint64_t> vertices)
{
    return {keep, std::move(vertices)};
}

// 0 - 1 - 2 - 3 and 0 - 2, stored in this order.
const Ends diamond{{0, 1}, {1, 2}, {2, 3}, {0, 2}};

TEST(MeasurementStep, FiltersSelectVerticesAndEdges)
{
    MeasurementFaceGraph g(vncad::Sheet{nullptr});
    fill(g, 4, diamond);
    struct Case
    {
        const char *name;
        MeasurementEdgeFilter edges;
        MeasurementVertexFilter vertices;
        std::vector<Vertex> expectedVertices;
        Ends expectedEdges;
    };
    static const std::vector<Case> cases{
        {"nothing removed", edgeFilter(false, {}), vertexFilter(false, {}), {0, 1, 2, 3}, diamond},
        {"no vertex kept", edgeFilter(false, {}), vertexFilter(true, {}), {}, {}},
        {"an edge listed reversed", edgeFilter(true, {listed(1, 0)}), vertexFilter(true, {0, 1}), {0, 1}, {{0, 1}}},
        {"an edge with an end not kept", edgeFilter(true, {listed(1, 2)}), vertexFilter(true, {1}), {1}, {}},
        {"repeats and unknown vertices", edgeFilter(false, {listed(0, 2), listed(2, 0)}), vertexFilter(false, {3, 3, 99}), {0, 1, 2},
         {{0, 1}, {1, 2}}},
        {"lists out of order", edgeFilter(true, {listed(3, 2), listed(1, 0), listed(2, 1)}), vertexFilter(true, {3, 1, 2, 0, 99}),
         {0, 1, 2, 3}, {{0, 1}, {1, 2}, {2, 3}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const MeasurementStep step(g, c.edges, c.vertices);
        EXPECT_EQ(vncad::stepVertices(step), c.expectedVertices);
        const auto edges = vncad::stepEdges(step);
        EXPECT_EQ(ends(edges), c.expectedEdges);
        for (const auto &e : edges) {
            EXPECT_EQ(e.bend, &g.graph[*g.graph.findEdge(e.source, e.target)]);
        }
        // The Boost view agrees with the ranges.
        std::vector<Vertex> viewed;
        for (const Vertex v : boost::make_iterator_range(boost::vertices(step.view))) {
            viewed.push_back(v);
        }
        EXPECT_EQ(viewed, c.expectedVertices);
        std::size_t viewedEdges = 0;
        for ([[maybe_unused]] const auto &e : boost::make_iterator_range(boost::edges(step.view))) {
            ++viewedEdges;
        }
        EXPECT_EQ(viewedEdges, c.expectedEdges.size());
    }
}

TEST(MeasurementStep, AdjacencyQueries)
{
    MeasurementFaceGraph g(vncad::Sheet{nullptr});
    fill(g, 4, diamond);
    const auto *bend01 = &g.graph[*g.graph.findEdge(0, 1)];

    // A removed edge is hidden at both ends yet found by the lookup, marked not found.
    const MeasurementStep removed(g, {false, {listed(0, 1)}}, {false, {}});
    EXPECT_EQ(ends(vncad::stepOutEdges(removed, 0)), (Ends{{0, 2}}));
    EXPECT_EQ(ends(vncad::stepOutEdges(removed, 1)), (Ends{{1, 2}}));
    const auto lookup = vncad::stepEdge(1, 0, removed);
    EXPECT_FALSE(lookup.found);
    EXPECT_EQ(lookup.edge.bend, bend01);
    // Asked as (1, 0) for the edge stored as (0, 1).
    EXPECT_EQ(lookup.edge.source, 1u);
    EXPECT_EQ(lookup.edge.target, 0u);

    // Keeping an empty edge list lets no edge through.
    const MeasurementStep none(g, {true, {}}, {false, {}});
    for (Vertex v = 0; v < 4; ++v) {
        EXPECT_EQ(vncad::stepOutDegree(none, v), 0u);
    }
    EXPECT_FALSE(vncad::stepEdge(0, 1, none).found);

    // An out-edge to a hidden vertex is not yielded; the lookup ignores the vertex filter;
    // the vertex asked about is not tested itself.
    const MeasurementStep hidden(g, {false, {}}, {false, {0}});
    EXPECT_EQ(ends(vncad::stepOutEdges(hidden, 1)), (Ends{{1, 2}}));
    EXPECT_EQ(ends(vncad::stepOutEdges(hidden, 0)), (Ends{{0, 1}, {0, 2}}));
    EXPECT_EQ(vncad::stepOutDegree(hidden, 2), 2u);
    EXPECT_TRUE(vncad::stepEdge(1, 0, hidden).found);

    // No edge between the two, or a vertex outside the graph.
    for (const auto &[u, v] : Ends{{1, 3}, {7, 0}}) {
        const auto missing = vncad::stepEdge(u, v, hidden);
        EXPECT_FALSE(missing.found);
        EXPECT_EQ(missing.edge.bend, nullptr);
        EXPECT_EQ(missing.edge.source, u);
    }

    const auto copy = vncad::copyMeasurementBend(*bend01);
    EXPECT_EQ(copy, *bend01);
    EXPECT_NE(&copy.firstBendFaces, &bend01->firstBendFaces);
}

TEST(MeasurementStep, RangesOutliveTheirStep)
{
    MeasurementFaceGraph g(vncad::Sheet{nullptr});
    fill(g, 4, diamond);
    auto step = std::make_unique<MeasurementStep>(g, MeasurementEdgeFilter{true, {listed(2, 3), listed(0, 2)}},
                                                  MeasurementVertexFilter{false, {1}});
    const auto vertices = vncad::stepVertexRange(*step);
    const auto edges = vncad::stepEdgeRange(*step);
    const auto out = vncad::stepOutEdgeRange(*step, 2);
    step.reset();
    // A step with other filters where the first one was.
    const auto other = std::make_unique<MeasurementStep>(g, MeasurementEdgeFilter{false, {}},
                                                         MeasurementVertexFilter{true, {}});
    EXPECT_EQ(std::vector<Vertex>(vertices.begin(), vertices.end()), (std::vector<Vertex>{0, 2, 3}));
    Ends walked;
    for (const auto &e : edges) {
        walked.emplace_back(e.m_source, e.m_target);
    }
    EXPECT_EQ(walked, (Ends{{2, 3}, {0, 2}}));
    EXPECT_EQ(std::distance(out.begin(), out.end()), 2);
}

} // namespace
