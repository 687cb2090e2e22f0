// Sharp bends (inner radius 0) of kit-built Z strips unfolded with a K-factor deduction:
// one flat pattern whose length is the straight flanges plus every bend's arc at r + K t,
// as for a bend of small radius. Each surface of a Z meets one of its bends at the inner
// corner, where the bend zone has no width before the deduction. An L-bracket whose outer
// corner is rounded smaller than the thickness, its inner corner drawn sharp or as a strip
// face far narrower than any tolerance, as some writers put it.

#include "bracketfixture.hpp"
#include "vncad/flatlayout.hpp"
#include "flatpattern.hpp"
#include "measurefixtures.hpp"
#include "sheetfixtures.hpp"
#include "vncad/partdetection.hpp"
#include "vncad/unfolding.hpp"

#include "vngeo3d/d2/areaconversion.hpp"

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

// The bracket's sheet is found alike whether its inner corner is sharp or a strip of
// 1e-6 (whose region the kit makes) or of 3e-8 (below the model's precision, whose region
// it refuses): two flanges and one bend on each side, the strip one of the bend's faces
// so that the sheet covers the whole solid, and the inner side unfolds to the flanges'
// inner lengths plus the bend's arc at K t.
TEST(SharpBends, LBracketWithAStripAtItsInnerCornerIsTheSharpOne)
{
    const sheettest::LBracket dimensions;
    const double t = dimensions.thickness;
    const double hole = std::numbers::pi * dimensions.holeDiameter * dimensions.holeDiameter / 4;
    for (const double strip : {0.0, 1e-6, 3e-8}) {
        sheettest::LBracket bracket;
        bracket.innerSliver = strip;
        const auto brep = sheettest::brepOf(sheettest::lBracket(bracket));
        const vncad::PartList parts = vncad::detectSheetParts(*brep, true);
        ASSERT_EQ(parts.size(), 1u) << strip;
        const auto part = std::make_shared<const vncad::Part>(parts.front());
        ASSERT_TRUE(part->hasSheet()) << strip;
        const vncad::Sheet &sheet = part->sheet();
        EXPECT_EQ(sheet.thickness, t);
        for (const auto *graph : {&sheet.surfaceGraph, &sheet.lowerSurfaceGraph}) {
            EXPECT_EQ(graph->vertexCount(), 2u) << strip;
            EXPECT_EQ(graph->edgeCount(), 1u) << strip;
        }
        EXPECT_GE(part->sheetAreaRatio(), 1 - 1e-9) << strip;
        const bg::BendGraph graph = bg::createBendGraph(part, false);
        ASSERT_EQ(boost::num_edges(graph), 1u);
        for (const double k : {0.33, 0.5}) {
            SCOPED_TRACE("strip " + std::to_string(strip) + ", K=" + std::to_string(k));
            const flattest::KFactorPattern pattern = flattest::kFactorFlatPattern(graph, k);
            ASSERT_TRUE(pattern.flat);
            const double length =
                (dimensions.baseLength - t) + (dimensions.uprightHeight - t) + std::numbers::pi / 2 * k * t;
            const flattest::OutlineMeasures measures = flattest::outlineMeasures((*pattern.flat)[0].area);
            EXPECT_NEAR(measures.rectLong, length, 1e-3);
            EXPECT_NEAR(measures.rectShort, dimensions.width, 1e-3);
            // The region's area sums chords 1e-4 of its extent long on the holes' circles.
            EXPECT_NEAR((*pattern.flat)[0].area.area(), length * dimensions.width - 6 * hole,
                        6 * std::numbers::pi * dimensions.holeDiameter * 1e-4 * length);
        }
    }
}

} // namespace
