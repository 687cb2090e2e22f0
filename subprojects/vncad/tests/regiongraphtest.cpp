// Regions of face graphs over one kit-built solid (a plate with two stacked bosses): the
// graphs are assembled by hand so that each edge borders the chosen loop of each face.

#include "formedfixtures.hpp"
#include "regiongraph.hpp"
#include "sheetfixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using vngeo::d3::Brep;
using vngeo::d3::EdgeUseDescriptor;
using vngeo::d3::FaceDescriptor;
using vngeo::d3::FaceUseDescriptor;
using vngeo::d3::graph::EdgeBlock;
using vngeo::d3::graph::FaceGraph;
using vngraph::Vertex;

// Faces of the stacked bosses: the plate top and the first boss top have a hole, the
// walls and the second top only an outer loop.
enum Face
{
    // The values index Solid::uses, so their order must stay that of the find calls that fill it.
    plateTop,
    wall1,
    top1,
    wall2,
    top2
};

struct Solid
{
    std::shared_ptr<const Brep> brep;
    std::vector<FaceUseDescriptor> uses; // by Face
};

const Solid &stackedBosses()
{
    // Built on the first call and shared by the tests after that. If a face is not found, the
    // exception leaves the static uninitialised and the next call tries again.
    static const Solid solid = [] {
        Solid s{sheettest::brepOf(formedtest::plateWithStackedBosses()), {}};
        const Brep &b = *s.brep;
        // Picks the first face whose point at parameters (0.5, 0.5) lies strictly between z0 and
        // z1. A planar face must also be horizontal (normal within 0.99 of the z axis, either way
        // up), while a wall is told by not being planar.
        const auto find = [&](bool planar, double z0, double z1) {
            for (unsigned f = 0; f < b.faceCount(); ++f) {
                const FaceDescriptor face(f);
                const double z = b.facePoint(face, 0.5, 0.5)[2];
                if (b.isPlanar(face) == planar && z > z0 && z < z1 && (!planar || std::abs(b.faceNormal(face, 0.5, 0.5)[2]) > 0.99)) {
                    // Face f owns the uses 2f and 2f + 1; the first one stands for the face
                    // throughout.
                    return FaceUseDescriptor(2 * f);
                }
            }
            throw std::runtime_error("face not found");
        };
        // The planes are sought within 0.1 of z = 2, 6 and 10, the walls strictly between those
        // heights, so no window overlaps another.
        s.uses = {find(true, 1.9, 2.1), find(false, 2.1, 5.9), find(true, 5.9, 6.1), find(false, 6.1, 9.9), find(true, 9.9, 10.1)};
        return s;
    }();
    return solid;
}

// Which loop of a node's face use an edge borders.
enum Side
{
    outer,
    inner,
    // Leaves that side of the edge block without edge uses.
    none
};

struct EdgeRow
{
    // Both ends are positions in Row::nodes, not Face values: in a row with nodes {top1, wall2,
    // plateTop}, vertex 2 is plateTop.
    Vertex a;
    Side sideA;
    Vertex b;
    Side sideB;
    // Which edge use of the loop (several edges between two nodes use different ones).
    std::size_t pick = 0;
};

struct Region
{
    std::uint64_t level;
    std::vector<Vertex> members;
    // Memberwise, so the members must match in order as well as in content.
    friend bool operator==(const Region &, const Region &) = default;
};

struct Row
{
    const char *name;
    std::vector<Face> nodes;
    std::vector<EdgeRow> edges;
    // Listed in the order of the region graph's vertices; the arcs below name regions by their
    // position here.
    std::vector<Region> regions;
    std::vector<std::pair<Vertex, Vertex>> arcs;
};

// One edge use of the chosen loop, or nothing for none. The inner side takes the first hole, so it
// needs a face that has one: plateTop or top1.
vnstd::vector<EdgeUseDescriptor> sideUses(const Brep &brep, FaceUseDescriptor use, Side side, std::size_t pick)
{
    if (side == none) {
        return {};
    }
    const auto loop = side == outer ? brep.outerLoopUse(use) : brep.innerLoopUses(use).at(0);
    const auto uses = brep.loopUseEdgeUses(loop);
    // The pick wraps around, so any number fits: on a loop of four uses pick 5 gives use 1, and on
    // a loop of a single use every pick gives that one.
    return {uses.at(pick % uses.size())};
}

FaceGraph graphOf(const Row &row)
{
    const Solid &s = stackedBosses();
    FaceGraph graph(s.brep);
    // Vertices are added in row order, so the vertex number equals the position in nodes, which
    // the edges below rely on.
    for (const Face f : row.nodes) {
        graph.addVertex({{s.uses[f]}});
    }
    for (const EdgeRow &e : row.edges) {
        EdgeBlock block;
        block.boundaryEUsFrom = sideUses(*s.brep, s.uses[row.nodes[e.a]], e.sideA, e.pick);
        block.boundaryEUsTo = sideUses(*s.brep, s.uses[row.nodes[e.b]], e.sideB, e.pick);
        // The base class's addEdge is named explicitly, so the block goes in as assembled here;
        // the face use maps are brought up to date once, after the last edge.
        graph.vngeo::d3::graph::BaseGraph::addEdge(e.a, e.b, block);
    }
    graph.rebuildFaceUseMaps();
    return graph;
}

