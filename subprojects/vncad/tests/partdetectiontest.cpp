// The readings of a solid as sheet metal and as a tube and their ranking by covered
// area; the prism-body grouping of a sheet's bend lines.

#include "circulartube.hpp"
#include "sheetdetection.hpp"
#include "vncad/partdetection.hpp"
#include "vncad/prismbody.hpp"
#include "sheetfixtures.hpp"
#include "tubefixtures.hpp"

#include "d3support.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

using sheettest::brepOf;
using vngeo::d3::Brep;
using vngeo::d3::EdgeDescriptor;
using vngeo::d3::FaceUseDescriptor;

std::vector<int> leadingAlternatives(const vncad::PartList &parts)
{
    std::vector<int> kinds;
    for (const vncad::Part &p : parts) {
        kinds.push_back(p.featureCount() == 0 ? -1 : static_cast<int>(p.feature(0).index()));
    }
    return kinds;
}

constexpr int sheetKind = 0;
constexpr int tubeKind = 5;

TEST(vncadPartInterpretations, SheetPartReadsAsSheetFirst)
{
    const auto brep = brepOf(sheettest::bentStrip({40, 30, 40}, {+1, +1}, 2, 3, 50));
    EXPECT_TRUE(vncad::detectCircularTubeParts(*brep).empty());
    const auto parts = vncad::detectParts(*brep, true);
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(leadingAlternatives(parts).front(), sheetKind);
    EXPECT_EQ(parts.front().brep(), brep);
    // Flanges and bends count, the side faces do not: the two profile faces (normal z)
    // and the two 2 x 50 end faces.
    double sides = 0;
    for (unsigned f = 0; f < brep->faceCount(); ++f) {
        const vngeo::d3::FaceDescriptor face(f);
        const auto n = brep->faceNormal(face, 0.5, 0.5);
        const double area = brep->tessellatedFaceArea(face);
        if (brep->isPlanar(face) && (std::abs(n.z()) > 0.999 || (std::abs(n.x()) > 0.999 && area < 200))) {
            sides += area;
        }
    }
    const double total = vncad::detail::shellArea(*brep);
    EXPECT_NEAR(vncad::detail::featureAreaShare(parts.front(), 1 / total), 1 - sides / total, 1e-9);
}

TEST(vncadPartInterpretations, TubeReadsAsTubeFirst)
{
    const auto brep = brepOf(tubetest::tube(10, 8, 100));
    const auto parts = vncad::detectParts(*brep, true);
    // The two end rings a tube length apart also read as a thick sheet, behind the tube.
    EXPECT_EQ(leadingAlternatives(parts), (std::vector<int>{tubeKind, sheetKind}));
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts.front().featureCount(), 1u);
    // Walls over everything: the end faces do not count.
    const double walls = 2 * std::numbers::pi * (10 + 8) * 100;
    const double ends = 2 * std::numbers::pi * (100 - 64);
    EXPECT_NEAR(vncad::detail::featureAreaShare(parts.front(), 1 / vncad::detail::shellArea(*brep)),
                walls / (walls + ends), 1e-3);
}

// A tube with one face per wall, and a sheet over the same B-rep whose upper surface is
// those two faces: both readings cover exactly the same area.
struct EqualReadings
{
    std::shared_ptr<const Brep> brep = brepOf(tubetest::tube(10, 8, 100, 1));
    vncad::CircularTube tube = *vncad::detectCircularTube(*brep);

    vncad::Part sheetPart() const
    {
        vncad::Sheet sheet(brep);
        sheet.surfaceGraph = vngeo::d3::graph::FaceGraph(brep);
        vncad::FaceUses walls = tube.outerFaceUses();
        walls.insert(walls.end(), tube.innerFaceUses().begin(), tube.innerFaceUses().end());
        sheet.surfaceGraph.addNode({walls});
        std::vector<vncad::Feature> features;
        features.emplace_back(std::move(sheet));
        return vncad::Part(*brep, std::move(features));
    }
    vncad::Part tubePart() const { return vncad::Part(*brep, {vncad::Feature(tube)}); }
};

