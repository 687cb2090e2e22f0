// The flat representation of sheet-metal parts: the turn to the smallest box, sliver
// removal, bend zones and lines, overlapping areas and engravings on hand-built bend
// graphs; and on parts built through the kit layer, the flat area against the solid's
// volume over its thickness (Open CASCADE's mass properties) with shapely measuring the
// contours, and the coloured flat solid.

#include "cam/partrepresentation.hpp"

#include "bendgraphfixtures.hpp"
#include "featurefixtures.hpp"
#include "flatpattern.hpp"
#include "oraclesupport.hpp"
#include "sheetfixtures.hpp"

#include "vncad/bendgraph.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/flatlayout.hpp"
#include "vncad/part.hpp"
#include "vncad/partdetection.hpp"
#include "vncad/unfolding.hpp"

#include "vngeo3d/d2/areaconversion.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/extrusion.hpp"

#include "brepkit/brepkit.hpp"
#include "brepkit/solid.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace bg = vncad::bendgraph;
using vngeo::Point2d;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;
using zorv::cam::TwoDimRepresentation;
using zorv::cam::twoDimRepresentationFromPart;
using Frame2 = vngeo::CoordinateSystem<double, 2>;
constexpr double pi = std::numbers::pi;

Polygon polygonThrough(const std::vector<Point2d> &corners)
{
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        segments.emplace_back(corners[i], corners[(i + 1) % corners.size()]);
    }
    return Polygon(std::move(segments));
}

// The w x h rectangle with its lower left corner at the origin, turned about it.
std::vector<Point2d> turnedRectangle(double w, double h, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    std::vector<Point2d> corners;
    for (const auto &[x, y] : std::vector<std::pair<double, double>>{{0, 0}, {w, 0}, {w, h}, {0, h}}) {
        corners.emplace_back(x * c - y * s, x * s + y * c);
    }
    return corners;
}

InnerOuterPolygon contourOf(Polygon outer)
{
    InnerOuterPolygon c;
    c.outerPolygon = std::move(outer);
    return c;
}

// A bend graph of one flange: the flat part itself.
bg::BendGraph plateGraph(const std::vector<InnerOuterPolygon> &contours, std::vector<vncad::ProjectedFeature> features = {})
{
    bg::BendGraph g;
    const auto v = boost::add_vertex(g);
    g[v].area = vngeo::d2::createArea(contours);
    g[v].projectedFeatures = std::move(features);
    g[boost::graph_bundle].part = bendgraphtest::sheetPart(2);
    return g;
}

vngeo::Box2d outerBox(const TwoDimRepresentation &rep)
{
    vngeo::Box2d box;
    for (const auto &c : rep.innerOuterPolygons) {
        box = vngeo::united(box, c.outerPolygon.boundingBox());
    }
    return box;
}

Frame2 turn(double angle)
{
    return bendgraphtest::frame(0, 0, angle);
}

void expectFrame(const Frame2 &actual, const Frame2 &expected, const std::string &name)
{
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(actual.origin[i], expected.origin[i], 1e-12) << name;
        for (std::size_t j = 0; j < 2; ++j) {
            EXPECT_NEAR(actual.unitaryMatrix(i, j), expected.unitaryMatrix(i, j), 1e-12) << name;
        }
    }
}

