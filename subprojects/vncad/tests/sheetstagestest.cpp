// The stages of finding the sheet, on solids built here: plates, bent strips, tabs on one
// bend line, a closed profile and a solid of two bodies.

#include "vncad/bend.hpp"
#include "faceviews.hpp"
#include "sheetdetection.hpp"
#include "sheetfixtures.hpp"
#include "sheetstages.hpp"
#include "vncad/vncadexception.hpp"

#include "vnstd/vngraphviews.hpp"
#include "vnstd/vnlog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

namespace {

using namespace sheettest;
using namespace vncad::detail;
using vncad::FaceUses;
using vngeo::d3::FaceDescriptor;
using vngeo::d3::graph::FaceGraph;
using V3 = vngeo::Vector<double, 3>;
using P3 = vngeo::Point<double, 3>;
constexpr double pi = std::numbers::pi;

brepkit::Solid solidOf(brepkit::Result<brepkit::Solid> r)
{
    if (!r) {
        throw std::runtime_error(r.error().message);
    }
    return std::move(r).value();
}

brepkit::Solid cut(const brepkit::Solid &a, const brepkit::Solid &b)
{
    return solidOf(brepkit::boolean(a, b, brepkit::BooleanOperation::subtract));
}

// The first cylinder face of the solid.
FaceUseDescriptor curvedUse(const Brep &brep)
{
    for (unsigned f = 0; f < brep.faceCount(); ++f) {
        if (!brep.isPlanar(FaceDescriptor(f))) {
            return FaceUseDescriptor(2 * f);
        }
    }
    throw std::runtime_error("no curved face");
}

FaceUseDescriptor useAt(const Brep &brep, const P3 &p, const V3 &outward)
{
    const int f = faceAt(brep, p);
    if (f < 0) {
        throw std::runtime_error("no face at the point");
    }
    return outwardUse(brep, f, outward);
}

// A 10 x 10 plate, 2 thick, with a hole of radius 2 in the middle.
std::shared_ptr<const Brep> plateWithHole()
{
    brepkit::Placement at;
    at.origin = {5, 5, -1};
    return brepOf(cut(box(0, 0, 0, 10, 10, 2), solidOf(brepkit::makeCylinder(at, 2, 4))));
}

// Captures the error lines of the process-wide logger while it lives.
class ErrorLog
{
public:
    ErrorLog() { vnlog::addStreamSink(stream, 4); }
    ~ErrorLog() { vnlog::clearSinks(); }
    [[nodiscard]] std::string text() const
    {
        spdlog::default_logger()->flush();
        return stream.str();
    }

private:
    std::ostringstream stream;
};

std::size_t flangeCount(const FaceGraph &g)
{
    std::size_t n = 0;
    for (const auto v : g.vertices()) {
        n += g[v].upwardFaces.empty() ? 0 : 1;
    }
    return n;
}

std::vector<double> bendAngles(const FaceGraph &g)
{
    std::vector<double> angles;
    for (const auto &e : g.edges()) {
        angles.push_back(vncad::bendAngleAndRadius(e, g).first);
    }
    return angles;
}

// ---- planar face polygons

TEST(PlanarFacePolygons, OutlinesOfAPlateWithAHole)
{
    const auto brep = plateWithHole();
    const auto table = planarFaceToIopMap(*brep);
    ASSERT_EQ(table.size(), brep->faceUseCount());
    const FaceUseDescriptor top = useAt(*brep, {5, 5, 2}, {0, 0, 1});
    const auto &outline = table[top.value()].get();
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->innerPolygons.size(), 1u);
    EXPECT_NEAR(outline->area(), 100 - pi * 4, 0.05);
    // Both uses of the face: mirror images with the same area.
    const auto &other = table[Brep::oppositeFaceUse(top).value()].get();
    ASSERT_TRUE(other);
    EXPECT_NEAR(std::abs(other->outerPolygon.signedArea()), std::abs(outline->outerPolygon.signedArea()), 1e-9);
    // The hole's wall has no outline.
    const FaceUseDescriptor wall = curvedUse(*brep);
    EXPECT_FALSE(table[wall.value()].get());

    // Holes are not subtracted; a cylinder counts 0.
    FaceGraph graph(brep);
    graph.addNode({{top, wall}});
    EXPECT_NEAR(surfaceGraphPolygonArea(graph, table), 100, 1e-6);
}

// ---- opposite faces and sheet sides

