// Unfolding the shared STEP samples: the flat outline of each side keeps the area of that
// side's faces.

#include "flatlayout.hpp"
#include "sheetdetection.hpp"
#include "sheetmodel.hpp"
#include "unfolding.hpp"

#include <d3support.hpp>
#include <testsupport.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

namespace bg = vncad::bendgraph;

std::shared_ptr<const vncad::Part> samplePart(const char *file)
{
    const auto brep = d3test::onlyBrep(d3test::readFile(d3test::sharedStepDir() / file));
    if (!brep) {
        return nullptr;
    }
    auto sheet = vncad::detectSheet(*brep, false);
    if (!sheet) {
        return nullptr;
    }
    return std::make_shared<const vncad::Part>(*brep, vncad::createSheetModel(std::move(*sheet)));
}

// The exact area of the faces of one surface graph, each face once (two bends may share
// one bend face, as where a flange continues in two tabs).
double surfaceArea(const vngeo::d3::graph::FaceGraph &graph)
{
    std::set<vngeo::d3::FaceDescriptor> faces;
    for (const auto v : graph.vertices()) {
        for (const auto u : graph[v].upwardFaces) {
            faces.insert(vngeo::d3::Brep::face(u));
        }
    }
    for (const auto &e : graph.edges()) {
        for (const auto u : graph[e].upwardFaces) {
            faces.insert(vngeo::d3::Brep::face(u));
        }
    }
    double sum = 0;
    for (const auto f : faces) {
        sum += graph.brep()->faceArea(f);
    }
    return sum;
}

const char *const bentSamples[] = {
    "openamr_MMP.03.00.00.003_Motor_bracket.STEP",
    "openamr_MMP.00.00.00.001_Front_panel.STEP",
    "openamr_MMP.01.00.00.001_Cover.STEP",
    "ender3_Sheetmetal_enclosure_bottom.step",
};

TEST(SampleUnfolding, OutlineKeepsTheAreaOfTheSide)
{
    ZORV_REQUIRE_SHARED_DATA("step");
    for (const char *file : bentSamples) {
        const auto part = samplePart(file);
        ASSERT_TRUE(part) << file;
        for (const bool upper : {true, false}) {
            const bg::BendGraph graph = bg::createBendGraph(part, upper);
            const auto &surface = upper ? part->sheet().surfaceGraph : part->sheet().lowerSurfaceGraph;
            const double expected = surfaceArea(surface);
            const auto outline = bg::unfoldedArea(graph, bg::FlatPatternPlacement(graph));
            ASSERT_TRUE(outline) << file;
            EXPECT_NEAR(outline->area(), expected, 1e-3 * expected) << file << (upper ? " upper" : " lower");
        }
    }
}

} // namespace