TEST(PartRepresentation, TurnsToTheSmallestBox)
{
    // Two arcs from (0, -20) to (0, 20): a lens taller than wide with no straight edge.
    const Polygon lens(std::vector<Segment>{Segment(Point2d(0, -20), Point2d(0, 20), Point2d(-30, 0), Segment::Type::arcCcw),
                                            Segment(Point2d(0, 20), Point2d(0, -20), Point2d(30, 0), Segment::Type::arcCcw)});
    struct Case
    {
        const char *name;
        Polygon outline;
        std::optional<double> rotationAngle;
        // The turn applied, and the box after it.
        double angle;
        double width;
        double height;
    };
    const std::vector<Case> cases{
        {"100 x 40 at 30 degrees", polygonThrough(turnedRectangle(100, 40, pi / 6)), std::nullopt, -pi / 6, 100, 40},
        {"40 x 100 upright", polygonThrough(turnedRectangle(40, 100, 0)), std::nullopt, pi / 2, 100, 40},
        // Its long edges run at 70 degrees: turned by -70 they lie along x.
        {"40 x 100 at -20 degrees", polygonThrough(turnedRectangle(40, 100, -pi / 9)), std::nullopt, -7 * pi / 18, 100, 40},
        {"lens of arcs", lens, std::nullopt, 0, -1, -1},
        {"given angle kept though tall", polygonThrough(turnedRectangle(40, 100, 0)), 0.0, 0, 40, 100},
        {"given angle", polygonThrough(turnedRectangle(100, 40, pi / 6)), 0.3, 0.3, -1, -1},
    };
    for (const Case &c : cases) {
        const TwoDimRepresentation rep =
            twoDimRepresentationFromPart(plateGraph({contourOf(c.outline)}), c.rotationAngle, false);
        ASSERT_EQ(rep.innerOuterPolygons.size(), 1u) << c.name;
        // Stored is the inverse of the turn: it maps the contour back onto the outline.
        expectFrame(rep.coordinateSystem, bg::rigidInverse(turn(c.angle)), c.name);
        const auto back = vngeo::d2::transformed(InnerOuterPolygon(rep.innerOuterPolygons[0]), rep.coordinateSystem);
        EXPECT_NEAR(back.outerPolygon.boundingBox().lower.x(), c.outline.boundingBox().lower.x(), 1e-3) << c.name;
        EXPECT_NEAR(back.outerPolygon.boundingBox().upper.y(), c.outline.boundingBox().upper.y(), 1e-3) << c.name;
        EXPECT_NEAR(rep.innerOuterPolygons[0].area(), std::abs(c.outline.signedArea()), 1e-3 * c.outline.area()) << c.name;
        EXPECT_TRUE(rep.innerOuterPolygons[0].hasNormalizedOrientation()) << c.name;
        if (c.width > 0) {
            const vngeo::Box2d box = outerBox(rep);
            EXPECT_NEAR(box.upper.x() - box.lower.x(), c.width, 1e-6) << c.name;
            EXPECT_NEAR(box.upper.y() - box.lower.y(), c.height, 1e-6) << c.name;
        }
    }
}

TEST(PartRepresentation, NoEdgeLongEnoughNoTurn)
{
    // An octagon stretched to be taller than wide, with edges all shorter than 4.
    std::vector<Point2d> corners;
    for (int i = 0; i < 8; ++i) {
        corners.emplace_back(1.5 * std::cos(2 * pi * i / 8), 4.0 * std::sin(2 * pi * i / 8));
    }
    const TwoDimRepresentation rep = twoDimRepresentationFromPart(plateGraph({contourOf(polygonThrough(corners))}), {}, false);
    expectFrame(rep.coordinateSystem, Frame2{}, "short edges");
}

// A 100 x 100 plate beside a separate piece: 2.5 % of the plate's area stays, less is a
// sliver.
TEST(PartRepresentation, SliversBelowTwoAndAHalfPercentDropped)
{
    struct Case
    {
        const char *name;
        double pieceHeight;
        std::size_t contours;
    };
    for (const Case &c : {Case{"exactly 2.5 %", 25, 2}, Case{"just below", 24.99, 1}, Case{"well above", 40, 2}}) {
        const std::vector<InnerOuterPolygon> pieces{contourOf(polygonThrough(turnedRectangle(100, 100, 0))),
                                                    contourOf(polygonThrough({{150, 0}, {160, 0}, {160, c.pieceHeight}, {150, c.pieceHeight}}))};
        const TwoDimRepresentation rep = twoDimRepresentationFromPart(plateGraph(pieces), 0.0, false);
        ASSERT_EQ(rep.innerOuterPolygons.size(), c.contours) << c.name;
        EXPECT_NEAR(rep.innerOuterPolygons[0].area(), 10000, 1e-6) << c.name;
    }
}

TEST(PartRepresentation, SingleFlangeHasNoBendsNorOverlaps)
{
    const TwoDimRepresentation rep = twoDimRepresentationFromPart(plateGraph({contourOf(polygonThrough(turnedRectangle(80, 50, 0)))}), {}, false);
    EXPECT_TRUE(rep.bendLines.empty());
    EXPECT_TRUE(rep.bendZones.empty());
    EXPECT_TRUE(rep.overlappingAreas.empty());
    EXPECT_TRUE(rep.nestingResult.empty());
    EXPECT_FALSE(rep.legacyBendData);
    EXPECT_TRUE(rep.isValid());
}

