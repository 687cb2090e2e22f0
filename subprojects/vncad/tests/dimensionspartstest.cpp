// The dimensions of kit-built bent parts, measured through the face graph and the
// measurement graph of their one bend step and seen along the bend lines (+z).

#include "measure/dimensions.hpp"
#include "measure/measurementfacegraph.hpp"
#include "measure/measurementgraph.hpp"
#include "measure/measurementstep.hpp"
#include "measurefixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>

namespace {

constexpr double fontSize = 30;

struct Drawn
{
    std::vector<std::string> angles;
    std::vector<std::string> flangeLengths;
    std::vector<std::string> overall;
};

// The labels that each builder adds to one scene, in the order of the scene assembly.
Drawn drawnLabels(const measuretest::BentPart &part)
{
    const vncad::MeasurementFaceGraph faceGraph(part.part->sheet());
    const vncad::MeasurementStep step(faceGraph, {}, {});
    const vncad::MeasurementGraph graph = vncad::computeMeasurementGraph(*part.brep, step);

    vncad::MeasurementRenderer renderer;
    renderer.camera = {{0, 0, 200}, {0, 0, 0}, {0, 1, 0}};
    renderer.viewSystem = vngeo::d3::cameraCoordinateSystem(renderer.camera);

    vngeo::d2::Scene scene;
    const double unitsPerPixel = 0.1;
    Drawn drawn;
    std::size_t seen = 0;
    auto newLabels = [&](std::vector<std::string> &into) {
        for (; seen < scene.texts.size(); ++seen) {
            into.push_back(scene.texts[seen].value.text);
        }
    };
    vncad::addAngleDimensions(scene, graph, renderer, fontSize, unitsPerPixel);
    newLabels(drawn.angles);
    vncad::addFlangeLengthDimensions(scene, graph, renderer, fontSize, unitsPerPixel);
    newLabels(drawn.flangeLengths);
    vncad::addOverallDimensions(scene, *part.brep, graph, renderer, fontSize, unitsPerPixel);
    newLabels(drawn.overall);
    return drawn;
}

TEST(PartDimensions, BentPartsSeenAlongTheirBends)
{
    struct Case
    {
        const char *name;
        double angle;
        std::size_t angleLabels;
        const char *angleLabel;
        std::size_t flangeLabels;
        std::size_t overall;
    };
    // The U at 135 degrees has its side flanges at right angles to each other: the
    // rectangles aligned with either one are the same, and one of them is dropped.
    const Case cases[] = {
        {"L", 90, 0, "", 2, 0},
        {"L", 120, 1, "120.00\xC2\xB0", 2, 2},
        {"U", 90, 0, "", 3, 0},
        {"U", 135, 2, "135.00\xC2\xB0", 3, 1},
    };
    const std::regex reference(R"(\(\d+\.\d\d\))");
    const std::regex plain(R"(\d+\.\d\d)");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.angle));
        const measuretest::BentPart &part = measuretest::bentPart(c.name, c.angle);
        ASSERT_TRUE(part.part);
        const Drawn drawn = drawnLabels(part);
        EXPECT_EQ(drawn.angles.size(), c.angleLabels);
        for (const auto &label : drawn.angles) {
            EXPECT_EQ(label, c.angleLabel);
        }
        EXPECT_EQ(drawn.flangeLengths.size(), c.flangeLabels);
        for (const auto &label : drawn.flangeLengths) {
            EXPECT_TRUE(std::regex_match(label, plain)) << label;
        }
        EXPECT_EQ(drawn.overall.size(), c.overall);
        for (const auto &label : drawn.overall) {
            EXPECT_TRUE(std::regex_match(label, reference)) << label;
        }
    }
}

TEST(PartDimensions, EveryFlangeAndEveryObliqueBendOfEachProfile)
{
    for (const std::string &name : measuretest::profileNames()) {
        for (const double angle : measuretest::profileAngles()) {
            SCOPED_TRACE(name + " " + std::to_string(angle));
            const measuretest::BentPart &part = measuretest::bentPart(name, angle);
            ASSERT_TRUE(part.part);
            const Drawn drawn = drawnLabels(part);
            EXPECT_EQ(drawn.flangeLengths.size(), part.profile.flats.size());
            EXPECT_EQ(drawn.angles.size(), angle == 90 ? 0 : part.bendCount());
        }
    }
    // A ring of flanges has no end flange to measure from.
    const measuretest::BentPart &box = measuretest::bentPart("box");
    ASSERT_TRUE(box.part);
    const Drawn drawn = drawnLabels(box);
    EXPECT_EQ(drawn.flangeLengths.size(), 4u);
    EXPECT_TRUE(drawn.angles.empty());
    EXPECT_TRUE(drawn.overall.empty());
}

TEST(PartDimensions, EndFlangesOfARightAngleMeasureToTheVirtualSharp)
{
    // On the outer surface the outer leg, on the inner one the outer leg less t.
    const measuretest::BentPart &part = measuretest::bentPart("L", 90);
    ASSERT_TRUE(part.part);
    std::vector<std::string> expected;
    for (const double leg : part.outerLegs) {
        for (const double value : {leg, leg - part.profile.thickness}) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", value);
            expected.push_back(text);
        }
    }
    for (const auto &label : drawnLabels(part).flangeLengths) {
        EXPECT_THAT(expected, testing::Contains(label));
    }
}

} // namespace