TEST(OppositeFaces, OfAPlate)
{
    const auto brep = brepOf(box(0, 0, 0, 40, 30, 2));
    const auto table = planarFaceToIopMap(*brep);
    SheetSearchContext context{*brep, table, {}};
    const FaceUseDescriptor top = useAt(*brep, {20, 15, 2}, {0, 0, 1});
    const FaceUseDescriptor bottom = useAt(*brep, {20, 15, 0}, {0, 0, -1});
    struct Row
    {
        const char *name;
        double thickness;
        std::vector<FaceUseDescriptor> faces;
        double found;
    };
    for (const Row &row : {Row{"finds the thickness", 0, {bottom}, 2}, Row{"at the thickness", 2, {bottom}, 2},
                           Row{"at another thickness", 3, {}, 0}, Row{"negative", -1, {}, 0}}) {
        const auto result = oppositeFaceUses({top}, *brep, context, row.thickness);
        EXPECT_EQ(std::vector<FaceUseDescriptor>(result.faceUses.begin(), result.faceUses.end()), row.faces) << row.name;
        EXPECT_NEAR(result.thickness, row.found, 1e-9) << row.name;
    }
    // The overlap of each pair is computed once.
    EXPECT_EQ(context.overlapCache.size(), 1u);
}

TEST(OppositeFaces, NoneForACylinderOrOutlinesThatDoNotOverlap)
{
    const auto pipe = plateWithHole();
    const auto table = planarFaceToIopMap(*pipe);
    SheetSearchContext context{*pipe, table, {}};
    const auto wall = curvedUse(*pipe);
    EXPECT_TRUE(oppositeFaceUses({wall}, *pipe, context, 0).faceUses.empty());

    // Two plates side by side, offset in height: parallel at 2 but never opposite.
    const auto steps = brepOf(solidOf(brepkit::compound({box(0, 0, 0, 10, 10, 1), box(20, 0, 3, 30, 10, 4)})));
    const auto stepTable = planarFaceToIopMap(*steps);
    SheetSearchContext stepContext{*steps, stepTable, {}};
    const auto lowTop = useAt(*steps, {5, 5, 1}, {0, 0, 1});
    EXPECT_NEAR(oppositeFaceUses({lowTop}, *steps, stepContext, 0).thickness, 1, 1e-9);
    EXPECT_TRUE(oppositeFaceUses({lowTop}, *steps, stepContext, 2).faceUses.empty());
}

TEST(SheetSides, PlateSplitIntoCoplanarFaces)
{
    const auto brep =
        brepOf(solidOf(brepkit::boolean(box(0, 0, 0, 20, 10, 2), box(20, 0, 0, 40, 10, 2), brepkit::BooleanOperation::unite)));
    const auto table = planarFaceToIopMap(*brep);
    SheetSearchContext context{*brep, table, {}};
    const FaceUseDescriptor left = useAt(*brep, {10, 5, 2}, {0, 0, 1});
    const FaceUseDescriptor right = useAt(*brep, {30, 5, 2}, {0, 0, 1});
    ASSERT_NE(left, right) << "the union keeps the top split";
    const FaceUses allowed = planarShellFaceUses(*brep);
    const auto [a, b] = growSheetSurfaces(left, allowed, *brep, context, 2);
    FaceUses sideA = a->faceUses;
    std::sort(sideA.begin(), sideA.end());
    FaceUses expected{left, right};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sideA, expected);
    EXPECT_FALSE(b->faceUses.empty());
    EXPECT_EQ(b->opposite.lock(), a);
    for (const FaceUseDescriptor u : b->faceUses) {
        EXPECT_LT(vncad::detail::orientedFaceNormal(*brep, u, 0.5, 0.5)[2], -0.99);
    }

    // The whole pipeline: one flat sheet whose one flange holds both top faces.
    const auto sheet = vncad::detectSheet(*brep, false);
    ASSERT_TRUE(sheet);
    EXPECT_NEAR(sheet->thickness, 2, 1e-9);
    EXPECT_EQ(sheet->surfaceGraph.vertexCount(), 1u);
    EXPECT_EQ(sheet->surfaceGraph.edgeCount(), 0u);
}

// ---- surface relations

