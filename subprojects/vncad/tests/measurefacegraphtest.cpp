// The measurement face graph of kit-built bent strips, the B-rep queries it rests on, and
// the face sets of beadings and countersinkings.

#include "measure/measurementfacegraph.hpp"
#include "vncad/part.hpp"
#include "sheetfixtures.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using vncad::MeasurementFaceGraph;
using vncad::UseList;
using vngeo::d3::EdgeDescriptor;
using vngeo::d3::FaceUseDescriptor;

struct Strip
{
    std::shared_ptr<const vngeo::d3::Brep> brep;
    sheettest::StripFaces faces;
    vncad::Sheet sheet;
};

Strip strip(const sheettest::Profile &p, double r = 2)
{
    auto brep = sheettest::brepOf(sheettest::bentStrip(p.legs, p.turns, 2, r, 20));
    auto faces = sheettest::stripFaces(*brep, p.legs, p.turns, 2, r, 20);
    auto sheet = sheettest::stripSheet(brep, faces, 2);
    return {brep, faces, std::move(sheet)};
}

template <typename List>
UseList plainList(const List &uses)
{
    UseList out;
    for (const auto u : uses) {
        out.push_back(u.value());
    }
    return out;
}

UseList plain(const std::vector<FaceUseDescriptor> &uses)
{
    return plainList(uses);
}

