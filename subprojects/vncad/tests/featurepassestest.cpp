// Pockets and countersinks told among the protrusions of kit-built plates: the boundary
// loops and countersink dimensions, the axis and wall tests, and the two passes over a
// feature list.

#include "featurefixtures.hpp"
#include "featuretests.hpp"
#include "featuretestsupport.hpp"
#include "sheetfixtures.hpp"
#include "sheetmodel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using featuretest::Countersink;
using vngeo::d3::Brep;
using P3 = vngeo::Point<double, 3>;
using V3 = vngeo::Vector<double, 3>;

constexpr double t = 2;

// A 30 x 30 plate, 2 thick, with one hole in the middle.
featuretest::DetectedPlate sunkPlate(const Countersink &sink)
{
    return featuretest::detectedPlate(featuretest::countersunkPlate(30, 30, t, {{15, 15}}, sink));
}

using featuretest::countersinkKind;
using featuretest::pocketKind;
using featuretest::protrusionKind;
using featuretest::sheetKind;

TEST(Countersinks, RecognisedFromTheRimSideOnly)
{
    struct Row
    {
        const char *name;
        Countersink sink;
        std::size_t vertices; // the sheet face, the cone and the hole
    };
    for (const Row &row : {Row{"one face each", {}, 3}, Row{"halves", {2.15, 3.3, 90, true}, 5},
                           Row{"100 degrees", {2.15, 3.3, 100, true}, 5}}) {
        const auto plate = sunkPlate(row.sink);
        const auto top = featuretest::protrusionAt(plate.sheet, t);
        const auto bottom = featuretest::protrusionAt(plate.sheet, 0);
        const auto flanges = plate.sheet.flangeFaceUses();
        EXPECT_EQ(top.protrusionGraph.vertexCount(), row.vertices) << row.name;
        EXPECT_EQ(bottom.protrusionGraph.vertexCount(), row.vertices) << row.name;
        EXPECT_TRUE(vncad::detail::isCountersinking(top, *plate.brep, flanges)) << row.name;
        EXPECT_FALSE(vncad::detail::isCountersinking(bottom, *plate.brep, flanges)) << row.name;
        // One hole seen from both sides: the same faces apart from the sheet's.
        EXPECT_EQ(vncad::detail::protrusionPartnerFaceUses(top.protrusionGraph, flanges),
                  vncad::detail::protrusionPartnerFaceUses(bottom.protrusionGraph, flanges))
            << row.name;

        const auto dims = vncad::countersinkDimensions(top, plate.sheet);
        ASSERT_TRUE(dims) << row.name;
        EXPECT_NEAR(dims->radius, 2.15, 1e-9) << row.name;
        const double coneDepth = (3.3 - 2.15) / std::tan(row.sink.angleDegrees / 2 * std::numbers::pi / 180);
        EXPECT_NEAR(dims->depth, coneDepth, 1e-9) << row.name;
        // The rim is the hole in the top face, at the rim radius.
        const auto rim = plate.brep->loopUseEdgeUses(dims->boundaryLoop);
        ASSERT_FALSE(rim.empty());
        for (const auto e : rim) {
            EXPECT_NEAR(plate.brep->edgeCircleRadius(plate.brep->edge(e)), 3.3, 1e-9) << row.name;
        }
        EXPECT_EQ(vncad::featureBoundaryLoops(top, plate.sheet).size(), 1u) << row.name;
    }
}

TEST(Countersinks, OtherHolesAreNone)
{
    // A counterbore: its wall next to the top face stands upright, and its flat bottom
    // faces along the sheet normal.
    const auto bored = featuretest::detectedPlate(featuretest::counterboredPlate(t, 2.15, 3.3, 1));
    const auto top = featuretest::protrusionAt(bored.sheet, t);
    EXPECT_GT(top.protrusionGraph.vertexCount(), 2u);
    EXPECT_FALSE(vncad::detail::isCountersinking(top, *bored.brep, bored.sheet.flangeFaceUses()));
    // A square recess has no circle to take an axis from.
    const auto recess = featuretest::detectedPlate(featuretest::recessedPlate(3, 10, 1));
    const auto sunk = featuretest::protrusionAt(recess.sheet, 3);
    EXPECT_FALSE(vncad::detail::isCountersinking(sunk, *recess.brep, recess.sheet.flangeFaceUses()));
    // ... and no circular edge for a countersink's dimensions.
    EXPECT_TRUE(vncad::featureBoundaryLoop(sunk, recess.sheet));
    EXPECT_FALSE(vncad::countersinkDimensions(sunk, recess.sheet));
}

