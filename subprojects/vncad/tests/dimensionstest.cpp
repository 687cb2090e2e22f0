// The dimension builders of a bend step's drawing on hand-built measurement graphs, seen
// through an identity camera (scene x, y = model x, y): angle dimensions with their
// label variants, flange lengths on the surface their bends choose, and overall
// measurements of L and U profiles.

#include "measure/dimensions.hpp"
#include "measure/lengthplacement.hpp"
#include "sheetfixtures.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

namespace {

using vncad::BendDimension;
using vncad::BendDimensions;
using vncad::FlangeDimensions;
using vncad::MeasurementGraph;
using vncad::MeasurementRenderer;
using vngeo::Point2d;
using vngeo::Vector2d;
using P3 = vngeo::Point<double, 3>;
using V3 = vngeo::Vector<double, 3>;

constexpr double fontSize = 30;
constexpr double unitsPerPixel = 0.1;

MeasurementRenderer identityRenderer()
{
    MeasurementRenderer renderer;
    renderer.viewSystem = vngeo::CoordinateSystem<double, 3>{};
    return renderer;
}

const vngeo::d3::Brep &someBrep()
{
    static const auto brep = sheettest::brepOf(sheettest::box(0, 0, 0, 1, 1, 1));
    return *brep;
}

P3 at(const Point2d &p, double z = 0) { return P3(p.x(), p.y(), z); }

// A bend between a first leg along +x and a second leg turned by `angle` degrees, apex
// at the given point.
BendDimension bendAt(double angle, const Point2d &apex)
{
    const double a = angle * std::numbers::pi / 180;
    BendDimension b;
    b.Angle = angle;
    b.NearestPoint = at(apex);
    b.firstLeg = {at(apex + Vector2d(10, 0)), at(apex + Vector2d(11, 0))};
    b.secondLeg = {at(apex + 10.0 * Vector2d(std::cos(a), std::sin(a))),
                   at(apex + 11.0 * Vector2d(std::cos(a), std::sin(a)))};
    b.arcMidpoint = at(apex);
    return b;
}

MeasurementGraph twoFlanges(BendDimensions bend)
{
    MeasurementGraph graph;
    graph.addVertex({});
    graph.addVertex({});
    graph.addEdge(0, 1, std::move(bend));
    return graph;
}

std::vector<std::string> labels(const vngeo::d2::Scene &scene)
{
    std::vector<std::string> texts;
    for (const auto &t : scene.texts) {
        texts.push_back(t.value.text);
    }
    return texts;
}

// ---- angle dimensions

TEST(AngleDimensions, RightAnglesAreSkippedAndOthersLabelledWithTwoDecimals)
{
    struct Case
    {
        double angle;
        const char *label; // nullptr: no dimension
    };
    const Case cases[] = {
        {90, nullptr},     {0, nullptr},          {180, nullptr},    {270, nullptr},
        {360, nullptr},    {89.99995, nullptr},   {-270.00005, nullptr},
        {89.999, "90.00\xC2\xB0"}, {135, "135.00\xC2\xB0"}, {72.456, "72.46\xC2\xB0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        BendDimensions bend{true, {}, bendAt(c.angle, {0, 0}), bendAt(c.angle, {0, 0})};
        vngeo::d2::Scene scene;
        vncad::addAngleDimensions(scene, twoFlanges(bend), identityRenderer(), fontSize, unitsPerPixel);
        if (c.label == nullptr) {
            EXPECT_EQ(scene.size(), 0u);
            continue;
        }
        ASSERT_EQ(scene.size(), 4u);
        EXPECT_THAT(labels(scene), testing::ElementsAre(c.label));
        EXPECT_EQ(scene.polygons.size(), 2u);
        ASSERT_EQ(scene.segments.size(), 1u);
        EXPECT_EQ(scene.texts[0].style.fontFamily, "Arial");
    }
}

TEST(AngleDimensions, SecondRecordDrawsWhenTheBendIsNotOnTheUpperSurface)
{
    // The skip test reads the first record; label, apex and legs come from the second.
    BendDimensions bend{false, {}, bendAt(135, {0, 0}), bendAt(130, {50, 20})};
    vngeo::d2::Scene scene;
    vncad::addAngleDimensions(scene, twoFlanges(bend), identityRenderer(), fontSize, unitsPerPixel);
    EXPECT_THAT(labels(scene), testing::ElementsAre("130.00\xC2\xB0"));
    ASSERT_EQ(scene.segments.size(), 1u);
    EXPECT_NEAR(scene.segments[0].value.center.x(), 50, 1e-9);
    EXPECT_NEAR(scene.segments[0].value.center.y(), 20, 1e-9);

    BendDimensions right{false, {}, bendAt(90, {0, 0}), bendAt(130, {50, 20})};
    vngeo::d2::Scene none;
    vncad::addAngleDimensions(none, twoFlanges(right), identityRenderer(), fontSize, unitsPerPixel);
    EXPECT_EQ(none.size(), 0u);
}

TEST(AngleDimensions, LegSeenEndOnGivesNoDimension)
{
    BendDimension b = bendAt(135, {0, 0});
    b.firstLeg = {P3(0, 0, 5), P3(0, 0, 6)};
    vngeo::d2::Scene scene;
    vncad::addAngleDimensions(scene, twoFlanges({true, {}, b, b}), identityRenderer(), fontSize, unitsPerPixel);
    EXPECT_EQ(scene.size(), 0u);
}

// The label of each variant as the frame of a 135 degree bend at the origin places it,
// before it is moved up.
std::vector<vngeo::d2::Text> variantLabels()
{
    const std::string label = "135.00\xC2\xB0";
    vngeo::CoordinateSystem<double, 2> frame; // first leg along +x, the second reached counter-clockwise
    vncad::AngleDimensionSymbol s0 = vncad::angleSymbolWithBisectorLabel(label, 135, 20, fontSize);
    vncad::AngleDimensionSymbol s1 = vncad::angleSymbolWithSecondLegLabel(label, 135, 20, fontSize);
    vncad::AngleDimensionSymbol s2 = vncad::angleSymbolWithFirstLegLabel(label, 135, 20, fontSize);
    return {vncad::placeAngleSymbol(s0, frame, fontSize).label, vncad::placeAngleSymbol(s1, frame, fontSize).label,
            vncad::placeAngleSymbol(s2, frame, fontSize).label};
}

TEST(AngleDimensions, LabelTakesTheFirstVariantClearOfTheScene)
{
    const std::vector<vngeo::d2::Text> variants = variantLabels();
    struct Case
    {
        std::vector<int> blocked; // variants whose label anchor holds a point
        int expected;
    };
    const Case cases[] = {{{}, 0}, {{0}, 1}, {{0, 1}, 2}, {{0, 1, 2}, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        vngeo::d2::Scene scene;
        for (const int v : c.blocked) {
            scene.add(variants[v].position);
        }
        BendDimensions bend{true, {}, bendAt(135, {0, 0}), bendAt(135, {0, 0})};
        vncad::addAngleDimensions(scene, twoFlanges(bend), identityRenderer(), fontSize, unitsPerPixel);
        ASSERT_EQ(scene.texts.size(), 1u);
        const vngeo::d2::Text &drawn = scene.texts[0].value;
        const vngeo::d2::Text &expected = variants[c.expected];
        // Drawn one font height above the tested place.
        const Point2d raised = expected.position + (fontSize * unitsPerPixel) * expected.yAxis;
        EXPECT_NEAR(drawn.position.x(), raised.x(), 1e-9);
        EXPECT_NEAR(drawn.position.y(), raised.y(), 1e-9);
        EXPECT_EQ(drawn.xAxis, expected.xAxis);
    }
}

TEST(AngleDimensions, SecondBendAvoidsTheFirstBendsSymbol)
{
    MeasurementGraph graph;
    for (int i = 0; i < 3; ++i) {
        graph.addVertex({});
    }
    graph.addEdge(0, 1, {true, {}, bendAt(135, {0, 0}), bendAt(135, {0, 0})});
    graph.addEdge(1, 2, {true, {}, bendAt(135, {0, 0}), bendAt(135, {0, 0})});
    vngeo::d2::Scene scene;
    vncad::addAngleDimensions(scene, graph, identityRenderer(), fontSize, unitsPerPixel);
    ASSERT_EQ(scene.texts.size(), 2u);
    EXPECT_NE(scene.texts[0].value.position, scene.texts[1].value.position);
}

TEST(AngleDimensions, Outlines)
{
    // A text box is its hull; an empty text has no width and no outline.
    const vngeo::d2::Text text{"ab", {1, 2}, {1, 0}, {0, 1}};
    const vngeo::d2::Path box = vncad::textOutline(text, 30, 0.1); // 3 high, 4.5 wide
    ASSERT_EQ(box.size(), 4u);
    EXPECT_NEAR(vngeo::d2::length(box), 2 * (3 + 4.5), 1e-12);
    EXPECT_TRUE(vncad::textOutline({"", {1, 2}, {1, 0}, {0, 1}}, 30, 0.1).empty());

    const vngeo::d2::Polygon square = vngeo::d2::createRectangle(0, 0, 10, 10);
    const vngeo::d2::Path outline = vncad::polygonOutline(square);
    EXPECT_NEAR(vngeo::d2::Polygon(outline).area(), 100, 1e-9);
}

// ---- flange lengths

// A flange along +x with its first surface at y = 0 and its second at y = -2.
FlangeDimensions flangeAlongX(double from, double to)
{
    FlangeDimensions f;
    f.first.outlinePoint = P3(from, 0, 0);
    f.first.bendLinePoint = P3(to, 0, 0);
    f.first.normal = V3(0, 1, 0);
    f.second.outlinePoint = P3(from + 1, -2, 0);
    f.second.bendLinePoint = P3(to, -2, 0);
    f.second.normal = V3(0, -1, 0);
    return f;
}

BendDimensions bendWithApexes(bool onUpper, const Point2d &first, const Point2d &second)
{
    BendDimensions b;
    b.BendOnUpper = onUpper;
    b.first.Angle = 120;
    b.first.NearestPoint = at(first);
    b.second.Angle = 120;
    b.second.NearestPoint = at(second);
    return b;
}

// The label of the one flange that is not face-less.
std::vector<std::string> measuredLabels(const MeasurementGraph &graph, const MeasurementRenderer &renderer)
{
    vngeo::d2::Scene scene;
    vncad::addFlangeLengthDimensions(scene, graph, renderer, fontSize, unitsPerPixel);
    return labels(scene);
}

TEST(FlangeLengthDimensions, EndFlangeMeasuresToTheApexOnTheSurfaceOfItsBend)
{
    for (const bool onUpper : {false, true}) {
        SCOPED_TRACE(onUpper);
        MeasurementGraph graph;
        graph.addVertex(flangeAlongX(-30, 0));
        FlangeDimensions other;
        other.faceless = true;
        graph.addVertex(other);
        graph.addEdge(0, 1, bendWithApexes(onUpper, {2, 0}, {2.5, -2}));
        // First surface: 30 + 2; second: 29 + 2.5.
        EXPECT_THAT(measuredLabels(graph, identityRenderer()), testing::ElementsAre(onUpper ? "31.50" : "32.00"));

        vngeo::d2::Scene scene;
        vncad::addFlangeLengthDimensions(scene, graph, identityRenderer(), fontSize, unitsPerPixel);
        EXPECT_EQ(scene.texts.size(), 1u);
        EXPECT_EQ(scene.polygons.size(), 2u);
        ASSERT_EQ(scene.paths.size(), 1u);
        ASSERT_EQ(scene.segments.size(), 3u);
        // Extension lines from the ends of the dimension line; the measured line parallel to it.
        const vngeo::d2::Segment &line = scene.paths[0].value.front();
        EXPECT_EQ(scene.segments[0].value.from, line.from);
        EXPECT_EQ(scene.segments[1].value.from, line.to);
        EXPECT_NEAR(scene.segments[2].value.length, line.length, 1e-9);
    }
}

TEST(FlangeLengthDimensions, MiddleFlangeMeasuresApexToApexAlongTheFlange)
{
    struct Case
    {
        bool firstOnUpper;
        bool secondOnUpper;
        V3 firstNormal;
        const char *label;
    };
    // First-surface apexes (0, 0) and (40, 3); second-surface apexes (1, -2) and (43, -2).
    const Case cases[] = {
        {false, false, V3(0, 1, 0), "40.00"},  // both on the first surface, offset across ignored
        {true, true, V3(0, 1, 0), "42.00"},    // both on the second surface
        {true, false, V3(0, 1, 0), "39.00"},   // normal up: each bend on its own side (1 .. 40)
        {false, true, V3(0, 1, 0), "40.00"},   // normal up but first bend not on upper: first surface
        {false, true, V3(0, -1, 0), "43.00"},  // normal down: own sides (0 .. 43)
        {true, false, V3(0, -1, 0), "40.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        MeasurementGraph graph;
        FlangeDimensions end;
        end.faceless = true;
        graph.addVertex(end);
        FlangeDimensions middle = flangeAlongX(0, 40);
        middle.first.normal = c.firstNormal;
        graph.addVertex(middle);
        graph.addVertex(end);
        graph.addEdge(1, 0, bendWithApexes(c.firstOnUpper, {0, 0}, {1, -2}));
        graph.addEdge(1, 2, bendWithApexes(c.secondOnUpper, {40, 3}, {43, -2}));
        EXPECT_THAT(measuredLabels(graph, identityRenderer()), testing::ElementsAre(c.label));
    }
}

TEST(FlangeLengthDimensions, DegenerateFlangesGetNone)
{
    // Zero length along the flange, and a flange normal along the view axis.
    MeasurementGraph graph;
    FlangeDimensions zero = flangeAlongX(0, 0);
    FlangeDimensions edgeOn = flangeAlongX(-30, 0);
    edgeOn.first.normal = V3(0, 0, 1);
    graph.addVertex(zero);
    graph.addVertex(edgeOn);
    graph.addEdge(0, 1, bendWithApexes(false, {0, 5}, {0, 5}));
    EXPECT_TRUE(measuredLabels(graph, identityRenderer()).empty());
}

// ---- overall measurements and dimensions

// A profile of flanges in the xy-plane through the corners, t = 2 (second surface on the
// right of travel); each flange's bend line point lies 3 into it from its first bend, its
// outline point at its other end. Every bend carries the given angle.
MeasurementGraph profileGraph(const std::vector<Point2d> &corners, double angle)
{
    MeasurementGraph graph;
    const std::size_t flanges = corners.size() - 1;
    std::vector<Vector2d> normals;
    for (std::size_t i = 0; i < flanges; ++i) {
        const Vector2d along = vngeo::normalized(corners[i + 1] - corners[i]);
        const Vector2d n = vngeo::leftPerpendicular(along);
        normals.push_back(n);
        const Point2d near = i == 0 ? corners[1] - 3.0 * along : corners[i] + 3.0 * along;
        const Point2d far = i == 0 ? corners[0] : corners[i + 1];
        FlangeDimensions f;
        f.first = {at(far), at(near), 0, -1, -1, V3(n.x(), n.y(), 0)};
        f.second = {at(far - 2.0 * n), at(near - 2.0 * n), 0, -1, -1, V3(-n.x(), -n.y(), 0)};
        graph.addVertex(f);
    }
    for (std::size_t i = 0; i + 1 < flanges; ++i) {
        BendDimensions b;
        b.first.Angle = angle;
        b.second.Angle = angle;
        b.first.NearestPoint = at(corners[i + 1]);
        b.second.NearestPoint = at(corners[i + 1] - 2.0 * normals[i]);
        b.first.arcMidpoint = at(corners[i + 1] - (normals[i] + normals[i + 1]));
        b.second.arcMidpoint = b.first.arcMidpoint;
        graph.addEdge(i, i + 1, b);
    }
    return graph;
}

Vector2d direction(double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    return {std::cos(a), std::sin(a)};
}

// Flanges of 30 and 20 turning left by `turn` degrees at the origin.
std::vector<Point2d> lProfile(double turn)
{
    return {{-30, 0}, {0, 0}, Point2d(0, 0) + 20.0 * direction(turn)};
}

// Sides of 25 on a base of 40, turning left by `turn` degrees at both bends.
std::vector<Point2d> uProfile(double turn)
{
    return {Point2d(0, 0) - 25.0 * direction(-turn), {0, 0}, {40, 0}, Point2d(40, 0) + 25.0 * direction(turn)};
}

TEST(OverallMeasurements, WhichProfilesGetThem)
{
    struct Case
    {
        const char *name;
        std::vector<Point2d> corners;
        double angle;
        std::size_t count;
    };
    const Case cases[] = {
        {"L 90", lProfile(90), 90, 0},
        {"L 120", lProfile(120), 120, 2},
        {"U 90", uProfile(90), 90, 0},
        {"U 120", uProfile(120), 120, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MeasurementGraph graph = profileGraph(c.corners, c.angle);
        const auto measurements = vncad::overallMeasurements(someBrep(), graph, identityRenderer());
        ASSERT_EQ(measurements.size(), c.count);
        for (std::size_t i = 0; i < measurements.size(); ++i) {
            const auto &m = measurements[i];
            EXPECT_EQ(graph.degree(m.endFlange), 1u);
            EXPECT_NE(m.endFlange, m.flange);
            // Counter-clockwise, and sorted by perimeter.
            EXPECT_GT(vngeo::d2::Polygon(m.outline).signedArea(), 0);
            if (i > 0) {
                EXPECT_LE(vngeo::d2::length(measurements[i - 1].outline), vngeo::d2::length(m.outline) + 1e-6);
            }
        }
    }
}

TEST(OverallMeasurements, CameraAlongAFlangeIsRefused)
{
    MeasurementGraph graph = profileGraph(lProfile(120), 120);
    graph[1].first.bendLinePoint = graph[1].first.outlinePoint + V3(0, 0, 5);
    try {
        (void)vncad::overallMeasurements(someBrep(), graph, identityRenderer());
        ADD_FAILURE() << "no exception";
    } catch (const vncad::Exception &e) {
        EXPECT_EQ(e.what(), "The renderer's camera orientation vector and the vector formed by the two measurement "
                            "points in 3d are collinear. The camera should be oriented orthogonally to said vector");
    }
    // The overall dimensions let it pass before adding anything.
    vngeo::d2::Scene scene;
    scene.add(Point2d(1, 1));
    EXPECT_THROW(vncad::addOverallDimensions(scene, someBrep(), graph, identityRenderer(), fontSize, unitsPerPixel),
                 vncad::Exception);
    EXPECT_EQ(scene.size(), 1u);
    // One right angle: nothing to measure, so nothing is checked.
    MeasurementGraph right = profileGraph(lProfile(90), 90);
    right[1].first.bendLinePoint = right[1].first.outlinePoint + V3(0, 0, 5);
    EXPECT_TRUE(vncad::overallMeasurements(someBrep(), right, identityRenderer()).empty());
}

TEST(OverallMeasurements, ProfilePointsSampleOnlyRealArcEdges)
{
    MeasurementGraph graph = profileGraph(lProfile(120), 120);
    EXPECT_EQ(vncad::flangeProfilePoints(someBrep(), graph, identityRenderer(), 0).size(), 4u);
    graph[*graph.edges().begin()].first.arcEdge = 0; // an edge of the box: its end points at least
    EXPECT_GE(vncad::flangeProfilePoints(someBrep(), graph, identityRenderer(), 0).size(), 6u);
}

// The counter-clockwise rectangle of an overall measurement.
vngeo::d2::Path rectangle(double x0, double y0, double x1, double y1)
{
    return vngeo::d2::reversed(std::move(vngeo::d2::createRectangle(x0, y0, x1, y1).path));
}

TEST(OverallMeasurements, SameOutlineComparesPerimeterDirectionsAndSides)
{
    const vngeo::d2::Path a = rectangle(0, 0, 10, 20);
    vngeo::d2::Path rotatedStart(a.begin() + 2, a.end());
    rotatedStart.insert(rotatedStart.end(), a.begin(), a.begin() + 2);
    struct Case
    {
        const char *name;
        vngeo::d2::Path b;
        bool same;
    };
    const Case cases[] = {
        {"moved", rectangle(5, 7, 15, 27), true},
        {"other start corner", rotatedStart, true},
        {"equal perimeter, other sides", rectangle(0, 0, 15, 15), false},
        {"turned", rectangle(0, 0, 20, 10), false},
        {"larger", rectangle(0, 0, 10, 21), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vncad::sameOutline(a, c.b), c.same);
    }
}

// Equal perimeters (within 1e-6) go by area, equal keys keep their order, and a repeat
// of the record kept last is dropped.
TEST(OverallMeasurements, OrderByPerimeterThenAreaWithoutRepeats)
{
    std::vector<vncad::OverallMeasurement> records{
        {0, rectangle(0, 0, 15, 15), 0},           // perimeter 60, area 225
        {1, rectangle(3, 4, 13, 23.9999998), 0},   // 10 x 20 within the tolerance
        {2, rectangle(0, 0, 10, 20), 0},           // perimeter 60, area 200
        {3, rectangle(0, 0, 5, 5), 0},             // perimeter 20
    };
    std::vector<std::size_t> order;
    for (const auto &r : vncad::orderOverallMeasurements(std::move(records))) {
        order.push_back(r.endFlange);
    }
    EXPECT_EQ(order, (std::vector<std::size_t>{3, 1, 0}));
}

TEST(OverallDimensions, ReferenceDimensionsInParenthesesWithExtensionLines)
{
    const MeasurementGraph graph = profileGraph(lProfile(120), 120);
    vngeo::d2::Scene scene;
    vncad::addOverallDimensions(scene, someBrep(), graph, identityRenderer(), fontSize, unitsPerPixel);
    ASSERT_EQ(scene.texts.size(), 2u);
    const std::regex reference(R"(\(\d+\.\d\d\))");
    for (const auto &label : labels(scene)) {
        EXPECT_TRUE(std::regex_match(label, reference)) << label;
    }
    EXPECT_EQ(scene.paths.size(), 2u);
    // Each extension line runs from an end of a dimension line to a point of the profile.
    EXPECT_EQ(scene.segments.size(), 4u);

    vngeo::d2::Scene none;
    vncad::addOverallDimensions(none, someBrep(), profileGraph(lProfile(90), 90), identityRenderer(), fontSize,
                                unitsPerPixel);
    EXPECT_EQ(none.size(), 0u);

    // A flange whose normal runs along the view axis gives no direction to measure along:
    // its dimension is left out, the other one stays.
    MeasurementGraph faceOn = profileGraph(lProfile(120), 120);
    faceOn[0].first.normal = V3(0, 0, 1);
    vngeo::d2::Scene one;
    vncad::addOverallDimensions(one, someBrep(), faceOn, identityRenderer(), fontSize, unitsPerPixel);
    EXPECT_EQ(one.texts.size(), 1u);
}

} // namespace