TEST(PartRepresentation, GraphWithoutFlangesGivesTheDefault)
{
    const TwoDimRepresentation rep = twoDimRepresentationFromPart(bg::BendGraph{}, {}, false);
    EXPECT_TRUE(rep.innerOuterPolygons.empty());
    EXPECT_TRUE(rep.engravings.isEmpty());
    expectFrame(rep.coordinateSystem, Frame2{}, "default");
}

// The L of the fixtures, flat 50 high: a sharp bend (inner radius 0) has no zone and its
// line, which the flanges' overlap strips make 1 longer at both ends, is cut to the part's
// contour; a bend with a zone keeps the line through its zone.
TEST(PartRepresentation, BendLinesClippedToContourOrZone)
{
    struct Case
    {
        const char *name;
        double radius;
        std::size_t zoneContours;
        double lineX;
    };
    for (const Case &c : {Case{"sharp", 0, 0, 0}, Case{"radius 2", 2, 1, pi / 2}, Case{"radius 3", 3, 1, 3 * pi / 4}}) {
        bendgraphtest::LGraph l;
        l.radius = c.radius;
        l.thickness = 2;
        const TwoDimRepresentation rep = twoDimRepresentationFromPart(bendgraphtest::lGraph(l), {}, false);
        ASSERT_EQ(rep.bendLines.size(), 1u) << c.name;
        ASSERT_EQ(rep.bendZones.size(), 1u) << c.name;
        EXPECT_EQ(rep.bendZones[0].size(), c.zoneContours) << c.name;
        ASSERT_EQ(rep.bendLines[0].size(), 1u) << c.name;
        const Segment &line = rep.bendLines[0][0];
        // The flat pattern is 70 + r pi / 2 wide and 50 high: not turned.
        EXPECT_NEAR(line.from.x(), c.lineX, 1e-6) << c.name;
        EXPECT_NEAR(line.to.x(), c.lineX, 1e-6) << c.name;
        EXPECT_NEAR(std::min(line.from.y(), line.to.y()), 0, 1e-6) << c.name;
        EXPECT_NEAR(std::max(line.from.y(), line.to.y()), 50, 1e-6) << c.name;
        if (c.zoneContours) {
            EXPECT_NEAR(rep.bendZones[0][0].area(), c.radius * pi / 2 * 50, 1e-3) << c.name;
        }
    }
}

// Two flanges bent up from adjacent edges of a 100 x 100 base, each 30 longer than the
// base's side: in the flat pattern they cover each other in a 30 x 30 square.
bg::BendGraph overlappingCorner()
{
    bg::BendGraph g = bendgraphtest::cornerGraph(2, 1, 0);
    const double w = 2 * pi / 2;
    g[1].area = bendgraphtest::rectangle(0, 0, 30, 130 + w);
    g[2].area = bendgraphtest::rectangle(0, -(130 + w), 30, 0);
    return g;
}

TEST(PartRepresentation, OverlappingAreasUnlessSkipped)
{
    const bg::BendGraph g = overlappingCorner();
    const TwoDimRepresentation rep = twoDimRepresentationFromPart(g, {}, false);
    ASSERT_EQ(rep.overlappingAreas.size(), 1u);
    EXPECT_NEAR(rep.overlappingAreas[0].area(), 900, 1e-3);
    EXPECT_EQ(rep.bendLines.size(), 2u);
    EXPECT_TRUE(twoDimRepresentationFromPart(g, {}, true).overlappingAreas.empty());
    // Turned along with the contours: both lie in one frame.
    const TwoDimRepresentation turned = twoDimRepresentationFromPart(g, pi / 2, false);
    ASSERT_EQ(turned.overlappingAreas.size(), 1u);
    const vngeo::Box2d overlap = turned.overlappingAreas[0].outerPolygon.boundingBox();
    const vngeo::Box2d all = outerBox(turned);
    EXPECT_NEAR(overlap.lower.x(), all.lower.x(), 1e-6);
    EXPECT_NEAR(overlap.upper.y(), all.upper.y(), 1e-6);
}