TEST(Countersinks, NoDimensionsWithoutBoundaryLoopOrBase)
{
    const auto plate = sunkPlate({});
    auto top = featuretest::protrusionAt(plate.sheet, t);
    // Only the sheet face: no loop is bordered by the feature's faces.
    vncad::Protrusion bare = top;
    bare.protrusionGraph = vngeo::d3::graph::FaceGraph(plate.brep);
    bare.protrusionGraph.addNode(top.protrusionGraph[0]);
    EXPECT_TRUE(vncad::featureBoundaryLoops(bare, plate.sheet).empty());
    EXPECT_FALSE(vncad::featureBoundaryLoop(bare, plate.sheet));
    EXPECT_FALSE(vncad::countersinkDimensions(bare, plate.sheet));
    // A vertex that is none of its surface graph.
    vncad::Protrusion lost = top;
    lost.vertex = 99;
    EXPECT_FALSE(vncad::countersinkDimensions(lost, plate.sheet));
    EXPECT_FALSE(vncad::detail::isCountersinking(bare, *plate.brep, {}));
}

// The axis test on the edges of a box, axis along z through the origin: only circles
// centred on the axis, lines along it and lines that meet it pass.
TEST(Countersinks, AxisEdgeTest)
{
    const auto brep = sheettest::brepOf(sheettest::box(-1, 2, 0, 1, 3, 1));
    const vncad::detail::AxisLine axis{{0, 0, 0}, {0, 0, 1}};
    int along = 0;
    for (vngeo::d3::EdgeDescriptor e = 0; e < brep->edgeCount(); ++e) {
        const V3 d = brep->edgeTangent(e, 0.5);
        // Vertical edges are parallel to the axis; the others lie 2 or 3 away from it,
        // on the side where the signed measure is negative for half of them.
        const bool vertical = std::abs(d[2]) > 0.5;
        along += vertical ? 1 : 0;
        EXPECT_EQ(vncad::detail::isAxisEdge(*brep, axis, e), vertical) << "edge " << e;
    }
    EXPECT_EQ(along, 4);
    // The box edges along y at x = +-1 meet the axis's line only when moved onto it.
    const auto crossing = sheettest::brepOf(sheettest::box(0, -1, 0, 1, 1, 1));
    int meeting = 0;
    for (vngeo::d3::EdgeDescriptor e = 0; e < crossing->edgeCount(); ++e) {
        const P3 q = crossing->edgePoint(e, 0);
        const V3 d = crossing->edgeTangent(e, 0.5);
        if (std::abs(d[1]) > 0.5 && std::abs(q[0]) < 1e-12) {
            ++meeting;
            EXPECT_TRUE(vncad::detail::isAxisEdge(*crossing, axis, e)) << "edge " << e;
        }
    }
    EXPECT_EQ(meeting, 2);
}

TEST(CountersinkPass, OneFeaturePerHoleInPlace)
{
    const auto plate = sunkPlate({2.15, 3.3, 90, true});
    const auto top = featuretest::protrusionAt(plate.sheet, t);
    const auto bottom = featuretest::protrusionAt(plate.sheet, 0);
    // The same faces in another graph (a second seam edge on a hole face): a partner that
    // passes the test too.
    auto twin = top;
    const auto last = twin.protrusionGraph.vertexCount() - 1;
    twin.protrusionGraph.vngeo::d3::graph::BaseGraph::addEdge(last, last, {});
    struct Row
    {
        const char *name;
        std::vector<vncad::Feature> in;
        std::vector<std::size_t> out;
        std::size_t countersinkAt;
    };
    const std::vector<Row> rows{
        // The partner found through the lower surface fails the test and goes.
        {"rim side first", {plate.sheet, top, bottom}, {sheetKind, countersinkKind}, 1},
        {"rim side last", {plate.sheet, bottom, top}, {sheetKind, countersinkKind}, 1},
        // Without a partner the pass ends and changes nothing.
        {"no partner", {plate.sheet, top}, {sheetKind, protrusionKind}, 0},
        // Two candidates that are partners both become countersinkings.
        {"two candidates", {plate.sheet, top, twin}, {sheetKind, countersinkKind, countersinkKind}, 1},
        // A copy of a candidate is no partner of it: once its partner is gone it stays.
        {"copy", {plate.sheet, top, bottom, top}, {sheetKind, countersinkKind, protrusionKind}, 1},
    };
    for (const Row &row : rows) {
        auto features = row.in;
        vncad::classifyCountersinkings(features);
        EXPECT_EQ(featuretest::featureKinds(features), row.out) << row.name;
        if (row.countersinkAt > 0) {
            const auto &c = std::get<vncad::Countersinking>(features[row.countersinkAt]);
            EXPECT_TRUE(c.protrusionGraph == top.protrusionGraph) << row.name;
            EXPECT_EQ(c.upperSurfaceGraphFlag, top.upperSurfaceGraphFlag) << row.name;
        }
    }
}