TEST(vncadPartInterpretations, EqualSharesKeepTheirOrder)
{
    const EqualReadings readings;
    const double reciprocal = 1 / vncad::detail::shellArea(*readings.brep);
    ASSERT_EQ(vncad::detail::featureAreaShare(readings.sheetPart(), reciprocal),
              vncad::detail::featureAreaShare(readings.tubePart(), reciprocal));
    EXPECT_EQ(leadingAlternatives(vncad::featureAreaRatios({readings.sheetPart(), readings.tubePart()})),
              (std::vector<int>{sheetKind, tubeKind}));
    EXPECT_EQ(leadingAlternatives(vncad::featureAreaRatios({readings.tubePart(), readings.sheetPart()})),
              (std::vector<int>{tubeKind, sheetKind}));
}

TEST(vncadPartInterpretations, RejectedSheetAndFormedFeatureHaveShareZero)
{
    const EqualReadings readings;
    const double reciprocal = 1 / vncad::detail::shellArea(*readings.brep);
    const vncad::Part rejected(*readings.brep, {});
    const vncad::Part protrusion(*readings.brep, {vncad::Feature(vncad::Protrusion{})});
    EXPECT_EQ(vncad::detail::featureAreaShare(rejected, reciprocal), 0);
    EXPECT_EQ(vncad::detail::featureAreaShare(protrusion, reciprocal), 0);
    EXPECT_EQ(leadingAlternatives(vncad::featureAreaRatios({rejected, readings.tubePart()})),
              (std::vector<int>{tubeKind, -1}));
    EXPECT_TRUE(vncad::featureAreaRatios({}).empty());
}

// ---- thickness precision and turned solids ---------------------------------------------

// The decimal number's own double (strtod rounds correctly), as the rounded value must be.
double decimal(const char *text)
{
    return std::strtod(text, nullptr);
}