TEST(RegionGraph, RegionsArcsAndLevels)
{
    // Outer to outer joins two nodes into one region; inner to outer gives an arc from the region
    // with the hole to the one inside it. A level is one more than the highest level among the
    // regions that hold it: in "longest path" wall2 lies in holes of levels 1 and 2 and so gets 3.
    const std::vector<Row> rows{
        {"empty graph", {}, {}, {}, {}},
        {"joined along outer loops", {wall1, top1, wall2}, {{0, outer, 1, outer}, {1, outer, 2, outer}}, {{1, {0, 1, 2}}}, {}},
        {"isolated vertex", {wall1, top1, wall2}, {{0, outer, 1, outer}}, {{1, {0, 1}}, {1, {2}}}, {}},
        {"levels 1-2-3",
         {plateTop, wall1, top1, wall2},
         {{0, inner, 1, outer}, {1, outer, 2, outer}, {2, inner, 3, outer}},
         {{1, {0}}, {2, {1, 2}}, {3, {3}}},
         {{0, 1}, {1, 2}}},
        // The region in holes of levels 1 and 2, its arc from level 1 added first.
        {"longest path",
         {plateTop, top1, wall2},
         {{0, inner, 2, outer}, {0, inner, 1, outer}, {1, inner, 2, outer}},
         {{1, {0}}, {2, {1}}, {3, {2}}},
         {{0, 2}, {0, 1}, {1, 2}}},
        {"both sides on inner loops", {plateTop, top1}, {{0, inner, 1, inner}}, {{1, {0}}, {1, {1}}}, {}},
        {"a side without edge uses", {plateTop, wall1}, {{0, none, 1, outer}}, {{1, {0}}, {1, {1}}}, {}},
        // Each in a hole of the other: one region, in component order after the one it holds.
        {"mutual holes merged",
         {top1, wall2, plateTop},
         {{2, inner, 0, outer}, {0, inner, 2, outer}, {0, inner, 1, outer}},
         {{2, {1}}, {1, {0, 2}}},
         {{1, 0}}},
        {"hole edge inside one region",
         {plateTop, wall1, top1},
         {{1, outer, 2, outer}, {2, inner, 1, outer}, {0, inner, 1, outer}},
         {{2, {1, 2}}, {1, {0}}},
         {{1, 0}}},
        {"parallel hole edges", {plateTop, wall1}, {{0, inner, 1, outer, 0}, {0, inner, 1, outer, 1}}, {{1, {0}}, {2, {1}}}, {{0, 1}}},
    };
    for (const Row &row : rows) {
        const FaceGraph graph = graphOf(row);
        const auto regions = vncad::detail::createLevelledRegionGraph(graph, *stackedBosses().brep);
        std::vector<Region> found;
        for (const auto v : boost::make_iterator_range(boost::vertices(regions))) {
            found.push_back({regions[v].first, {regions[v].second->begin(), regions[v].second->end()}});
        }
        std::vector<std::pair<Vertex, Vertex>> arcs;
        // Arcs are compared in the graph's own edge order, which is why "longest path" expects {0,
        // 2} before {0, 1}.
        for (const auto &e : boost::make_iterator_range(boost::edges(regions))) {
            arcs.emplace_back(boost::source(e, regions), boost::target(e, regions));
        }
        EXPECT_EQ(found, row.regions) << row.name;
        EXPECT_EQ(arcs, row.arcs) << row.name;
    }
}

TEST(RegionGraph, UnassignedUntilLevelled)
{
    // Only nodes and edges are read here, so the name and the expected results stay empty.
    const Row row{"", {plateTop, wall1}, {{0, inner, 1, outer}}, {}, {}};
    // createRegionGraph forms the regions without levelling them, so both still carry the marker
    // value.
    const auto regions = vncad::detail::createRegionGraph(graphOf(row), *stackedBosses().brep);
    ASSERT_EQ(boost::num_vertices(regions), 2u);
    EXPECT_EQ(regions[0].first, vncad::detail::unassignedRegionLevel);
    EXPECT_EQ(regions[1].first, vncad::detail::unassignedRegionLevel);
}

TEST(RegionGraph, BorderingFaceOutsideTheGraph)
{
    const Solid &s = stackedBosses();
    FaceGraph graph(s.brep);
    graph.addVertex({{s.uses[plateTop]}});
    graph.addVertex({{s.uses[wall1]}});
    EdgeBlock block;
    block.boundaryEUsFrom = sideUses(*s.brep, s.uses[plateTop], inner, 0);
    // The edge ends at vertex 1, which is wall1, but its uses border top2, a face that no vertex
    // holds.
    block.boundaryEUsTo = sideUses(*s.brep, s.uses[top2], outer, 0);
    graph.vngeo::d3::graph::BaseGraph::addEdge(0, 1, block);
    graph.rebuildFaceUseMaps();
    EXPECT_THROW((void)vncad::detail::createRegionGraph(graph, *s.brep), std::out_of_range);
}

} // namespace