TEST(PartRepresentation, EngravingsAreTheTurnedFeatureOutlines)
{
    vncad::ProjectedFeature pocket;
    pocket.featureIndex = 3;
    pocket.segments = {Segment(10, 10, 20, 10), Segment(20, 10, 20, 20)};
    vncad::ProjectedFeature countersink;
    countersink.featureIndex = 1;
    countersink.segments = {Segment(5, 50, 5, 60)};
    const TwoDimRepresentation rep = twoDimRepresentationFromPart(
        plateGraph({contourOf(polygonThrough(turnedRectangle(40, 100, 0)))}, {pocket, countersink}), {}, false);
    ASSERT_EQ(rep.engravings.segments.size(), 3u);
    EXPECT_EQ(rep.engravings.size(), 3u);
    vngeo::d2::scene::Style style;
    style.strokeColor = vngeo::d2::scene::Color::yellow;
    const std::vector<Segment> expected{Segment(-10, 10, -10, 20), Segment(-10, 20, -20, 20), Segment(-50, 5, -60, 5)};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto &object = rep.engravings.segments[i];
        EXPECT_EQ(object.sequenceNumber, static_cast<std::int32_t>(i));
        EXPECT_EQ(object.style, style);
        EXPECT_EQ(object.objectData, vngeo::d2::scene::ObjectData{});
        EXPECT_TRUE(vngeo::d2::isEqual(object.value, expected[i], 1e-9)) << i << ": " << object.value;
    }
    EXPECT_TRUE(rep.isValid());
}

TEST(PartRepresentation, ValuelessBendDataThrows)
{
    bg::BendGraph graph = bendgraphtest::lGraph({});
    bg::detail::makeValueless(graph[*boost::edges(graph).first].data);
    EXPECT_THROW((void)twoDimRepresentationFromPart(graph, {}, false), std::bad_variant_access);
}

// ---- parts built through the kit layer ------------------------------------------------

constexpr double t = 2;
constexpr double stripWidth = 50;

brepkit::Solid valueOf(brepkit::Result<brepkit::Solid> r)
{
    if (!r) {
        throw std::runtime_error(r.error().message);
    }
    return std::move(r).value();
}

struct KitPart
{
    std::shared_ptr<const vngeo::d3::Brep> brep;
    std::shared_ptr<const vncad::Part> part;
};

KitPart detected(const brepkit::Solid &solid)
{
    KitPart result{sheettest::brepOf(solid), nullptr};
    auto parts = vncad::detectParts(*result.brep, true);
    if (!parts.empty() && parts[0].hasSheet()) {
        result.part = std::make_shared<const vncad::Part>(std::move(parts[0]));
    }
    return result;
}

// A 100 x 60 plate with two round holes and a square cut-out.
brepkit::Solid plateWithHoles()
{
    brepkit::Solid body = featuretest::plate(100, 60, t);
    std::vector<brepkit::Solid> tools;
    for (const auto &[x, y] : std::vector<std::pair<double, double>>{{20, 20}, {50, 40}}) {
        brepkit::Placement p;
        p.origin = {x, y, -1.0};
        tools.push_back(valueOf(brepkit::makeCylinder(p, 5, t + 2)));
    }
    tools.push_back(valueOf(brepkit::makeBox({70, 20, -1}, {85, 35, t + 1})));
    return valueOf(brepkit::boolean(body, valueOf(brepkit::compound(tools)), brepkit::BooleanOperation::subtract));
}

struct ShapelyMeasure
{
    double area = 0;
    bool valid = false;
    bool outerCcw = false;
    bool holesCw = false;
};

std::optional<ShapelyMeasure> shapelyMeasure(const std::vector<InnerOuterPolygon> &contours)
{
    std::string json = "[";
    for (std::size_t i = 0; i < contours.size(); ++i) {
        json += (i ? "," : "") + reptest::contourJson(contours[i]);
    }
    std::istringstream output(reptest::runPython(CONTOUR_AREA_ORACLE_SCRIPT, "", json + "]"));
    ShapelyMeasure m;
    int valid = 0;
    int outer = 0;
    int holes = 0;
    if (!(output >> m.area >> valid >> outer >> holes)) {
        return std::nullopt;
    }
    m.valid = valid != 0;
    m.outerCcw = outer != 0;
    m.holesCw = holes != 0;
    return m;
}