TEST(vncadModelPrecision, LengthsComeBackAsTheirDecimals)
{
    struct Row
    {
        double length;
        double tolerance;
        const char *expected;
    };
    const std::vector<Row> rows{
        {6.000000000000001, 1e-7, "6"},         {5.999999999999999, 1e-7, "6"},
        {7.1160000000000005, 1e-7, "7.116"},    {7.800000000000001, 1e-6, "7.8"},
        {0.30000000000000004, 1e-8, "0.3"},     {2.00000004, 1e-7, "2"},
        {2.00000006, 1e-7, "2.0000001"},        {1.23456789, 1e-4, "1.2346"},
        {1.23456789, 2e-5, "1.23457"},          {1.23456789, 9.99e-5, "1.23457"},
        {-0.8000000000000002, 1e-7, "-0.8"},    {135.00000000000003, 1e-7, "135"},
        {2.54, 0.5, "2.5"},                      {137.0, 20, "140"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(vncad::atModelPrecision(row.length, row.tolerance), decimal(row.expected))
            << row.length << " at " << row.tolerance;
    }
    // Every thousandth up to 100 mm, a few ulps off either way, comes back as itself.
    for (int k = 1; k <= 100000; ++k) {
        const std::string text = std::to_string(k / 1000) + "." + std::to_string(1000 + k % 1000).substr(1);
        const double exact = decimal(text.c_str());
        for (const double noisy : {std::nextafter(std::nextafter(exact, 0.0), 0.0), exact, std::nextafter(exact, 1e9)}) {
            ASSERT_EQ(vncad::atModelPrecision(noisy, 1e-7), exact) << text;
        }
    }
    // No tolerance to go by: the length as it is.
    for (const double tolerance : {0.0, -1e-7, std::nan(""), HUGE_VAL}) {
        EXPECT_EQ(vncad::atModelPrecision(6.000000000000001, tolerance), 6.000000000000001) << tolerance;
    }
}

// A plate turned about awkward axes: its faces' distance comes out a few ulps off 6 on some
// of them; the part's sheet holds 6 itself on every one.
TEST(vncadModelPrecision, SheetPartOfATurnedPlateIsSixThick)
{
    bool noisy = false;
    for (int k = 0; k < 8; ++k) {
        const double a = 0.1 + 0.37 * k;
        brepkit::Placement turned;
        turned.origin = {0.1 * k, -0.7, 1.3};
        turned.xAxis = {std::cos(a), std::sin(a) * 0.6, std::sin(a) * 0.8};
        turned.yAxis = {-std::sin(a), std::cos(a) * 0.6, std::cos(a) * 0.8};
        const auto brep = brepOf(sheettest::box(0, 0, 0, 60, 40, 6).transformed(turned).value());
        const auto raw = vncad::detectSheet(*brep, true);
        ASSERT_TRUE(raw) << k;
        noisy = noisy || raw->thickness != 6.0;
        const auto parts = vncad::detectSheetParts(*brep, true);
        ASSERT_EQ(leadingAlternatives(parts), std::vector<int>{sheetKind}) << k;
        EXPECT_EQ(parts.front().sheet().thickness, 6.0) << k;
    }
    EXPECT_TRUE(noisy) << "no placement measured the thickness off 6";
}

TEST(vncadSolidOfRevolution, TurnedSolidsAboutTheirAxisOnly)
{
    brepkit::Placement moved;
    moved.origin = {12, -3, 40};
    moved.xAxis = {0, 0.6, 0.8};
    moved.yAxis = {0, -0.8, 0.6};
    brepkit::Placement farAway = moved;
    farAway.origin = {7300, -5100, 2900};
    const vngeo::Vector<double, 3> z{0, 0, 1};
    // The z axis of the moved solids: x of the placement crossed with y.
    const vngeo::Vector<double, 3> movedZ{1, 0, 0};
    struct Row
    {
        const char *name;
        brepkit::Solid solid;
        bool turned;
    };
    const std::vector<Row> rows{
        {"tube in halves", tubetest::tube(10, 8, 100), true},
        {"tube, seamed walls", tubetest::tube(10, 8, 100, 1), true},
        {"washer", tubetest::tube(3.5, 1.6, 0.5), true},
        {"round bar", tubetest::bar(11.25, 135), true},
        {"half pipe", tubetest::halfPipe(10, 8, 100), false},
        {"rectangular tube", tubetest::rectangularTube(40, 30, 2, 1, 100), false},
        {"box", sheettest::box(-10, -10, 0, 10, 10, 135), false},
        {"drilled tube", tubetest::drilled(tubetest::tube(10, 8, 100), {{{0, 0, 50}, {1, 0, 0}, 2, 15}}), false},
    };
    for (const Row &row : rows) {
        const auto brep = brepOf(row.solid);
        EXPECT_EQ(vncad::isSolidOfRevolution(*brep, z), row.turned) << row.name;
        EXPECT_EQ(vncad::isSolidOfRevolution(*brep, 3.0 * z), row.turned) << row.name << ", longer direction";
        EXPECT_FALSE(vncad::isSolidOfRevolution(*brep, {1, 0, 0})) << row.name << " about x";
        const auto placed = brepOf(row.solid.transformed(moved).value());
        EXPECT_EQ(vncad::isSolidOfRevolution(*placed, movedZ), row.turned) << row.name << ", moved";
        // Far from the origin the face points' coordinates dwarf the tolerance: no rounding
        // may rule out the axis of a turned solid there.
        const auto far = brepOf(row.solid.transformed(farAway).value());
        EXPECT_EQ(vncad::isSolidOfRevolution(*far, movedZ), row.turned) << row.name << ", far away";
    }
    const auto tube = brepOf(tubetest::seamedTube(10, 8, 100, 2.5, {1, 2, 2}));
    EXPECT_TRUE(vncad::isSolidOfRevolution(*tube, {1, 2, 2}));
    EXPECT_FALSE(vncad::isSolidOfRevolution(*tube, z));
    EXPECT_FALSE(vncad::isSolidOfRevolution(*tube, {0, 0, 0}));
}

// ---- prism bodies ---------------------------------------------------------------------

struct Strip
{
    std::vector<double> legs;
    std::vector<int> turns;
    std::shared_ptr<const Brep> brep = brepOf(sheettest::bentStrip(legs, turns, 2, 3, 50));
    vncad::Sheet sheet = sheettest::stripSheet(brep, sheettest::stripFaces(*brep, legs, turns, 2, 3, 50), 2);
};

TEST(vncadPrismBody, UProfileIsOneGroupAlongTheExtrusion)
{
    const Strip u{{40, 30, 40}, {+1, +1}};
    const auto groups = vncad::prismBodyProfile(u.sheet);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups.front().size(), 2u);
    // In bend order: each the line where its bend meets the following flange.
    std::vector<EdgeDescriptor> lines;
    for (const auto &bend : u.sheet.surfaceGraph.edges()) {
        lines.push_back(u.brep->edge(u.sheet.surfaceGraph[bend].boundaryEUsTo.front()));
    }
    EXPECT_EQ(groups.front(), lines);
    const auto direction = vncad::prismBodyDirection(u.sheet, groups.front().back());
    EXPECT_NEAR(std::abs(direction.z()), 1, 1e-12);
    EXPECT_NEAR(vngeo::norm(direction), 1, 1e-12);

    const Strip flat{{80}, {}};
    EXPECT_TRUE(vncad::prismBodyProfile(flat.sheet).empty());
}

