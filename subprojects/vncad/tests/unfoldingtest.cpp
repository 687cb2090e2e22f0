// Unfolding bent strips built through the kit layer: the bend graph of each side, the
// flat outline against the exact areas of that side's faces, the flat pattern's extent,
// and the messages of bend zones that cannot be unrolled.

#include "vncad/flatlayout.hpp"
#include "sheetfixtures.hpp"
#include "vncad/unfolding.hpp"

#include "logcapture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

using namespace sheettest;
namespace bg = vncad::bendgraph;
constexpr double pi = std::numbers::pi;

const std::vector<Profile> &profiles = bentProfiles();

struct Strip
{
    StripFaces faces;
    std::shared_ptr<const vncad::Part> part;
};

// A part whose only feature is the sheet.
std::shared_ptr<const vncad::Part> sheetPart(const Brep &brep, vncad::Sheet sheet)
{
    std::vector<vncad::Feature> features;
    features.emplace_back(std::move(sheet));
    return std::make_shared<const vncad::Part>(brep, std::move(features));
}

Strip strip(const Profile &p, double t, double r, double width)
{
    const auto brep = brepOf(bentStrip(p.legs, p.turns, t, r, width));
    StripFaces faces = stripFaces(*brep, p.legs, p.turns, t, r, width);
    auto part = sheetPart(*brep, stripSheet(brep, faces, t));
    return {std::move(faces), std::move(part)};
}

double faceAreaSum(const Brep &brep, const std::vector<FaceUseDescriptor> &a, const std::vector<FaceUseDescriptor> &b)
{
    double sum = 0;
    for (const auto *list : {&a, &b}) {
        for (const FaceUseDescriptor u : *list) {
            sum += brep.faceArea(Brep::face(u));
        }
    }
    return sum;
}

// The flat pattern of a strip side is a width x length rectangle whose area is that of
// the side's faces: a flange laid on the wrong side of its bend overlaps another one or
// grows the box.
TEST(Unfolding, StripsUnfoldToTheirSurfaceArea)
{
    const double t = 2;
    const double width = 50;
    for (const Profile &p : profiles) {
        for (const double r : {1.0, 3.0}) {
            const Strip s = strip(p, t, r, width);
            for (const bool upper : {true, false}) {
                const std::string name = std::string(p.name) + " r=" + std::to_string(r) + (upper ? " upper" : " lower");
                const bg::BendGraph graph = bg::createBendGraph(s.part, upper);
                ASSERT_EQ(boost::num_vertices(graph), p.legs.size()) << name;
                ASSERT_EQ(boost::num_edges(graph), p.turns.size()) << name;
                const auto &property = graph[boost::graph_bundle];
                EXPECT_EQ(property.part, s.part) << name;
                ASSERT_TRUE(property.vertexOfSurfaceVertex) << name;
                EXPECT_EQ(property.vertexOfSurfaceVertex->size(), p.legs.size()) << name;

                const double expected = faceAreaSum(*s.part->brep(), upper ? s.faces.flangesA : s.faces.flangesB,
                                                    upper ? s.faces.bendsA : s.faces.bendsB);
                const auto outline = bg::unfoldedArea(graph, bg::FlatPatternPlacement(graph));
                ASSERT_TRUE(outline) << name;
                EXPECT_NEAR(outline->area(), expected, 1e-3 * expected) << name;
                const auto box = outline->tightBoundingBox();
                const double w = box.upper.x() - box.lower.x();
                const double h = box.upper.y() - box.lower.y();
                EXPECT_NEAR(std::min(w, h), width, 1e-3) << name;
                EXPECT_NEAR(std::max(w, h), expected / width, 1e-3) << name;
                EXPECT_LT(bg::overlappingAreas(graph).area(), 1e-6) << name;

                for (const auto &e : boost::make_iterator_range(boost::edges(graph))) {
                    const auto &data = std::get<bg::BendDataStandard>(graph[e].data);
                    EXPECT_NEAR(std::abs(data.angle), pi / 2, 1e-9) << name;
                    EXPECT_GT(data.outerRadius, 0) << name;
                    EXPECT_NEAR(data.area.area(), pi / 2 * data.unfoldedRadius(t) * width,
                                1e-3) << name;
                }
            }
        }
    }
}

