// The measurement graph of the shared STEP samples, every bend of a part in one step:
// the angles and flange lengths that the makers' drawings give.

#include "measure/measurementgraph.hpp"
#include "sampleparts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

struct Measured
{
    std::map<long, int> angles;  // included angle (rounded to 0.01°) -> bends, both surfaces
    std::map<long, int> lengths; // flange length (rounded to 0.01) -> flanges, first surface
};

long hundredths(double x) { return std::lround(x * 100); }

Measured measureSample(const char *file)
{
    const auto part = sampletest::samplePart(file);
    EXPECT_TRUE(part) << file;
    Measured m;
    if (!part) {
        return m;
    }
    const vncad::MeasurementFaceGraph faces(part->sheet());
    const vncad::MeasurementStep step(faces, {false, {}}, {false, {}});
    const vncad::MeasurementGraph graph = vncad::computeMeasurementGraph(*part->brep(), step);
    EXPECT_EQ(graph.edgeCount(), faces.graph.edgeCount()) << "every bend once";
    for (const auto &e : graph.edges()) {
        ++m.angles[hundredths(graph[e].first.Angle)];
        EXPECT_NEAR(graph[e].first.Angle, graph[e].second.Angle, 1e-6);
    }
    for (const auto v : graph.vertices()) {
        ++m.lengths[hundredths(graph[v].first.length)];
    }
    return m;
}

TEST(vncadMeasurementGraphSamples, FrontPanelHasFourRightAngles)
{
    // Four 20 mm flanges (outer) on R 2.4, t 2: 15.6 of flat each.
    Measured m = measureSample("openamr_MMP.00.00.00.001_Front_panel.STEP");
    EXPECT_EQ(m.angles, (std::map<long, int>{{9000, 4}}));
    EXPECT_EQ(m.lengths[1560], 4);
}

TEST(vncadMeasurementGraphSamples, CoverShowsItsObtuseBends)
{
    Measured m = measureSample("openamr_MMP.01.00.00.001_Cover.STEP");
    // 6 × 90°, 2 × "Down 42" (138° included, 138.11 as modelled), 2 × 180° hems.
    EXPECT_EQ(m.angles, (std::map<long, int>{{0, 2}, {9000, 6}, {13811, 2}}));
}

} // namespace
