// Sharp bends (inner radius 0) of kit-built Z strips unfolded with a K-factor deduction:
// one flat pattern whose length is the straight flanges plus every bend's arc at r + K t,
// as for a bend of small radius. Each surface of a Z meets one of its bends at the inner
// corner, where the bend zone has no width before the deduction.

#include "vncad/flatlayout.hpp"
#include "flatpattern.hpp"
#include "measurefixtures.hpp"
#include "vncad/unfolding.hpp"

#include <vngeo3d/d2/areaconversion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

namespace bg = vncad::bendgraph;

TEST(SharpBends, KitBuiltZUnfoldsToOneFlatOfTheDeductedLength)
{
    constexpr double t = 2;
    constexpr double width = 25;
    for (const double bendAngle : {30.0, 90.0, 135.0}) {
        for (const double r : {0.0, 0.01}) {
            measuretest::BentProfile profile;
            profile.name = "Z";
            profile.flats = {40, 30, 40};
            profile.turns = {+1, -1};
            profile.angles = {180 - bendAngle, 180 - bendAngle};
            profile.thickness = t;
            profile.innerRadius = r;
            profile.width = width;
            const measuretest::BentPart bent = measuretest::makeBentPart(profile);
            ASSERT_TRUE(bent.part) << bendAngle << " r=" << r;
            for (const bool upper : {true, false}) {
                const bg::BendGraph graph = bg::createBendGraph(bent.part, upper);
                ASSERT_EQ(boost::num_edges(graph), 2u);
                for (const double k : {0.3, 0.5, 0.7}) {
                    SCOPED_TRACE(std::to_string(bendAngle) + " degrees, r=" + std::to_string(r) + ", K=" +
                                 std::to_string(k) + (upper ? ", upper" : ", lower"));
                    const flattest::KFactorPattern pattern = flattest::kFactorFlatPattern(graph, k);
                    ASSERT_TRUE(pattern.flat);
                    const auto regions = vngeo::d2::innerOuterPolygons((*pattern.flat)[0].area, 1e-6, 1e-4, 1e-6);
                    ASSERT_EQ(regions.size(), 1u) << "the flat pattern is one piece";
                    const double length = 40 + 30 + 40 + 2 * (bendAngle * std::numbers::pi / 180) * (r + k * t);
                    EXPECT_NEAR(std::abs(regions[0].outerPolygon.signedArea()), length * width, 1e-3 * width);
                    const flattest::OutlineMeasures measures = flattest::outlineMeasures((*pattern.flat)[0].area);
                    EXPECT_NEAR(measures.rectLong, length, 1e-3);
                    EXPECT_NEAR(measures.rectShort, width, 1e-3);
                }
            }
        }
    }
}

} // namespace
