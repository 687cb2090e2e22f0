// The feature lists of plates with formed details built through the kit layer, found by
// sheet detection; and the sheet model's answers to surfaces that do not match and to
// relation maps that lack what the search needs.

#include "formedfixtures.hpp"
#include "sheetdetection.hpp"
#include "sheetfixtures.hpp"
#include "sheetmodel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vngeo::d3::Brep;
using vngeo::d3::FaceDescriptor;
using vngeo::d3::FaceUseDescriptor;
using vngeo::d3::graph::EdgeBlock;
using vngeo::d3::graph::FaceGraph;
using vngraph::Vertex;

std::vector<std::string> kinds(const vncad::FeatureList &features)
{
    static const char *const names[] = {"Sheet", "Protrusion", "Beading", "Pocket", "Countersinking", "CircularTube"};
    std::vector<std::string> result;
    for (const auto &f : features) {
        result.emplace_back(names[f.index()]);
    }
    return result;
}

struct Built
{
    std::shared_ptr<const Brep> brep;
    vncad::Sheet sheet;
};

Built detected(const brepkit::Solid &solid)
{
    auto brep = sheettest::brepOf(solid);
    auto sheet = vncad::detectSheet(*brep, false);
    if (!sheet) {
        throw std::runtime_error("no sheet detected");
    }
    return {brep, std::move(*sheet)};
}

// The face uses of the graph's nodes.
std::vector<FaceUseDescriptor> nodeFaceUses(const FaceGraph &graph)
{
    std::vector<FaceUseDescriptor> uses;
    for (const Vertex v : graph.vertices()) {
        uses.insert(uses.end(), graph[v].upwardFaces.begin(), graph[v].upwardFaces.end());
    }
    std::sort(uses.begin(), uses.end());
    return uses;
}

// The faces of the graph's nodes that lie above the plate (z of their middle above 2.5).
std::size_t facesAbovePlate(const Brep &brep, const FaceGraph &graph)
{
    std::size_t count = 0;
    for (const FaceUseDescriptor u : nodeFaceUses(graph)) {
        count += brep.facePoint(Brep::face(u), 0.5, 0.5)[2] > formedtest::plateThickness + 0.5 ? 1 : 0;
    }
    return count;
}

TEST(SheetModel, FeatureListsOfFormedPlates)
{
    const struct
    {
        const char *name;
        std::function<brepkit::Solid()> build;
        std::vector<std::string> features;
        // The side flags of the protrusions, in list order.
        std::vector<int> sides;
    } rows[] = {
        {"flat plate", formedtest::flatPlate, {"Sheet"}, {}},
        // Across the hole's rim lies only the wall, a face of the sheet.
        {"through hole", formedtest::plateWithHole, {"Sheet"}, {}},
        {"dome", formedtest::plateWithDome, {"Sheet", "Protrusion"}, {1}},
        {"bead", formedtest::plateWithBead, {"Sheet", "Beading"}, {}},
        // The recess hangs on the partner node, but the dome's top has no face a thickness
        // from it: two protrusions, the upper one first.
        {"dome over a recess", formedtest::plateWithDomeOverRecess, {"Sheet", "Protrusion", "Protrusion"}, {1, 0}},
        // The folded edge is a tree of flat faces on straight lines: no feature. The block's
        // faces meet on straight lines too, but around a ring.
        {"hole with a folded edge", formedtest::plateWithFoldedHoleEdge, {"Sheet"}, {}},
        {"square boss", formedtest::plateWithSquareBoss, {"Sheet", "Protrusion"}, {1}},
    };
    for (const auto &row : rows) {
        Built b = detected(row.build());
        const auto features = vncad::createSheetModel(std::move(b.sheet));
        EXPECT_EQ(kinds(features), row.features) << row.name;
        std::vector<int> sides;
        for (const auto &f : features) {
            if (const auto *p = std::get_if<vncad::Protrusion>(&f)) {
                sides.push_back(p->upperSurfaceGraphFlag);
            }
        }
        EXPECT_EQ(sides, row.sides) << row.name;
        if (!features.empty()) {
            const auto &sheet = std::get<vncad::Sheet>(features.front());
            EXPECT_EQ(sheet.surfaceGraph.vertexCount(), 1u) << row.name;
            EXPECT_EQ(sheet.lowerSurfaceGraph.vertexCount(), 1u) << row.name;
        }
    }
}

TEST(SheetModel, DomeIsAProtrusionOfTheUpperSurface)
{
    Built b = detected(formedtest::plateWithDome());
    const auto features = vncad::createSheetModel(std::move(b.sheet));
    ASSERT_EQ(kinds(features), (std::vector<std::string>{"Sheet", "Protrusion"}));
    const auto &sheet = std::get<vncad::Sheet>(features[0]);
    const auto &dome = std::get<vncad::Protrusion>(features[1]);
    EXPECT_EQ(dome.upperSurfaceGraphFlag, 1);
    EXPECT_EQ(dome.vertex, 0u);
    // The seed face, the cone and the top.
    EXPECT_EQ(dome.protrusionGraph.vertexCount(), 3u);
    EXPECT_EQ(facesAbovePlate(*b.brep, dome.protrusionGraph), 2u);
    EXPECT_EQ(facesAbovePlate(*b.brep, sheet.surfaceGraph), 0u);
    EXPECT_EQ(dome.protrusionGraph[0].upwardFaces, sheet.surfaceGraph[0].upwardFaces);
}