// The uses of the two end faces of the extrusion (z = 0 and z = width), which every
// flange and bend of a strip touches across the thickness.
UseList endFaceUses(const Strip &s)
{
    UseList out;
    for (unsigned f = 0; f < s.brep->faceCount(); ++f) {
        const vngeo::d3::FaceDescriptor face(f);
        if (s.brep->isPlanar(face) && std::abs(std::abs(s.brep->faceNormal(face, 0.5, 0.5)[2]) - 1) < 1e-9) {
            for (const auto use : {2 * f, 2 * f + 1}) {
                const auto adjacent = s.brep->adjacentFaceUses(s.faces.flangesA[0]);
                if (std::binary_search(adjacent.begin(), adjacent.end(), FaceUseDescriptor(use))) {
                    out.push_back(use);
                }
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(MeasurementFaceGraph, StripsGiveAFlangePerLegAndABendPerTurn)
{
    for (const auto &profile : sheettest::bentProfiles()) {
        SCOPED_TRACE(profile.name);
        const Strip s = strip(profile);
        const MeasurementFaceGraph g(s.sheet);
        const std::size_t n = profile.legs.size();
        ASSERT_EQ(g.graph.vertexCount(), n);
        ASSERT_EQ(g.graph.edgeCount(), n - 1);
        EXPECT_EQ(g.brep, s.brep);
        const UseList ends = endFaceUses(s);
        ASSERT_EQ(ends.size(), 2u);
        for (std::size_t i = 0; i < n; ++i) {
            const auto &flange = g.graph[i];
            EXPECT_EQ(flange.firstFaces, plain({s.faces.flangesA[i]}));
            EXPECT_EQ(flange.secondFaces, plain({s.faces.flangesB[i]}));
            // The two end faces, plus the cap of a first or last leg.
            EXPECT_TRUE(std::is_sorted(flange.borderFaces.begin(), flange.borderFaces.end()));
            EXPECT_EQ(flange.borderFaces.size(), (i == 0 || i + 1 == n) ? 3u : 2u);
            EXPECT_TRUE(std::includes(flange.borderFaces.begin(), flange.borderFaces.end(), ends.begin(), ends.end()));
            EXPECT_EQ(g.faceVertices.at(s.faces.flangesA[i].value()), i);
            EXPECT_EQ(g.faceVertices.at(s.faces.flangesB[i].value()), i);
        }
        std::size_t i = 0;
        for (const vngraph::Edge &e : g.graph.edges()) {
            const auto &bend = g.graph[e];
            const auto &upper = s.sheet.surfaceGraph[*s.sheet.surfaceGraph.findEdge(i, i + 1)];
            EXPECT_EQ(e.m_source, i);
            EXPECT_EQ(e.m_target, i + 1);
            EXPECT_EQ(bend.firstBendFaces, plain({s.faces.bendsA[i]}));
            EXPECT_EQ(bend.secondBendFaces, plain({s.faces.bendsB[i]}));
            EXPECT_EQ(bend.borderFaces, ends);
            EXPECT_EQ(bend.firstSourceBoundary, plainList(upper.boundaryEUsFrom));
            EXPECT_EQ(bend.firstTargetBoundary, plainList(upper.boundaryEUsTo));
            EXPECT_FALSE(bend.secondSourceBoundary.empty());
            const auto &mapped = g.faceEdges.at(s.faces.bendsA[i].value());
            EXPECT_EQ(mapped.bend, &bend);
            EXPECT_EQ(mapped.source, i);
            EXPECT_EQ(mapped.target, i + 1);
            ++i;
        }
    }
}

TEST(MeasurementFaceGraph, EmptyAndUnpairedSheets)
{
    const Strip s = strip(sheettest::bentProfiles()[1]);
    // No surfaces: an empty graph that still holds the B-rep.
    const MeasurementFaceGraph empty(vncad::Sheet{s.brep});
    EXPECT_EQ(empty.graph.vertexCount(), 0u);
    EXPECT_EQ(empty.graph.edgeCount(), 0u);
    EXPECT_TRUE(empty.faceVertices.empty() && empty.faceEdges.empty());
    EXPECT_EQ(empty.brep, s.brep);

    // Bends without a counterpart on the second surface join nothing.
    vncad::Sheet unpaired = s.sheet;
    while (unpaired.lowerSurfaceGraph.edgeCount() > 0) {
        unpaired.lowerSurfaceGraph.removeEdge(*unpaired.lowerSurfaceGraph.edges().begin());
    }
    const MeasurementFaceGraph g(unpaired);
    EXPECT_EQ(g.graph.vertexCount(), 3u);
    EXPECT_EQ(g.graph.edgeCount(), 0u);
    EXPECT_TRUE(g.faceEdges.empty());
}

TEST(MeasurementFaceGraph, RepeatedSurfacesAndAdjacencies)
{
    const Strip s = strip(sheettest::bentProfiles()[0]);
    vncad::Sheet sheet = s.sheet;
    // A third surface holding the first flange's face again, bent to the second flange,
    // gets no flange, and so no bend that would name a flange that is not there.
    auto &upper = sheet.surfaceGraph;
    const vngraph::Vertex repeated = upper.vngeo::d3::graph::BaseGraph::addVertex({{s.faces.flangesA[0]}});
    upper.vngeo::d3::graph::BaseGraph::addEdge(repeated, 1, upper[*upper.edges().begin()]);
    const MeasurementFaceGraph g(sheet);
    EXPECT_EQ(g.graph.vertexCount(), 2u);
    ASSERT_EQ(g.graph.edgeCount(), 1u);
    for (const vngraph::Edge &e : g.graph.edges()) {
        EXPECT_LT(e.m_source, g.graph.vertexCount());
        EXPECT_LT(e.m_target, g.graph.vertexCount());
    }
    EXPECT_EQ(g.faceVertices.at(s.faces.flangesA[0].value()), 0u);

    // A second adjacency between the same two surfaces adds nothing: the first one holds.
    vncad::Sheet twice = s.sheet;
    vngeo::d3::graph::EdgeBlock other = twice.surfaceGraph[*twice.surfaceGraph.edges().begin()];
    std::swap(other.boundaryEUsFrom, other.boundaryEUsTo);
    twice.surfaceGraph.vngeo::d3::graph::BaseGraph::addEdge(1, 0, other);
    const MeasurementFaceGraph once(twice);
    ASSERT_EQ(once.graph.edgeCount(), 1u);
    const auto &bend = once.graph[*once.graph.edges().begin()];
    EXPECT_EQ(bend.firstSourceBoundary, plainList(s.sheet.surfaceGraph[*s.sheet.surfaceGraph.edges().begin()].boundaryEUsFrom));
}

TEST(BrepQueries, VertexEdgesAndCommonEdges)
{
    const auto box = sheettest::brepOf(sheettest::box(0, 0, 0, 1, 2, 3));
    ASSERT_EQ(box->vertexCount(), 8u);
    std::vector<int> seen(box->edgeCount(), 0);
    for (unsigned v = 0; v < box->vertexCount(); ++v) {
        const auto &edges = box->vertexEdges(v);
        EXPECT_EQ(edges.size(), 3u);
        EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end()));
        for (const EdgeDescriptor e : edges) {
            const auto [from, to] = box->edgeVertices(e);
            EXPECT_TRUE(from == v || to == v);
            ++seen[e];
        }
    }
    // Every edge is met at both of its ends.
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 2; }));

    // A closed edge is listed once at its one vertex.
    const auto cylinder = sheettest::brepOf(brepkit::makeCylinder({}, 2, 5).value());
    for (unsigned v = 0; v < cylinder->vertexCount(); ++v) {
        const auto &edges = cylinder->vertexEdges(v);
        EXPECT_EQ(std::set<EdgeDescriptor>(edges.begin(), edges.end()).size(), edges.size());
    }

    // Two faces of the box share one edge; the edge is one of both outer loops.
    const FaceUseDescriptor a(0);
    for (const FaceUseDescriptor b : box->adjacentFaceUses(a)) {
        const auto common = box->commonEdges(a, b);
        ASSERT_EQ(common.size(), 1u);
        const auto loopOf = [&](FaceUseDescriptor u) {
            std::vector<EdgeDescriptor> edges;
            for (const auto eu : box->loopUseEdgeUses(box->outerLoopUse(u))) {
                edges.push_back(box->edge(eu));
            }
            return edges;
        };
        const auto ea = loopOf(a);
        const auto eb = loopOf(b);
        EXPECT_NE(std::find(ea.begin(), ea.end(), common[0]), ea.end());
        EXPECT_NE(std::find(eb.begin(), eb.end(), common[0]), eb.end());
    }
    EXPECT_TRUE(box->commonEdges(a, FaceUseDescriptor(1)).empty());
}