std::size_t holeCount(const TwoDimRepresentation &rep)
{
    std::size_t n = 0;
    for (const auto &c : rep.innerOuterPolygons) {
        n += c.innerPolygons.size();
    }
    return n;
}

// Bend zones widened to the arc at r + t / 2 (K = 0.5) make the flat part exactly as large
// as the solid's volume over its thickness; shapely measures the contours' area.
TEST(PartRepresentationOfSolids, FlatAreaIsVolumeOverThickness)
{
    ZORV_REQUIRE_PYTHON("shapely");
    struct Case
    {
        std::string name;
        brepkit::Solid solid;
        std::size_t bends;
        std::size_t holes;
    };
    std::vector<Case> cases;
    cases.push_back({"plate with holes", plateWithHoles(), 0, 3});
    for (const sheettest::Profile &p : sheettest::bentProfiles()) {
        // At inner radius 0 the Z's and the hat's upper surface meets some bend at its
        // sharp inner corner, a zone of no width that the deduction opens.
        for (const double r : {0.0, 1.0, 3.0}) {
            cases.push_back({std::string(p.name) + " r=" + std::to_string(r),
                             sheettest::bentStrip(p.legs, p.turns, t, r, stripWidth), p.turns.size(), 0});
        }
    }
    for (const Case &c : cases) {
        const KitPart kit = detected(c.solid);
        ASSERT_TRUE(kit.part) << c.name;
        const bg::BendGraph graph = bg::createBendGraph(kit.part, true);
        ASSERT_EQ(boost::num_edges(graph), c.bends) << c.name;
        const auto deducted = flattest::kFactorDeducted(graph, 0.5);
        const TwoDimRepresentation rep = twoDimRepresentationFromPart(*deducted, {}, false);
        ASSERT_EQ(rep.innerOuterPolygons.size(), 1u) << c.name;
        EXPECT_EQ(holeCount(rep), c.holes) << c.name;
        const double expectedArea = kit.brep->volume() / t;
        const auto measured = shapelyMeasure(rep.innerOuterPolygons);
        ASSERT_TRUE(measured) << c.name << ": shapely did not answer";
        EXPECT_NEAR(measured->area, expectedArea, 1e-4 * expectedArea) << c.name;
        EXPECT_NEAR(rep.innerOuterPolygons[0].area(), measured->area, 1e-6 * expectedArea) << c.name;
        EXPECT_TRUE(measured->valid) << c.name;
        EXPECT_TRUE(measured->outerCcw) << c.name;
        EXPECT_TRUE(measured->holesCw) << c.name;
        // One whole line per bend across the strip, none outside the part.
        ASSERT_EQ(rep.bendLines.size(), c.bends) << c.name;
        ASSERT_EQ(rep.bendZones.size(), c.bends) << c.name;
        for (std::size_t i = 0; i < c.bends; ++i) {
            ASSERT_EQ(rep.bendLines[i].size(), 1u) << c.name << " bend " << i;
            EXPECT_NEAR(rep.bendLines[i][0].length, stripWidth, 1e-3) << c.name << " bend " << i;
        }
        EXPECT_TRUE(rep.overlappingAreas.empty()) << c.name;
        // The strips lie flat 50 high and longer than that: the long side runs along x.
        const vngeo::Box2d box = outerBox(rep);
        EXPECT_GE(box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y() - 1e-6) << c.name;
    }
}

TEST(PartRepresentationOfSolids, PocketOutlinesAreEngraved)
{
    const KitPart kit = detected(featuretest::recessedPlate(t, 10, 1));
    ASSERT_TRUE(kit.part);
    const TwoDimRepresentation rep = twoDimRepresentationFromPart(bg::createBendGraph(kit.part, true), {}, false);
    ASSERT_FALSE(rep.engravings.segments.empty());
    EXPECT_EQ(rep.engravings.size(), rep.engravings.segments.size());
    double length = 0;
    for (const auto &s : rep.engravings.segments) {
        EXPECT_EQ(s.style.strokeColor, vngeo::d2::scene::Color::yellow);
        length += s.value.length;
    }
    // The outline of the 10 x 10 recess.
    EXPECT_NEAR(length, 40, 1e-3);
}

