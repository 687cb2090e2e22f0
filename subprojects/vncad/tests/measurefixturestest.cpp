// The bent parts of the bend-drawing tests: each is read as one sheet whose two surface
// graphs hold a flange per flat and a bend per arc, and its analytic values agree with
// each other.

#include "measurefixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using measuretest::bentPart;

TEST(vncadMeasureFixtures, DetectionReadsEveryProfileAsOneSheet)
{
    std::vector<std::pair<std::string, double>> cases{{"box", 90}};
    for (const auto &name : measuretest::profileNames()) {
        for (const double angle : measuretest::profileAngles()) {
            cases.emplace_back(name, angle);
        }
    }
    for (const auto &[name, angle] : cases) {
        SCOPED_TRACE(name + " " + std::to_string(angle));
        const auto &fixture = bentPart(name, angle);
        ASSERT_TRUE(fixture.part);
        const auto &sheet = fixture.part->sheet();
        EXPECT_NEAR(sheet.thickness, 2, 1e-6);
        for (const auto *graph : {&sheet.surfaceGraph, &sheet.lowerSurfaceGraph}) {
            EXPECT_EQ(graph->vertexCount(), fixture.profile.flats.size());
            EXPECT_EQ(graph->edgeCount(), fixture.bendCount());
        }
    }
}

TEST(vncadMeasureFixtures, ApexesLieOnBothFlangeSides)
{
    // L at 120°: the side-A sharp of the first bend lies on y = 0 (first flange, side A)
    // at the outer leg's distance from x = 0, and the two sharps are t / cos(φ/2) apart
    // along the bisector, φ = 60°.
    const auto &l = bentPart("L", 120);
    const auto &apex = l.apexes.at(0);
    EXPECT_NEAR(apex[0][1], 0, 1e-9);
    EXPECT_NEAR(apex[1][1], -2, 1e-9);
    const double phi = std::numbers::pi / 3;
    EXPECT_NEAR(apex[0][0], 40 + 1 * std::tan(phi / 2), 1e-9);      // inner: r = 1
    EXPECT_NEAR(apex[1][0], l.outerLegs[0], 1e-9);                   // outer: r + t
    EXPECT_NEAR(std::hypot(apex[0][0] - apex[1][0], apex[0][1] - apex[1][1]), 2 / std::cos(phi / 2), 1e-9);
}

} // namespace