TEST(SheetModel, BeadPairsTheProtrusionsOfBothSurfaces)
{
    Built b = detected(formedtest::plateWithBead());
    const double thickness = b.sheet.thickness;
    const auto features = vncad::createSheetModel(std::move(b.sheet));
    ASSERT_EQ(kinds(features), (std::vector<std::string>{"Sheet", "Beading"}));
    const auto &sheet = std::get<vncad::Sheet>(features[0]);
    const auto &bead = std::get<vncad::Beading>(features[1]);
    EXPECT_EQ(bead.upperProtrusion.upperSurfaceGraphFlag, 1);
    EXPECT_EQ(bead.lowerProtrusion.upperSurfaceGraphFlag, 0);
    EXPECT_EQ(bead.upperProtrusion.protrusionGraph.vertexCount(), 3u);
    EXPECT_EQ(bead.lowerProtrusion.protrusionGraph.vertexCount(), 3u);
    // Each side's top lies a thickness above the other's.
    const auto highest = [&](const FaceGraph &g) {
        double z = 0;
        for (const FaceUseDescriptor u : nodeFaceUses(g)) {
            z = std::max(z, b.brep->facePoint(Brep::face(u), 0.5, 0.5)[2]);
        }
        return z;
    };
    const double rise = highest(bead.upperProtrusion.protrusionGraph) - highest(bead.lowerProtrusion.protrusionGraph);
    EXPECT_NEAR(rise, thickness, 1e-6);
    EXPECT_EQ(facesAbovePlate(*b.brep, sheet.surfaceGraph), 0u);
}

// The two sides of a bead pair while their faces lie within half the reference length
// (here the thickness) of the thickness apart, also when the top and the underside are
// close to that bound.
TEST(SheetModel, BeadPairsUpToTheDistanceBound)
{
    const struct
    {
        double drop;
        std::vector<std::string> features;
    } rows[] = {
        {0.95, {"Sheet", "Beading"}},
        {1.05, {"Sheet", "Protrusion", "Protrusion"}},
    };
    for (const auto &row : rows) {
        Built b = detected(formedtest::plateWithSunkBead(row.drop));
        ASSERT_DOUBLE_EQ(b.sheet.faceDistances.tolerance(), formedtest::plateThickness);
        EXPECT_EQ(kinds(vncad::createSheetModel(std::move(b.sheet))), row.features) << row.drop;
    }
}

// The bend zones join the working relations; a U profile has nothing formed in it and
// keeps both surface graphs as they were.
TEST(SheetModel, BentProfileKeepsItsFlangesAndBends)
{
    const std::vector<double> legs{30, 40, 30};
    const std::vector<int> turns{1, 1};
    const auto brep = sheettest::brepOf(sheettest::bentStrip(legs, turns, 2, 3, 20));
    vncad::Sheet sheet = sheettest::stripSheet(brep, sheettest::stripFaces(*brep, legs, turns, 2, 3, 20), 2);
    const FaceGraph upper = sheet.surfaceGraph;
    const FaceGraph lower = sheet.lowerSurfaceGraph;
    const auto features = vncad::createSheetModel(std::move(sheet));
    ASSERT_EQ(kinds(features), std::vector<std::string>{"Sheet"});
    const auto &result = std::get<vncad::Sheet>(features[0]);
    EXPECT_TRUE(result.surfaceGraph == upper);
    EXPECT_TRUE(result.lowerSurfaceGraph == lower);
}

// The graph with further nodes, each holding one face use, and plain edges.
FaceGraph withNodes(FaceGraph graph, const std::vector<FaceUseDescriptor> &uses,
                    const std::vector<std::pair<Vertex, Vertex>> &edges)
{
    for (const FaceUseDescriptor u : uses) {
        graph.addNode({{u}});
    }
    for (const auto &[a, c] : edges) {
        graph.vngeo::d3::graph::BaseGraph::addEdge(a, c, EdgeBlock{});
    }
    graph.rebuildFaceUseMaps();
    return graph;
}