// The flat solid of a bent part: its volume is the flat area times the thickness, it sits
// in the part's frame, and only its face along +z is green.
TEST(FlatAssembly, FlatSolidOfTheDeductedGraph)
{
    const KitPart kit = detected(sheettest::bentStrip({40, 30, 40}, {+1, +1}, t, 1, stripWidth));
    ASSERT_TRUE(kit.part);
    const bg::BendGraph graph = bg::createBendGraph(kit.part, true);
    const bg::DeductionBendGraph deduction(flattest::kFactorCorrected(graph, 0.5), false);
    const auto assembly = zorv::cam::flatAssembly(deduction);
    ASSERT_TRUE(assembly);
    ASSERT_TRUE(assembly->brep());
    EXPECT_NEAR(assembly->brep()->volume(), kit.brep->volume(), 1e-4 * kit.brep->volume());
    EXPECT_EQ(assembly->coordinateSystem(), graph[boost::graph_bundle].coordinateSystem);
    int green = 0;
    for (unsigned f = 0; f < assembly->brep()->faceCount(); ++f) {
        const auto colour = assembly->brep()->faceColor(vngeo::d3::FaceDescriptor(f));
        green += colour == vngeo::Vector<double, 3>(0.3, 0.6, 0.3);
    }
    EXPECT_EQ(green, 1);
    EXPECT_FALSE(zorv::cam::flatAssembly(bg::DeductionBendGraph(bg::BendGraph{}, false)));
}

// The face of the plate whose middle lies at the height.
vngeo::d3::FaceDescriptor faceAtHeight(const vngeo::d3::Brep &brep, double z)
{
    for (unsigned f = 0; f < brep.faceCount(); ++f) {
        const vngeo::d3::FaceDescriptor face(f);
        if (std::abs(brep.facePoint(face, 0.5, 0.5).z() - z) < 1e-9 && brep.isPlanar(face)
            && std::abs(std::abs(brep.faceNormal(face, 0.5, 0.5).z()) - 1) < 1e-9) {
            return face;
        }
    }
    ADD_FAILURE() << "no face at height " << z;
    return vngeo::d3::FaceDescriptor(0);
}

TEST(ColourFacesAlong, OnlyFacesAlongTheDirectionAreGreen)
{
    const vngeo::Vector<double, 3> green(0.3, 0.6, 0.3);
    const vngeo::Vector<double, 3> grey(0.5, 0.5, 0.5);
    const auto plate = vngeo::d3::assemblyFromIop(contourOf(polygonThrough(turnedRectangle(30, 20, 0))), "plate", 2);
    const auto &brep = *plate->brep();
    ASSERT_EQ(brep.faceCount(), 6u);
    const auto top = faceAtHeight(brep, 0);
    const auto bottom = faceAtHeight(brep, -2);
    struct Case
    {
        const char *name;
        vngeo::Vector<double, 3> direction;
        vngeo::d3::FaceDescriptor greenFace;
    };
    for (const Case &c : {Case{"up", {0.0, 0.0, 1.0}, top}, Case{"down", {0.0, 0.0, -1.0}, bottom},
                          Case{"up, not unit", {0.0, 0.0, 5.0}, top},
                          // About 0.25 degrees off the normal still counts as along.
                          Case{"slightly tilted", {0.0, 0.0044, 1.0}, top}}) {
        const auto coloured = zorv::cam::colourFacesAlong(*plate, c.direction);
        ASSERT_TRUE(coloured && coloured->brep()) << c.name;
        for (unsigned f = 0; f < brep.faceCount(); ++f) {
            const vngeo::d3::FaceDescriptor face(f);
            EXPECT_EQ(coloured->brep()->faceColor(face), face == c.greenFace ? green : grey) << c.name << " face " << f;
        }
    }
    // About 0.3 degrees off is no longer along: nothing green.
    const auto tilted = zorv::cam::colourFacesAlong(*plate, {0.0, 0.0053, 1.0});
    EXPECT_EQ(tilted->brep()->faceColor(top), grey);
    // The input keeps its colours: the copy has a B-rep handle of its own.
    EXPECT_NE(plate->brep()->faceColor(top), green);
}