vngeo::d3::graph::FaceGraph nodes(const std::vector<std::vector<unsigned>> &blocks)
{
    vngeo::d3::graph::FaceGraph graph;
    for (const auto &block : blocks) {
        vngeo::d3::graph::NodeBlock node;
        for (const unsigned u : block) {
            node.upwardFaces.push_back(FaceUseDescriptor(u));
        }
        graph.vngeo::d3::graph::BaseGraph::addVertex(node);
    }
    return graph;
}

std::vector<unsigned> numbers(const vncad::FaceIndices &faces)
{
    std::vector<unsigned> out;
    for (const auto f : faces) {
        out.push_back(f.value());
    }
    return out;
}

TEST(FeatureFaces, BeadingsAndCountersinkings)
{
    struct Case
    {
        const char *name;
        std::vector<std::vector<unsigned>> upper;
        std::vector<std::vector<unsigned>> lower;
        std::vector<unsigned> beading;        // faces of the beading made of both
        std::vector<unsigned> countersinking; // faces of a countersinking with the upper nodes
    };
    const std::vector<Case> cases{
        // Face uses 9 and 8 are the two sides of face 4: one face.
        {"shared faces", {{9, 2}, {14}}, {{8, 20}}, {1, 4, 7, 10}, {1, 4, 7}},
        {"no faces", {}, {{}}, {}, {}},
        {"empty nodes", {{}, {}}, {}, {}, {}},
        {"a face twice", {{6}, {6, 3}}, {}, {1, 3}, {1, 3, 3}},
        {"nodes out of order", {{40}, {12}, {30, 2}}, {}, {1, 6, 15, 20}, {1, 6, 15, 20}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vncad::Beading beading;
        beading.upperProtrusion.protrusionGraph = nodes(c.upper);
        beading.lowerProtrusion.protrusionGraph = nodes(c.lower);
        EXPECT_EQ(numbers(beading.faces()), c.beading);
        vncad::Countersinking countersinking;
        countersinking.protrusionGraph = nodes(c.upper);
        EXPECT_EQ(numbers(countersinking.faces()), c.countersinking);
        // The feature's face uses stay what the part collects.
        EXPECT_EQ(vncad::featureFaces(vncad::Feature(countersinking)), countersinking.Protrusion::faces());
    }
}

} // namespace