TEST(SurfaceRelations, FlatPlatePairsItsSidesAndEmptiesTheRim)
{
    const auto brep = brepOf(box(0, 0, 0, 40, 30, 2));
    const auto table = planarFaceToIopMap(*brep);
    SheetSearchContext context{*brep, table, {}};
    const auto relations = calculateSurfaceRelations(*brep, context, nullptr, 2);
    const auto top = relations->at(useAt(*brep, {20, 15, 2}, {0, 0, 1}));
    const auto bottom = relations->at(useAt(*brep, {20, 15, 0}, {0, 0, -1}));
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(top->opposite.lock(), bottom);
    EXPECT_EQ(relations->at(useAt(*brep, {0, 15, 1}, {-1, 0, 0})), nullptr);
    EXPECT_EQ(relations->size(), 6u);
    // A thickness no faces have relates nothing.
    EXPECT_TRUE(calculateSurfaceRelations(*brep, context, nullptr, 5)->empty());
}

TEST(SurfaceRelations, InputErrors)
{
    const auto brep = brepOf(box(0, 0, 0, 40, 30, 2));
    const auto table = planarFaceToIopMap(*brep);
    SheetSearchContext context{*brep, table, {}};
    auto preferences = std::make_shared<vncad::SurfaceRelations>();
    (*preferences)[FaceUseDescriptor(0)] = nullptr;
    struct Row
    {
        const char *name;
        std::shared_ptr<const vncad::SurfaceRelations> preferences;
        const char *message;
        bool logged;
    };
    for (const Row &row : {Row{"no thickness, no preferences", nullptr, "Unfinished function", false},
                           Row{"no thickness with preferences", preferences, "Non matching input", true}}) {
        const ErrorLog log;
        try {
            (void)calculateSurfaceRelations(*brep, context, row.preferences, 0);
            ADD_FAILURE() << row.name;
        } catch (const vncad::Exception &e) {
            EXPECT_EQ(std::string(e.what()), row.message) << row.name;
        }
        EXPECT_EQ(log.text().find("Please either specify a desired thickness or supply empty preferences") != std::string::npos,
                  row.logged)
            << row.name;
    }
}

// ---- whole strips

struct StripRow
{
    const char *name;
    std::vector<double> legs;
    std::vector<int> turns;
    std::size_t flanges;
    std::size_t bends;
};

TEST(SheetDetection, BentStrips)
{
    // A zero leg between opposite turns makes one bend zone of two cylinders about
    // different axes: split into two edges through an empty vertex.
    for (const StripRow &row : {StripRow{"L", {40, 30}, {+1}, 2, 1}, StripRow{"U", {40, 30, 40}, {+1, +1}, 3, 2},
                                StripRow{"Z", {40, 30, 40}, {+1, -1}, 3, 2},
                                StripRow{"hat", {20, 30, 40, 30, 20}, {+1, -1, -1, +1}, 5, 4},
                                StripRow{"double bend", {40, 0, 30}, {+1, -1}, 2, 2}}) {
        const auto brep = brepOf(bentStrip(row.legs, row.turns, 2, 3, 50));
        for (const bool merge : {false, true}) {
            const auto sheet = vncad::detectSheet(*brep, merge);
            ASSERT_TRUE(sheet) << row.name;
            EXPECT_NEAR(sheet->thickness, 2, 1e-9) << row.name;
            for (const FaceGraph *g : {&sheet->surfaceGraph, &sheet->lowerSurfaceGraph}) {
                EXPECT_EQ(flangeCount(*g), row.flanges) << row.name;
                EXPECT_EQ(g->edgeCount(), row.bends) << row.name;
                EXPECT_EQ(g->vertexCount(), row.bends + 1) << row.name;
                for (const double a : bendAngles(*g)) {
                    EXPECT_NEAR(std::abs(a), pi / 2, 1e-3) << row.name;
                }
            }
            // The same bend seen from both sides has opposite angles.
            const auto upper = bendAngles(sheet->surfaceGraph);
            const auto lower = bendAngles(sheet->lowerSurfaceGraph);
            double sum = 0;
            for (const double a : upper) {
                sum += a;
            }
            for (const double a : lower) {
                sum += a;
            }
            EXPECT_NEAR(sum, 0, 1e-6) << row.name;
        }
    }
}