// A root without B-rep: the first node below it that has one is coloured.
TEST(ColourFacesAlong, RootWithoutBrepColoursTheFirstNodeWithOne)
{
    auto root = vngeo::d3::Assembly::create();
    auto group = vngeo::d3::Assembly::create();
    auto first = vngeo::d3::assemblyFromIop(contourOf(polygonThrough(turnedRectangle(30, 20, 0))), "first", 2);
    auto second = vngeo::d3::assemblyFromIop(contourOf(polygonThrough(turnedRectangle(10, 10, 0))), "second", 2);
    group->addSubAssembly(std::move(first));
    root->addSubAssembly(std::move(group));
    root->addSubAssembly(std::move(second));
    const auto coloured = zorv::cam::colourFacesAlong(*root, {0.0, 0.0, 1.0});
    const auto nodes = coloured->subAssemblies();
    ASSERT_EQ(nodes.size(), 2u);
    const auto firstCopy = nodes[0]->subAssemblies().at(0);
    const auto isGrey = [](const vngeo::d3::Brep &b, unsigned f) {
        return b.faceColor(vngeo::d3::FaceDescriptor(f)) == vngeo::Vector<double, 3>(0.5, 0.5, 0.5);
    };
    int greyFaces = 0;
    for (unsigned f = 0; f < firstCopy->brep()->faceCount(); ++f) {
        greyFaces += isGrey(*firstCopy->brep(), f);
    }
    EXPECT_EQ(greyFaces, 5);
    EXPECT_EQ(nodes[1]->brep(), root->subAssemblies()[1]->brep());
    // Nothing to colour: an unchanged copy.
    const auto empty = zorv::cam::colourFacesAlong(*vngeo::d3::Assembly::create(), {0.0, 0.0, 1.0});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

} // namespace

namespace {

// Work steps of one part run side by side on the pool and share its graphs: every thread
// gets the same representation and flat solid, and the deducted graph is one.
TEST(FlatAssembly, ThreadsSharingOneDeductionGraph)
{
    const KitPart kit = detected(sheettest::bentStrip({20, 30, 40, 30, 20}, {+1, -1, -1, +1}, t, 1, stripWidth));
    ASSERT_TRUE(kit.part);
    const bg::DeductionBendGraph deduction(flattest::kFactorCorrected(bg::createBendGraph(kit.part, true), 0.5), false);
    constexpr int threads = 8;
    std::vector<double> areas(threads);
    std::vector<double> sharedAreas(threads);
    std::vector<double> volumes(threads);
    std::vector<const bg::BendGraph *> graphs(threads);
    std::vector<const std::optional<bg::BendGraph> *> flats(threads);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            // Half the threads lay out the shared flat pattern through the flat part first,
            // half through the flat solid.
            TwoDimRepresentation shared;
            if (i % 2 == 0) {
                shared = zorv::cam::twoDimRepresentationFromPart(deduction, {}, false);
            }
            const auto assembly = zorv::cam::flatAssembly(deduction);
            if (i % 2 == 1) {
                shared = zorv::cam::twoDimRepresentationFromPart(deduction, {}, false);
            }
            flats[i] = &deduction.flatPattern();
            graphs[i] = deduction.deductedBendGraph().get().get();
            const TwoDimRepresentation rep = zorv::cam::defaultTwoDimRepresentationFromPart(*graphs[i], false);
            areas[i] = rep.innerOuterPolygons.empty() ? 0 : rep.innerOuterPolygons[0].area();
            sharedAreas[i] = shared.innerOuterPolygons.empty() ? 0 : shared.innerOuterPolygons[0].area();
            volumes[i] = assembly && assembly->brep() ? assembly->brep()->volume() : 0;
        });
    }
    for (auto &thread : pool) {
        thread.join();
    }
    for (int i = 0; i < threads; ++i) {
        EXPECT_EQ(graphs[i], graphs[0]);
        EXPECT_EQ(flats[i], flats[0]);
        EXPECT_NEAR(areas[i], kit.brep->volume() / t, 1e-4 * areas[i]) << i;
        EXPECT_NEAR(sharedAreas[i], kit.brep->volume() / t, 1e-4 * sharedAreas[i]) << i;
        EXPECT_NEAR(volumes[i], kit.brep->volume(), 1e-4 * volumes[i]) << i;
    }
}

} // namespace