TEST(PocketPass, FlatBottomedRecessBecomesAPocket)
{
    struct Row
    {
        const char *name;
        double depth;
        double stepSide;
        bool pocket;
    };
    for (const Row &row : {Row{"depth 1", 1.0, 0, true}, Row{"depth 0.35", 0.35, 0, true}, Row{"two bottoms", 1.0, 4, false}}) {
        const auto plate = featuretest::detectedPlate(featuretest::recessedPlate(3, 10, row.depth, row.stepSide, 1.5));
        const auto recess = featuretest::protrusionAt(plate.sheet, 3);
        vncad::FeatureList features{plate.sheet, recess};
        vncad::classifyPockets(features);
        ASSERT_EQ(features.size(), 2u) << row.name;
        ASSERT_EQ(features[1].index(), row.pocket ? pocketKind : protrusionKind) << row.name;
        if (row.pocket) {
            const auto &pocket = std::get<vncad::Pocket>(features[1]);
            EXPECT_NEAR(pocket.depth, row.depth, 1e-6) << row.name;
            EXPECT_EQ(pocket.rimLoopUses, vncad::featureBoundaryLoops(recess, plate.sheet)) << row.name;
            EXPECT_EQ(pocket.rimLoopUses.size(), 1u) << row.name;
        }
    }
}

TEST(FeaturePasses, ListsWithoutALeadingSheetStayAsTheyAre)
{
    const auto plate = sunkPlate({});
    const auto top = featuretest::protrusionAt(plate.sheet, t);
    const auto bottom = featuretest::protrusionAt(plate.sheet, 0);
    vncad::FeatureList none;
    vncad::classifyPockets(none);
    vncad::classifyCountersinkings(none);
    EXPECT_TRUE(none.empty());
    vncad::FeatureList headless{top, bottom};
    vncad::classifyPockets(headless);
    vncad::classifyCountersinkings(headless);
    EXPECT_EQ(featuretest::featureKinds(headless), (std::vector<std::size_t>{protrusionKind, protrusionKind}));
}

} // namespace

// ---- through the whole sheet model

namespace {

std::vector<std::size_t> modelKinds(const brepkit::Solid &solid, vncad::FeatureList *out = nullptr)
{
    auto plate = featuretest::detectedPlate(solid);
    auto features = vncad::createSheetModel(std::move(plate.sheet));
    auto k = featuretest::featureKinds(features);
    if (out) {
        *out = std::move(features);
    }
    return k;
}

TEST(SheetModelFeatures, PocketsAndCountersinksOfPlates)
{
    constexpr double depth = 1.25;
    vncad::FeatureList features;
    ASSERT_EQ(modelKinds(featuretest::recessedPlate(3, 10, depth), &features), (std::vector<std::size_t>{sheetKind, pocketKind}));
    EXPECT_NEAR(std::get<vncad::Pocket>(features[1]).depth, depth, 1e-6);

    ASSERT_EQ(modelKinds(featuretest::countersunkPlate(30, 30, t, {{15, 15}}, {2.15, 3.3, 90, true}), &features),
              (std::vector<std::size_t>{sheetKind, countersinkKind}));
    const auto dims = vncad::countersinkDimensions(std::get<vncad::Countersinking>(features[1]), std::get<vncad::Sheet>(features[0]));
    ASSERT_TRUE(dims);
    EXPECT_NEAR(dims->radius, 2.15, 1e-6);
    EXPECT_NEAR(dims->depth, 1.15, 1e-6);

    // Two bottoms: no pocket. A counterbore: no countersink, and no pocket from either side
    // (the hole wall reaches the other surface).
    EXPECT_EQ(modelKinds(featuretest::recessedPlate(3, 10, 1, 4, 1.5)), (std::vector<std::size_t>{sheetKind, protrusionKind}));
    EXPECT_EQ(modelKinds(featuretest::counterboredPlate(t, 2.15, 3.3, 1)),
              (std::vector<std::size_t>{sheetKind, protrusionKind, protrusionKind}));
}

} // namespace