TEST(vncadPrismBody, CurvedBendLinesAreLeftOut)
{
    Strip u{{40, 30, 40}, {+1, +1}};
    // Let each bend in turn end on one of its bend face's arcs instead of its line.
    std::vector<vngraph::Edge> bends(u.sheet.surfaceGraph.edges().begin(), u.sheet.surfaceGraph.edges().end());
    const auto arcOf = [&](const vngraph::Edge &bend) {
        const FaceUseDescriptor face = u.sheet.surfaceGraph[bend].upwardFaces.front();
        for (const auto use : u.brep->loopUseEdgeUses(u.brep->outerLoopUse(face))) {
            if (u.brep->isCircularEdge(u.brep->edge(use))) {
                return use;
            }
        }
        throw std::runtime_error("bend face without an arc");
    };
    const EdgeDescriptor secondLine = u.brep->edge(u.sheet.surfaceGraph[bends[1]].boundaryEUsTo.front());
    u.sheet.surfaceGraph[bends[0]].boundaryEUsTo = {arcOf(bends[0])};
    EXPECT_EQ(vncad::prismBodyProfile(u.sheet), (std::vector<std::vector<EdgeDescriptor>>{{secondLine}}));
    u.sheet.surfaceGraph[bends[1]].boundaryEUsTo = {arcOf(bends[1])};
    EXPECT_TRUE(vncad::prismBodyProfile(u.sheet).empty());
}

// The electronics-box shell: one bend along x, and along z a long bend and, on the other
// side, two short bends of the tabs beyond one bend face.
TEST(vncadPrismBody, ShellBentInTwoDirectionsIsTwoGroups)
{
    const auto brep = d3test::onlyBrep(d3test::readFile(d3test::stepSample("ender3_Sheetmetal_enclosure_bottom.step")));
    const auto sheet = vncad::detectSheet(*brep, false);
    ASSERT_TRUE(sheet);
    const auto groups = vncad::prismBodyProfile(*sheet);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 1u);
    EXPECT_EQ(groups[1].size(), 3u);
    const auto a = vncad::prismBodyDirection(*sheet, groups[0].front());
    const auto b = vncad::prismBodyDirection(*sheet, groups[1].front());
    EXPECT_NEAR(vngeo::dot(a, b), 0, 1e-6);
}

} // namespace