TEST(Unfolding, GraphsWithoutBends)
{
    // No part, or a part whose first feature is no sheet: the empty graph.
    for (const auto &part : {std::shared_ptr<const vncad::Part>{},
                             std::make_shared<const vncad::Part>(*brepOf(box(0, 0, 0, 10, 10, 2)), std::vector<vncad::Feature>{})}) {
        const bg::BendGraph graph = bg::createBendGraph(part, true);
        EXPECT_EQ(boost::num_vertices(graph), 0u);
        EXPECT_FALSE(graph[boost::graph_bundle].part);
        EXPECT_FALSE(graph[boost::graph_bundle].vertexOfSurfaceVertex);
    }
    // An L whose only bend has no bend line on one side: one flange, from surface
    // vertex 0, no bends.
    const Strip s = strip(profiles[0], 2, 1, 20);
    vncad::Sheet sheet = s.part->sheet();
    for (const auto &e : sheet.surfaceGraph.edges()) {
        sheet.surfaceGraph[e].boundaryEUsTo.clear();
    }
    const auto part = sheetPart(*s.part->brep(), std::move(sheet));
    const bg::BendGraph graph = bg::createBendGraph(part, true);
    ASSERT_EQ(boost::num_vertices(graph), 1u);
    EXPECT_EQ(boost::num_edges(graph), 0u);
    EXPECT_EQ(graph[boost::graph_bundle].vertexOfSurfaceVertex->at(0), 0u);
    EXPECT_NEAR(graph[0].area.area(), s.part->brep()->faceArea(Brep::face(s.faces.flangesA[0])), 1e-6);

    // An empty surface graph gives the empty graph too.
    EXPECT_EQ(boost::num_vertices(bg::createBendGraph(sheetPart(*s.part->brep(), vncad::Sheet(s.part->brep())), true)), 0u);
}

// Two surface edges between the same flanges (the second one reversed) make one bend: it
// follows the later edge's direction and still lays the strip out flat.
TEST(Unfolding, TwinSurfaceEdgesGiveOneBend)
{
    const Strip s = strip(profiles[0], 2, 1, 20);
    vncad::Sheet sheet = s.part->sheet();
    const vngraph::Edge e = *sheet.surfaceGraph.edges().begin();
    vngeo::d3::graph::EdgeBlock reversed = sheet.surfaceGraph[e];
    std::swap(reversed.boundaryEUsFrom, reversed.boundaryEUsTo);
    sheet.surfaceGraph.vngeo::d3::graph::BaseGraph::addEdge(1, 0, reversed);
    const auto part = sheetPart(*s.part->brep(), std::move(sheet));

    const bg::BendGraph graph = bg::createBendGraph(part, true);
    ASSERT_EQ(boost::num_vertices(graph), 2u);
    ASSERT_EQ(boost::num_edges(graph), 1u);
    const bg::Bend &bend = graph[*boost::edges(graph).first];
    EXPECT_EQ(bend.lhs.vertex, 1u);
    EXPECT_EQ(bend.rhs.vertex, 0u);
    const auto outline = bg::unfoldedArea(graph, bg::FlatPatternPlacement(graph));
    ASSERT_TRUE(outline);
    const double expected = faceAreaSum(*s.part->brep(), s.faces.flangesA, s.faces.bendsA);
    EXPECT_NEAR(outline->area(), expected, 1e-3 * expected);
    const auto box = outline->tightBoundingBox();
    EXPECT_NEAR(std::max(box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y()), expected / 20, 1e-3);
}

// Bend zones that cannot be unrolled give an empty area, each with its own message.
TEST(Unfolding, BendZonesThatCannotBeUnrolled)
{
    const Strip s = strip(profiles[0], 2, 1, 20);
    const auto &good = s.part->sheet().surfaceGraph;
    const vngraph::Edge e = *good.edges().begin();
    const vncad::Frame frame = vncad::firstBendSideFrame(e, good, e.m_source, true);
    const auto changed = [&](auto change) {
        vngeo::d3::graph::FaceGraph graph = good;
        change(graph[*graph.edges().begin()]);
        return graph;
    };
    struct Case
    {
        const char *name;
        vngeo::d3::graph::FaceGraph graph;
        bool withFrame;
        const char *message; // null: no message
    };
    const std::vector<Case> cases{
        {"no frame", good, false, "Nonvalid coordinate system for Polygoncreation"},
        {"no bend faces", changed([](auto &b) { b.upwardFaces.clear(); }), true, nullptr},
        {"no first bend line", changed([](auto &b) { b.boundaryEUsFrom.clear(); }), true,
         "Tried to create bend polygon for invalid bend strcuture. Returning empty bendPolygon"},
        {"crossing bend line",
         changed([&](auto &b) {
             const Brep &brep = *s.part->brep();
             b.boundaryEUsTo = brep.loopUseEdgeUses(brep.outerLoopUse(s.faces.flangesA[1]));
         }),
         true, "Tried to create bend polygon for invalid bend strcuture. Returning empty bendPolygon"},
        {"planar zone", changed([&](auto &b) { b.upwardFaces = {s.faces.flangesB[0]}; }), true,
         "Given bend structure not yet supported"},
    };
    for (const Case &c : cases) {
        d3test::LogCapture log("%v");
        const vngraph::Edge edge = *c.graph.edges().begin();
        const auto result = bg::area(edge, c.graph, c.withFrame ? std::optional(frame) : std::nullopt);
        EXPECT_EQ(result.area(), 0) << c.name;
        const auto lines = log.lines();
        if (c.message) {
            EXPECT_EQ(lines, std::vector<std::string>{c.message}) << c.name;
        } else {
            EXPECT_TRUE(lines.empty()) << c.name;
        }
    }
    // The intact zone unrolls to arc length x width.
    EXPECT_NEAR(bg::area(e, good, frame).area(), pi / 2 * 1 * 20, 1e-3);
}

} // namespace