TEST(SheetModel, SurfacesThatDoNotMatchGiveNoFeatures)
{
    const Built plate = detected(formedtest::flatPlate());
    // The four rim faces of the plate: two pairs of opposite faces.
    std::vector<FaceUseDescriptor> rim;
    const auto inSheet = [&](FaceUseDescriptor u) {
        for (const FaceGraph *g : {&plate.sheet.surfaceGraph, &plate.sheet.lowerSurfaceGraph}) {
            if (g->findNode(u) || g->findNode(Brep::oppositeFaceUse(u))) {
                return true;
            }
        }
        return false;
    };
    for (unsigned f = 0; f < plate.brep->faceCount(); ++f) {
        if (!inSheet(FaceUseDescriptor(2 * f))) {
            rim.push_back(FaceUseDescriptor(2 * f));
        }
    }
    ASSERT_EQ(rim.size(), 4u);
    const struct
    {
        const char *name;
        std::vector<FaceUseDescriptor> upperNodes;
        std::vector<std::pair<Vertex, Vertex>> upperEdges;
        std::vector<FaceUseDescriptor> lowerNodes;
        std::vector<std::pair<Vertex, Vertex>> lowerEdges;
    } rows[] = {
        {"one node more below", {}, {}, {rim[2]}, {}},
        // Same counts, neither a tree; the lower graph leaves node 2 alone.
        {"one side not connected", {rim[0], rim[1]}, {{0, 1}, {0, 1}, {1, 2}}, {rim[2], rim[3]}, {{0, 1}, {0, 1}, {0, 1}}},
    };
    for (const auto &row : rows) {
        vncad::Sheet sheet = plate.sheet;
        // The extra nodes are related like flanges, so that the sheet can name its faces.
        for (std::size_t k = 0; k < 2; ++k) {
            auto a = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{rim[k]}, {}});
            auto c = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{rim[k + 2]}, {}});
            a->opposite = c;
            c->opposite = a;
            (*sheet.surfaceRelations)[rim[k]] = a;
            (*sheet.surfaceRelations)[rim[k + 2]] = c;
        }
        sheet.surfaceGraph = withNodes(sheet.surfaceGraph, row.upperNodes, row.upperEdges);
        sheet.lowerSurfaceGraph = withNodes(sheet.lowerSurfaceGraph, row.lowerNodes, row.lowerEdges);
        EXPECT_TRUE(vncad::createSheetModel(std::move(sheet)).empty()) << row.name;
    }
}

// The dome's plate face has a hole, so the search needs the side of that face and the
// side across the sheet from it.
TEST(SheetModel, UnknownSideOfAScannedFaceIsAMissingKey)
{
    const Built dome = detected(formedtest::plateWithDome());
    const FaceUseDescriptor top = dome.sheet.surfaceGraph[0].upwardFaces.front();
    const auto expired = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{top}, {}});
    expired->opposite = std::make_shared<vncad::SheetSurfaceProperty>();
    const struct
    {
        const char *name;
        std::function<void(vncad::SurfaceRelations &)> change;
    } rows[] = {
        {"no entry", [&](vncad::SurfaceRelations &r) { r.erase(top); }},
        {"empty entry", [&](vncad::SurfaceRelations &r) { r[top] = nullptr; }},
        {"expired opposite", [&](vncad::SurfaceRelations &r) { r[top] = expired; }},
    };
    for (const auto &row : rows) {
        vncad::Sheet sheet = dome.sheet;
        row.change(*sheet.surfaceRelations);
        try {
            (void)vncad::createSheetModel(std::move(sheet));
            ADD_FAILURE() << row.name << ": no exception";
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), "Unable to find key in unordered_map.") << row.name;
        }
    }
}

TEST(SheetModel, RemovingNodesKeepsTheOthersInOrder)
{
    const auto brep = sheettest::brepOf(formedtest::flatPlate());
    FaceGraph graph(brep);
    for (unsigned f = 0; f < 4; ++f) {
        graph.addVertex({{FaceUseDescriptor(2 * f)}});
    }
    const EdgeBlock first{{FaceUseDescriptor(8)}, {}, {}};
    const EdgeBlock second{{FaceUseDescriptor(10)}, {}, {}};
    graph.vngeo::d3::graph::BaseGraph::addEdge(0, 1, first);
    graph.vngeo::d3::graph::BaseGraph::addEdge(1, 0, second);
    graph.vngeo::d3::graph::BaseGraph::addEdge(1, 2, second);
    graph.vngeo::d3::graph::BaseGraph::addEdge(2, 3, second);
    graph.rebuildFaceUseMaps();

    const auto reduced = vncad::removeFaceGraphNodes(graph, {2});
    EXPECT_EQ(reduced.vertexMap, (std::vector<Vertex>{0, 1, vngraph::nullVertex, 2}));
    ASSERT_EQ(reduced.graph.vertexCount(), 3u);
    EXPECT_EQ(reduced.graph[2].upwardFaces, graph[3].upwardFaces);
    // Both edges between the first two nodes, each with the block of the first of them.
    ASSERT_EQ(reduced.graph.edgeCount(), 2u);
    for (const auto &e : reduced.graph.edges()) {
        EXPECT_EQ(reduced.graph[e], first);
    }
    EXPECT_EQ(reduced.graph.brep(), brep);
    EXPECT_FALSE(vngraph::isConnected(reduced.graph));
    EXPECT_TRUE(vngraph::isConnected(FaceGraph(brep)));
}

} // namespace
