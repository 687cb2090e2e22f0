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
    } rows[] = {
        {"flat plate", formedtest::flatPlate, {"Sheet"}},
        {"dome", formedtest::plateWithDome, {"Sheet", "Protrusion"}},
        {"bead", formedtest::plateWithBead, {"Sheet", "Beading"}},
        // The folded edge is a tree of flat faces on straight parallel lines: no feature.
        {"hole with a folded edge", formedtest::plateWithFoldedHoleEdge, {"Sheet"}},
    };
    for (const auto &row : rows) {
        Built b = detected(row.build());
        const auto features = vncad::createSheetModel(std::move(b.sheet));
        EXPECT_EQ(kinds(features), row.features) << row.name;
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
    EXPECT_NEAR(highest(bead.upperProtrusion.protrusionGraph) - highest(bead.lowerProtrusion.protrusionGraph), thickness, 1e-6);
    EXPECT_EQ(facesAbovePlate(*b.brep, sheet.surfaceGraph), 0u);
}

// Side faces of the flat plate as extra nodes, joined without bend lines.
FaceGraph withNodes(FaceGraph graph, const std::vector<FaceUseDescriptor> &uses, const std::vector<std::pair<Vertex, Vertex>> &edges)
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
    // Faces of the plate other than the two sheet surfaces.
    std::vector<FaceUseDescriptor> rim;
    for (unsigned f = 0; f < plate.brep->faceCount(); ++f) {
        const auto use = FaceUseDescriptor(2 * f);
        if (!plate.sheet.surfaceGraph.findNode(use) && !plate.sheet.surfaceGraph.findNode(Brep::oppositeFaceUse(use))
            && !plate.sheet.lowerSurfaceGraph.findNode(use) && !plate.sheet.lowerSurfaceGraph.findNode(Brep::oppositeFaceUse(use))) {
            rim.push_back(use);
        }
    }
    ASSERT_EQ(rim.size(), 4u);
    const struct
    {
        const char *name;
        std::vector<std::pair<Vertex, Vertex>> upperEdges;
        std::vector<std::pair<Vertex, Vertex>> lowerEdges;
        std::size_t upperExtra;
    } rows[] = {
        {"one node more below", {}, {}, 0},
        // Same counts, neither a tree; the lower graph leaves node 2 alone.
        {"one side not connected", {{0, 1}, {0, 1}, {1, 2}}, {{0, 1}, {0, 1}, {0, 1}}, 2},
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
        sheet.surfaceGraph = withNodes(sheet.surfaceGraph, {rim.begin(), rim.begin() + static_cast<long>(row.upperExtra)}, row.upperEdges);
        sheet.lowerSurfaceGraph =
            withNodes(sheet.lowerSurfaceGraph, {rim.begin() + 2, rim.begin() + 2 + static_cast<long>(row.upperExtra == 0 ? 1 : 2)},
                      row.lowerEdges);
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