TEST(SheetDetection, DoubleBendIsSplitThroughAnEmptyVertex)
{
    const auto brep = brepOf(bentStrip({40, 0, 30}, {+1, -1}, 2, 3, 50));
    const auto faces = stripFaces(*brep, {40, 0, 30}, {+1, -1}, 2, 3, 50);
    const FaceGraph joined = stripGraph(brep, faces.flangesA, {});
    FaceGraph one(brep);
    const auto a = one.addNode({{faces.flangesA[0]}});
    const auto b = one.addNode({{faces.flangesA[1]}});
    vngeo::d3::graph::EdgeBlock block;
    block.upwardFaces = {faces.bendsA[1], faces.bendsA[0]}; // listed out of contact order
    block.boundaryEUsFrom = sharedEdgeUses(*brep, {faces.flangesA[0]}, {faces.bendsA[0]});
    block.boundaryEUsTo = sharedEdgeUses(*brep, {faces.flangesA[1]}, {faces.bendsA[1]});
    one.addEdge(a, b, block);
    const FaceGraph split = splitBendEdges(one);
    ASSERT_EQ(split.vertexCount(), 3u);
    ASSERT_EQ(split.edgeCount(), 2u);
    EXPECT_TRUE(split[2].upwardFaces.empty());
    const auto first = split.findEdge(0, 2);
    const auto second = split.findEdge(2, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(split[*first].upwardFaces, FaceUses{faces.bendsA[0]});
    EXPECT_EQ(split[*second].upwardFaces, FaceUses{faces.bendsA[1]});
    EXPECT_EQ(split[*first].boundaryEUsTo, sharedEdgeUses(*brep, {faces.bendsA[0]}, {faces.bendsA[1]}));
    EXPECT_EQ(split[*second].boundaryEUsFrom, sharedEdgeUses(*brep, {faces.bendsA[1]}, {faces.bendsA[0]}));
    // A single cylinder and a sharp bend stay as they are.
    EXPECT_EQ(splitBendEdges(joined).edgeCount(), joined.edgeCount());
    const auto lShape = brepOf(bentStrip({40, 30}, {+1}, 2, 3, 50));
    const auto lFaces = stripFaces(*lShape, {40, 30}, {+1}, 2, 3, 50);
    const FaceGraph l = stripGraph(lShape, lFaces.flangesA, lFaces.bendsA);
    EXPECT_TRUE(splitBendEdges(l) == l);
}

// Two tabs bent up along one line of a base plate: the notch between them cuts the
// upright flange and its bend in two.
std::shared_ptr<const Brep> tabsOnOneBendLine()
{
    return brepOf(cut(bentStrip({40, 30}, {+1}, 2, 3, 50), box(30, -5, 20, 60, 60, 30)));
}

TEST(SheetDetection, TabsAlongOneBendLineMerge)
{
    const auto brep = tabsOnOneBendLine();
    const auto merged = vncad::detectSheet(*brep, true);
    ASSERT_TRUE(merged);
    for (const FaceGraph *g : {&merged->surfaceGraph, &merged->lowerSurfaceGraph}) {
        EXPECT_EQ(g->vertexCount(), 2u);
        ASSERT_EQ(g->edgeCount(), 1u);
        const auto &bend = g->adjacencyList()[*g->edges().begin()];
        EXPECT_EQ(bend.upwardFaces.size(), 2u) << "both pieces of the bend on one edge";
        EXPECT_EQ((*g)[1].upwardFaces.size(), 2u) << "the merged tabs come last";
    }
    // Without merging the tabs stay apart: a tree of three flanges.
    const auto apart = vncad::detectSheet(*brep, false);
    ASSERT_TRUE(apart);
    EXPECT_EQ(apart->surfaceGraph.vertexCount(), 3u);
    EXPECT_EQ(mergeSplitFlanges(apart->surfaceGraph).vertexCount(), 2u);
    // At most two vertices: nothing to merge.
    FaceGraph two(brep);
    two.addNode({{FaceUseDescriptor(0)}});
    two.addNode({{FaceUseDescriptor(2)}});
    EXPECT_TRUE(mergeSplitFlanges(two) == two);
}

TEST(SheetDetection, ClosedProfileKeepsItsRing)
{
    // A square tube: four flanges joined by four different sharp bends, no tree.
    const auto brep = brepOf(cut(box(0, 0, 0, 40, 30, 50), box(2, 2, -1, 38, 28, 51)));
    const auto table = planarFaceToIopMap(*brep);
    SheetSearchContext context{*brep, table, {}};
    const auto relations = calculateSurfaceRelations(*brep, context, nullptr, 2);
    const auto start = relations->at(useAt(*brep, {20, 0, 25}, {0, -1, 0}));
    ASSERT_TRUE(start);
    const FaceGraph ring = buildSurfaceGraph(relations, *brep, start->faceUses);
    EXPECT_EQ(ring.vertexCount(), 4u);
    EXPECT_EQ(ring.edgeCount(), 4u);
    EXPECT_TRUE(resolveSurfaceGraphCycles(ring) == ring);
    // Detection keeps the ring on both sides (the tube's end faces read as a second,
    // thick plate).
    const auto sheets = vncad::detectSheets(*brep, false);
    ASSERT_FALSE(sheets.empty());
    EXPECT_NEAR(sheets.front().thickness, 2, 1e-9);
    for (const FaceGraph *g : {&sheets.front().surfaceGraph, &sheets.front().lowerSurfaceGraph}) {
        EXPECT_EQ(g->vertexCount(), 4u);
        EXPECT_EQ(g->edgeCount(), 4u);
    }
}

// A U-profile whose middle wall is cut in two by a slot through both of its bends: the
// wall's halves B1 and B2 form the ring A, B1, C, B2. Beyond C the strip runs on through
// a double bend (two cylinders about different axes, split through an empty vertex)
// into a last flange D.
std::shared_ptr<const Brep> slottedProfileWithDoubleBend()
{
    return brepOf(cut(bentStrip({40, 30, 40, 0, 20}, {+1, +1, +1, -1}, 2, 3, 50), box(40, -5, 20, 50, 45, 30)));
}

TEST(SheetDetection, RingOfSplitFlangesResolvesIntoATree)
{
    const auto brep = slottedProfileWithDoubleBend();
    // The side graph holds the ring before it is resolved.
    const auto table = planarFaceToIopMap(*brep);
    SheetSearchContext context{*brep, table, {}};
    const auto relations = calculateSurfaceRelations(*brep, context, nullptr, 2);
    const auto start = relations->at(useAt(*brep, {20, 0, 25}, {0, 1, 0}));
    ASSERT_TRUE(start);
    const FaceGraph sides = buildSurfaceGraph(relations, *brep, start->faceUses);
    EXPECT_EQ(sides.vertexCount(), 5u);
    EXPECT_EQ(sides.edgeCount(), 5u);
    EXPECT_GT(cyclicCore(sides).vertexCount(), 0u);

    const auto sheet = vncad::detectSheet(*brep, false);
    ASSERT_TRUE(sheet);
    for (const FaceGraph *g : {&sheet->surfaceGraph, &sheet->lowerSurfaceGraph}) {
        // A, the merged wall, C, D and the empty piece vertex of the double bend.
        EXPECT_EQ(flangeCount(*g), 4u);
        EXPECT_EQ(g->vertexCount(), 5u);
        EXPECT_EQ(g->edgeCount(), 4u);
        EXPECT_TRUE(vngraph::isTree(*g));
        EXPECT_TRUE(vngraph::isConnected(*g)) << "both pieces of the double bend are carried over";
    }
}

TEST(SheetDetection, OpenBendAtTheRimIsPairedAcrossTheSheet)
{
    // The strip ends inside its bend: the bend leads from the flange to the end face.
    const auto brep = brepOf(bentStrip({40, 0}, {+1}, 2, 3, 50));
    const auto faces = stripFaces(*brep, {40, 0}, {+1}, 2, 3, 50);
    const auto table = planarFaceToIopMap(*brep);
    SheetSearchContext context{*brep, table, {}};
    vncad::Sheet sheet(brep);
    sheet.thickness = 2;
    sheet.surfaceRelations = calculateSurfaceRelations(*brep, context, nullptr, 2);
    sheet.surfaceGraph = buildSurfaceGraph(sheet.surfaceRelations, *brep, {faces.flangesA[0]});
    sheet.lowerSurfaceGraph = buildLowerSurfaceGraph(sheet.surfaceRelations, *brep, {faces.flangesB[0]}, sheet.surfaceGraph);
    ASSERT_EQ(sheet.surfaceGraph.vertexCount(), 1u) << "no flange on the far side of the bend";
    const FaceGraph upper = addOpenBends(sheet.surfaceRelations, sheet.surfaceGraph);
    ASSERT_EQ(upper.vertexCount(), 2u);
    ASSERT_EQ(upper.edgeCount(), 1u);
    EXPECT_TRUE(upper[1].upwardFaces.empty());
    const auto edge = *upper.edges().begin();
    EXPECT_EQ(edge.m_source, 0u);
    EXPECT_EQ(upper[edge].upwardFaces, FaceUses{faces.bendsA[0]});
    // Walking again from the result adds nothing: the bend is held by the graph.
    EXPECT_TRUE(addOpenBends(sheet.surfaceRelations, upper) == upper);

    const vngeo::d3::FaceDistanceMatrix distances(brep, 2);
    const vncad::Sheet aligned = alignSurfaceGraphs(sheet, distances);
    EXPECT_EQ(aligned.surfaceRelations, sheet.surfaceRelations);
    for (const FaceGraph *g : {&aligned.surfaceGraph, &aligned.lowerSurfaceGraph}) {
        EXPECT_EQ(g->vertexCount(), 2u);
        EXPECT_EQ(g->edgeCount(), 1u);
    }
    const auto [aU, rU] = vncad::bendAngleAndRadius(*aligned.surfaceGraph.edges().begin(), aligned.surfaceGraph);
    const auto [aL, rL] = vncad::bendAngleAndRadius(*aligned.lowerSurfaceGraph.edges().begin(), aligned.lowerSurfaceGraph);
    EXPECT_NEAR(aU + aL, 0, 1e-6);
    EXPECT_NEAR(std::abs(std::abs(rU + rL) - 2), 0, 1e-6);
}

TEST(SheetDetection, TwoBodiesAreNoSheet)
{
    const auto brep = brepOf(solidOf(brepkit::compound({box(0, 0, 0, 40, 30, 2), box(0, 0, 10, 40, 30, 12)})));
    try {
        (void)vncad::detectSheets(*brep, false);
        ADD_FAILURE() << "no exception";
    } catch (const vncad::Exception &e) {
        EXPECT_EQ(std::string(e.what()), "Multi-dimensional part");
    }
    const ErrorLog log;
    EXPECT_FALSE(vncad::detectSheet(*brep, false));
    EXPECT_NE(log.text().find("Multi-dimensional part"), std::string::npos) << "the failure is logged";
    EXPECT_THROW((void)planarShellFaceUses(*brep), vncad::Exception);
}

// ---- thresholds of detection

TEST(DetectionRules, Thresholds)
{
    struct ThicknessRow
    {
        double thickness;
        std::vector<double> found;
        bool isNew;
    };
    for (const ThicknessRow &row : {ThicknessRow{0.05, {}, false}, ThicknessRow{0.0501, {}, true},
                                    ThicknessRow{2.00005, {2.0}, false}, ThicknessRow{2.0002, {2.0}, true}}) {
        EXPECT_EQ(isNewThickness(row.thickness, row.found), row.isNew) << row.thickness;
    }
    EXPECT_FALSE(areSideAreasMatching(10, 8));
    EXPECT_TRUE(areSideAreasMatching(10, 8.1));
    EXPECT_TRUE(areSideAreasMatching(8.1, 10));
    EXPECT_FALSE(areSideAreasMatching(0, 0));

    // 63 face uses all seed; from 64 on only those of at least half the largest area.
    for (const std::size_t n : {63u, 64u}) {
        std::vector<FaceUseArea> areas(n, FaceUseArea{FaceUseDescriptor(0), 1.0, 0});
        areas.front().area = 10;
        areas[1].area = 5;
        sortByArea(areas);
        EXPECT_EQ(seedCount(areas), n == 63 ? 63u : 2u) << n;
    }
}

TEST(DetectionRules, AreaOrderIsStrictAndBreaksTiesByNormal)
{
    std::vector<FaceUseArea> areas{{FaceUseDescriptor(0), 5, -1}, {FaceUseDescriptor(1), 10, 0},
                                   {FaceUseDescriptor(2), 5.00005, 1}, {FaceUseDescriptor(3), 5, 1},
                                   {FaceUseDescriptor(4), 10.00001, -1}};
    sortByArea(areas);
    std::vector<unsigned> order;
    for (const auto &a : areas) {
        order.push_back(a.use.value());
    }
    EXPECT_EQ(order, (std::vector<unsigned>{1, 4, 2, 3, 0}));
}

TEST(DetectionRules, ThinPlateIsNoSheet)
{
    // The rim faces of a plate pair up as a thick plate across it; only the sheet of the
    // plate's own thickness is told apart by the bound.
    auto thicknesses = [](double t) {
        std::vector<double> found;
        for (const auto &sheet : vncad::detectSheets(*brepOf(box(0, 0, 0, 40, 30, t)), false)) {
            found.push_back(sheet.thickness);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(thicknesses(0.05), (std::vector<double>{30, 40}));
    EXPECT_EQ(thicknesses(0.06), (std::vector<double>{0.06, 30, 40}));
}

} // namespace
