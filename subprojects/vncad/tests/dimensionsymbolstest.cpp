// The pieces every bend-drawing dimension shares: projection into the step's view, the
// five styles, the two predicates, and the angle and length symbols with the outline.

#include "measure/dimensionprojection.hpp"
#include "measure/dimensionsymbols.hpp"

#include "vngeo/d2/path.hpp"
#include "vngeo3d/d3/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using vngeo::Point2d;
using vngeo::Vector2d;
using vngeo::d2::Segment;
using P3 = vngeo::Point<double, 3>;
using V3 = vngeo::Vector<double, 3>;
using CS3 = vngeo::CoordinateSystem<double, 3>;

// Room for several roundings: the coordinates compared with it stay below 32, where neighbouring
// doubles lie at most 3.6e-15 apart.
constexpr double eps = 1e-12;
// One visible sign but two bytes, so size() counts it twice, and so does a label width worked out
// from the number of bytes.
const std::string degree = "\xC2\xB0";

// Each coordinate is checked on its own and its message prints the other one, so a single failure
// still shows the complete point. The checks are non-fatal: the calling test goes on.
void expectNear(const Point2d &actual, const Point2d &expected, double tolerance = eps)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << "y " << actual.y();
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << "x " << actual.x();
}

void expectNear(const Vector2d &actual, const Vector2d &expected, double tolerance = eps)
{
    expectNear(vngeo::asPoint(actual), vngeo::asPoint(expected), tolerance);
}

// The distinct corner points of a polygon, in travel order.
std::vector<Point2d> corners(const vngeo::d2::Polygon &polygon)
{
    // Collecting only the starts relies on a closed path, where each segment ends at the start of
    // the next. A triangle of three segments gives three points.
    std::vector<Point2d> points;
    for (const Segment &s : polygon.path) {
        points.push_back(s.from);
    }
    return points;
}

// The starting corner and the travel direction count as well: the same triangle listed from
// another corner fails.
void expectCorners(const vngeo::d2::Polygon &polygon, const std::vector<Point2d> &expected)
{
    const auto actual = corners(polygon);
    // Guards the indexing below. A fatal assertion leaves only this helper, so the calling test
    // still continues.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        expectNear(actual[i], expected[i]);
    }
}

CS3 translation3(double x, double y, double z)
{
    // The axes stay those of a default CS3, which the tests here use as the identity transform.
    CS3 cs;
    cs.origin = V3(x, y, z);
    return cs;
}

// The y axis is x turned by 90 degrees counter-clockwise, so (0, 1) gives (-1, 0) and the frame is
// never mirrored. Nothing is normalised here; callers pass a unit vector.
vngeo::CoordinateSystem<double, 2> frame(Point2d origin, Vector2d x)
{
    return vncad::frameOf(origin, x, Vector2d(-x.y(), x.x()));
}

// ---- projection, styles and predicates ----------------------------------------------

TEST(measureProjection, PointsThroughTransformThenView)
{
    vncad::MeasurementRenderer renderer;
    // View axes x, y, z are the world's y, z, x; the view origin sits at (1, 2, 3).
    renderer.viewSystem.origin = V3(1.0, 2.0, 3.0);
    auto &m = renderer.viewSystem.unitaryMatrix;
    // The expected values need zeros in the six entries not set below. Indices are (row, column),
    // and each column holds one view axis.
    m = {};
    m(1, 0) = 1; // c0 = (0, 1, 0)
    m(2, 1) = 1; // c1 = (0, 0, 1)
    m(0, 2) = 1; // c2 = (1, 0, 0)
    // (1, 0, 0) moved to (1, 0, 5), then 1 along c0 and 5 along c2 from the origin.
    EXPECT_EQ(vncad::projectPoint(renderer, P3(1.0, 0.0, 0.0), translation3(0, 0, 5)), Point2d(6, 3));
    // The order of the pair is kept. (0, 0, 0) lands on the view origin (1, 2, 3), and (0, 0, 1)
    // adds c2 and becomes (2, 2, 3); dropping the third coordinate leaves (1, 2) and (2, 2).
    const auto pair = vncad::projectPointPair(renderer, {P3(0.0, 0.0, 0.0), P3(0.0, 0.0, 1.0)}, CS3{});
    EXPECT_EQ(pair.first, Point2d(1, 2));
    EXPECT_EQ(pair.second, Point2d(2, 2));
    // Directions: the rotation alone, not normalised.
    EXPECT_EQ(vncad::projectDirection(V3(2.0, 0.0, 0.0), renderer), Vector2d(0, 2));
    // The rotation turns this direction into c1 = (0, 0, 1), which has nothing left once the third
    // coordinate is dropped.
    EXPECT_EQ(vncad::projectDirection(V3(0.0, 1.0, 0.0), renderer), Vector2d(0, 0)) << "the depth axis";
}

TEST(measureProjection, CameraViewDirectionProjectsToZero)
{
    vncad::MeasurementRenderer renderer;
    // The two points differ by (1, 2, -2), which is not parallel to a world axis, so zero cannot
    // come from an axis that happens to line up with the view.
    renderer.camera = {P3(10.0, 20.0, 30.0), P3(11.0, 22.0, 28.0), V3(0.0, 0.0, 1.0)};
    // Must follow the camera assignment, because the view system is computed from the camera. The
    // projection needs this system: the test above sets nothing else.
    renderer.viewSystem = vngeo::d3::cameraCoordinateSystem(renderer.camera);
    const Vector2d along = vncad::projectDirection(renderer.camera.center - renderer.camera.eye, renderer);
    EXPECT_NEAR(along.x(), 0, eps);
    EXPECT_NEAR(along.y(), 0, eps);
    // A direction across the view keeps its length (orthographic view).
    const Point2d a = vncad::projectPoint(renderer, P3(0.0, 0.0, 0.0), CS3{});
    // Both points get the same shift, so it cancels in the distance, and sqrt(2 * 2 + 1 * 1) =
    // sqrt(5) remains.
    const Point2d b = vncad::projectPoint(renderer, P3(2.0, -1.0, 0.0), CS3{});
    EXPECT_NEAR(vngeo::distance(a, b), std::sqrt(5.0), 1e-9) << "(2, -1, 0) is perpendicular to (1, 2, -2)";
}

TEST(measureProjection, DimensionStyles)
{
    using vngeo::d2::scene::Style;
    // The requested size may reach the text style only. The line style keeps its own font size of
    // 1, which the calls with 12 at the end confirm with a second value.
    const auto styles = vncad::dimensionStyles(30);
    // Whole styles are compared with a default one in which just the expected differences are set,
    // so an unexpected change in another compared field fails too.
    const Style plain;
    EXPECT_EQ(styles.baseStyle, plain);
    EXPECT_EQ(styles.arrowStyle, plain);
    EXPECT_EQ(styles.segmentStyle, plain);
    Style line = plain;
    line.fillColor = {0.0, 0.0, 0.0, 0.0};
    line.fontSize = 1.0;
    EXPECT_EQ(styles.lineStyle, line);
    Style text = plain;
    text.strokeWidth = 0.1;
    text.fillColor = {0.0, 0.0, 0.0, 1.0};
    text.fontSize = 30;
    text.fontFamily = "Arial";
    EXPECT_EQ(styles.textStyle, text);
    EXPECT_EQ(vncad::dimensionStyles(12).textStyle.fontSize, 12);
    EXPECT_EQ(vncad::dimensionStyles(12).lineStyle, line);
}

TEST(measureProjection, ParallelAndOnLine)
{
    // cos 0.99999 is about 0.00447 rad: 0.004 is within, 0.005 is not.
    struct Row
    {
        const char *name;
        Vector2d direction;
        Segment segment;
        bool parallel;
    };
    // The sign of the cosine must not matter, and neither must the length of the direction, hence
    // the antiparallel row and the direction of length 2. For the limit: a rise of 0.004 over 1
    // gives a cosine of about 0.999992, above 0.99999, while 0.005 gives about 0.9999875, below
    // it. The arc runs vertically at both ends, yet its chord (2, 0) is what counts.
    const std::vector<Row> parallelRows{
        {"same direction", {2, 0}, Segment(0, 0, 5, 0), true},
        {"antiparallel", {1, 0}, Segment(0, 0, -5, 0), true},
        {"just within", {1, 0}, Segment(0, 0, 1, 0.004), true},
        {"just outside", {1, 0}, Segment(0, 0, 1, 0.005), false},
        {"perpendicular", {1, 0}, Segment(0, 0, 0, 3), false},
        {"arc by its chord", {1, 0}, Segment(Point2d(-1, 0), Point2d(1, 0), Point2d(0, 0), Segment::Type::arcCcw),
         true},
    };
    for (const Row &row : parallelRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(vncad::isParallel(row.direction, row.segment), row.parallel);
    }
    // What is limited is the cross product of the segment with the offset of the point, not the
    // distance itself. Over length 10 an offset of 0.000009 gives 9e-5 and passes; over length 100
    // the same offset gives 9e-4 and fails.
    const Segment line(0, 0, 10, 0);
    EXPECT_TRUE(vncad::bothOnLine({-5, 0}, {20, 0}, line)) << "beyond the ends";
    EXPECT_TRUE(vncad::bothOnLine({5, 0.000009}, {3, 0}, line)) << "twice the area 9e-5";
    // Here the second point is the one off the line, while above it was the first, so both have to
    // be examined.
    EXPECT_FALSE(vncad::bothOnLine({5, 0}, {3, 0.000011}, line)) << "twice the area 1.1e-4";
    EXPECT_FALSE(vncad::bothOnLine({5, 0.000009}, {3, 0}, Segment(0, 0, 100, 0))) << "tighter for longer segments";
    // With a segment vector of (0, 0) every cross product is 0, whatever the points are.
    EXPECT_TRUE(vncad::bothOnLine({7, 8}, {-3, 2}, Segment(1, 1, 1, 1))) << "a point segment takes every point";
}

// ---- angle symbol ------------------------------------------------------------------------

using Builder = vncad::AngleDimensionSymbol (*)(std::string, double, double, double);
// The position in this list is the variant number used in the label rows below, so reordering it
// breaks them. The arguments are the text, the angle in degrees, the leg length and the font size.
const std::vector<Builder> builders{vncad::angleSymbolWithBisectorLabel, vncad::angleSymbolWithSecondLegLabel,
                                    vncad::angleSymbolWithFirstLegLabel};

TEST(measureAngleSymbol, ArcAndArrowsOfEveryVariant)
{
    const double theta = std::numbers::pi / 4;
    for (std::size_t variant = 0; variant < builders.size(); ++variant) {
        SCOPED_TRACE(variant);
        // The symbol is built in its own frame, with the vertex at the origin and the first leg
        // along +x. The arc radius is 0.8 of the leg length: 20 gives 16.
        const auto symbol = builders[variant]("45.00" + degree, 45, 20, 30);
        EXPECT_EQ(symbol.arc.type, Segment::Type::arcCcw);
        expectNear(symbol.arc.from, {16, 0});
        expectNear(symbol.arc.to, {16 * std::cos(theta), 16 * std::sin(theta)});
        // A literal beside the computed value, so the expectation does not rest on the same cosine
        // call alone.
        EXPECT_NEAR(symbol.arc.to.x(), 11.313708498984761, 1e-12);
        // End arrow: tip on the arc's end, base 2 back along the tangent, 1 to either side.
        const Vector2d t(-std::sin(theta), std::cos(theta));
        // The tangent turned clockwise, which at the arc's end points away from the centre: for 45
        // degrees t is (-0.707, 0.707) and side is (0.707, 0.707).
        const Vector2d side(t.y(), -t.x());
        const Point2d e = symbol.arc.to;
        // The outer base corner comes first, then the tip, then the inner one; in numbers about
        // (13.435, 10.607), (11.314, 11.314) and (12.021, 9.192). The start arrow follows the same
        // rule with the tangent (0, -1), which puts its inner corner first.
        expectCorners(symbol.endArrow, {e - 2.0 * t + side, e, e - 2.0 * t - side});
        // Start arrow: tip on (r, 0), pointing in -y against the arc's travel.
        expectCorners(symbol.startArrow, {{15, 2}, {16, 0}, {17, 2}});
        EXPECT_EQ(symbol.label.text, "45.00" + degree);
    }
}

TEST(measureAngleSymbol, LabelOfEachVariant)
{
    // Both the sine and the cosine of 45 degrees, the direction of the bisector for an angle of 90
    // degrees.
    const double s = std::sqrt(0.5);
    struct Row
    {
        std::size_t variant;
        double angle;
        Point2d position;
        Vector2d xDirection;
    };
    // The first row in numbers: 18 * 0.7071 = 12.728 for both coordinates, then 3.536 added to x
    // and taken from y, which gives (16.263, 9.192). The last two rows differ only in the angle,
    // since a label on the first leg does not depend on it.
    const std::vector<Row> rows{
        // On the bisector at r = 16, 2 out, fontSize / 6 = 5 against the up direction.
        {0, 90, Point2d(16 * s + 2 * s + 5 * s, 16 * s + 2 * s - 5 * s), {s, s}},
        // Along the second leg: 2 along it, 1.5 to its left.
        {1, 90, Point2d(-1.5, 2), {0, 1}},
        {2, 90, Point2d(2, -5.3), {1, 0}},
        {2, 30, Point2d(2, -5.3), {1, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.variant);
        const auto label = builders[row.variant]("x", row.angle, 20, 30).label;
        expectNear(label.position, row.position);
        expectNear(label.xAxis, row.xDirection);
        expectNear(label.yAxis, {-row.xDirection.y(), row.xDirection.x()});
    }
}

TEST(measureAngleSymbol, NegativeAngleSweepsTheRest)
{
    const auto symbol = vncad::angleSymbolWithFirstLegLabel("a", -90, 10, 30);
    // The end lies at -90 degrees, but the arc still runs counter-clockwise from the first leg, so
    // it covers 360 - 90 = 270 degrees.
    EXPECT_NEAR(vngeo::d2::sweepAngle(symbol.arc), 1.5 * std::numbers::pi, 1e-12);
    expectNear(symbol.arc.to, {0, -8});
}

TEST(measureAngleSymbol, PlacingFlipsOnlyLeftPointingFrames)
{
    const std::string label = "45.00" + degree; // 7 bytes: h = 3.3, W = 17.325
    // The expected positions below hold for exactly this length: 7 bytes * 0.75 * 3.3 = 17.325.
    ASSERT_EQ(label.size(), 7u);
    struct Row
    {
        const char *name;
        vngeo::CoordinateSystem<double, 2> frame;
        Point2d position;
        Vector2d xDirection;
    };
    // Only an x component below zero flips the label. The row with -0.0 catches a test of the sign
    // bit, which would flip a vertical frame. For that frame (2, -5.3) becomes 2 * (0, 1) - 5.3 *
    // (-1, 0) = (5.3, 2).
    const std::vector<Row> rows{
        {"identity", frame({0, 0}, {1, 0}), {2, -5.3}, {1, 0}},
        // (2, -5.3) + 17.325 (1, 0) - 1.65 (0, 1), then turned by 180 degrees and moved.
        {"pointing left", frame({1, 1}, {-1, 0}), {1 - 19.325, 1 + 6.95}, {1, 0}},
        {"x component 0", frame({0, 0}, {0, 1}), {5.3, 2}, {0, 1}},
        {"x component -0.0", frame({0, 0}, {-0.0, 1}), {5.3, 2}, {0, 1}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row and not const, because placing changes the label of the symbol
        // passed in; a shared one would carry the last row's label into the next.
        auto symbol = vncad::angleSymbolWithFirstLegLabel(label, 45, 20, 30);
        const auto placed = vncad::placeAngleSymbol(symbol, row.frame, 30);
        expectNear(placed.label.position, row.position);
        expectNear(placed.label.xAxis, row.xDirection);
        expectNear(placed.label.yAxis, {-row.xDirection.y(), row.xDirection.x()});
        EXPECT_EQ(placed.label, symbol.label) << "changed in place";
        // The geometry follows the frame; the arc keeps its turning direction.
        expectNear(placed.arc.from, vngeo::mapToParent(row.frame, Point2d(16, 0)));
        EXPECT_EQ(placed.arc.type, Segment::Type::arcCcw);
        // Index 1 is the tip in the corner order checked above, so both arrowheads must still
        // touch the ends of the arc after placing.
        expectNear(corners(placed.startArrow)[1], placed.arc.from);
        expectNear(corners(placed.endArrow)[1], placed.arc.to);
    }
}

TEST(measureAngleSymbol, FramesAndTangents)
{
    // The ends differ by (0, 3), which normalises to the x axis (0, 1); the y axis is that turned
    // counter-clockwise.
    const auto f = vncad::lineFrame({1, 1}, {1, 4});
    EXPECT_EQ(f.origin, Vector2d(1, 1));
    expectNear(Vector2d(f.unitaryMatrix(0, 0), f.unitaryMatrix(1, 0)), {0, 1});
    expectNear(Vector2d(f.unitaryMatrix(0, 1), f.unitaryMatrix(1, 1)), {-1, 0});
    // Coincident ends: the plain axes, no division by zero.
    const auto still = vncad::lineFrame({2, 3}, {2, 3});
    // The extra parentheses keep the macro from splitting its argument at the commas of the
    // template list.
    EXPECT_EQ(still.unitaryMatrix, (vngeo::Matrix<double, 2, 2>::identity()));
    // The same quarter circle travelled both ways, so the tangent at the shared point (1, 0) must
    // change its sign with the arc type.
    const Segment ccw(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), Segment::Type::arcCcw);
    const Segment cw(Point2d(0, 1), Point2d(1, 0), Point2d(0, 0), Segment::Type::arcCw);
    expectNear(vncad::tangentAt(ccw, {1, 0}), {0, 1});
    expectNear(vncad::tangentAt(cw, {1, 0}), {0, -1});
    // A straight segment has no arc tangent, and the answer is exactly the zero vector.
    EXPECT_EQ(vncad::tangentAt(Segment(0, 0, 1, 0), {0, 0}), Vector2d(0, 0));
}

TEST(measureAngleSymbol, ZeroLegLengthStaysFinite)
{
    // No arc radius: no tangent and no bisector direction; nothing divides by zero.
    for (const Builder build : builders) {
        // A leg of 0 makes the radius 0, so the arc's ends and its centre coincide. Normalising a
        // zero vector would give 0 / 0, a NaN that isfinite rejects.
        const auto symbol = build("90.00", 45, 0, 30);
        EXPECT_TRUE(std::isfinite(symbol.label.position.x()) && std::isfinite(symbol.label.position.y()));
        EXPECT_TRUE(std::isfinite(symbol.label.xAxis.x()) && std::isfinite(symbol.label.yAxis.y()));
        for (const auto *arrow : {&symbol.startArrow, &symbol.endArrow}) {
            for (const Segment &s : arrow->path) {
                EXPECT_TRUE(std::isfinite(s.from.x()) && std::isfinite(s.to.y()));
            }
        }
    }
}

// ---- length symbol ------------------------------------------------------------------------

TEST(measureLengthSymbol, GeometryAndLabelFrame)
{
    struct Row
    {
        const char *name;
        Vector2d xAxis;
        Point2d lineFrom;
        // Left at the default point, this switches off the checks of the line's end and of the
        // label position in that row.
        Point2d lineTo;
        Point2d label;
        Vector2d labelX;
    };
    // Completes the small x component to a unit vector, as frame() does not normalise.
    const double tiny = std::sqrt(1 - 0.00005 * 0.00005);
    const double small = std::sqrt(1 - 0.0002 * 0.0002);
    // The limit for flipping lies between -0.0002 and -0.00005, so an almost vertical label does
    // not turn over through rounding. For "leftwards" the label starts at (-1.1875, 0) in the
    // frame; flipping moves it by its width 12.375 and its height 3.3 to (11.1875, 3.3), which the
    // frame maps to (-11.1875, -3.3).
    const std::vector<Row> rows{
        {"rightwards", {1, 0}, {0, -2}, {10, -2}, {-1.1875, 0}, {1, 0}},
        // Turned by 180 degrees; the label flips to read from left to right.
        {"leftwards", {-1, 0}, {0, 2}, {-10, 2}, {-11.1875, -3.3}, {1, 0}},
        {"x component -0.00005 keeps the label", {-0.00005, tiny}, {2 * tiny, 2 * 0.00005}, {}, {}, {-0.00005, tiny}},
        {"x component -0.0002 flips it", {-0.0002, small}, {2 * small, 2 * 0.0002}, {}, {}, {0.0002, -small}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto f = frame({0, 0}, row.xAxis);
        // The flag asks for a centred label. Five bytes are 5 * 0.75 * 3.3 = 12.375 wide, so on a
        // length of 10 the label starts at (10 - 12.375) / 2 = -1.1875.
        const auto symbol = vncad::buildLengthDimensionSymbol("12.34", f, true, 10, 30);
        ASSERT_EQ(symbol.line.size(), 1u);
        const Segment &line = symbol.line[0];
        EXPECT_EQ(line.type, Segment::Type::line);
        expectNear(line.from, row.lineFrom);
        // Checked through the frame, so it also covers the rows without a stated end point.
        expectNear(line.to, vngeo::mapToParent(f, Point2d(10, -2)));
        expectNear(symbol.label.xAxis, row.labelX);
        // Arrowheads: tips on the line's ends, bases 2 inwards, 1 to either side.
        expectCorners(symbol.endArrow, {vngeo::mapToParent(f, Point2d(8, -3)), line.to,
                                        vngeo::mapToParent(f, Point2d(8, -1))});
        expectCorners(symbol.startArrow, {vngeo::mapToParent(f, Point2d(2, -1)), line.from,
                                          vngeo::mapToParent(f, Point2d(2, -3))});
        if (row.lineTo != Point2d()) {
            expectNear(line.to, row.lineTo);
            expectNear(symbol.label.position, row.label);
        }
    }
}

TEST(measureLengthSymbol, LabelCentringAndLongLabels)
{
    const auto f = frame({0, 0}, {1, 0});
    // 20 bytes at font size 30 are 49.5 wide: the label starts 19.75 before p1.
    const auto longLabel = vncad::buildLengthDimensionSymbol(std::string(20, '8'), f, true, 10, 30);
    // (10 - 49.5) / 2 = -19.75: a label wider than the line sticks out equally at both ends.
    expectNear(longLabel.label.position, {-19.75, 0});
    const auto flipped = vncad::buildLengthDimensionSymbol(std::string(20, '8'), frame({0, 0}, {-1, 0}), true, 10, 30);
    // Flipped: it starts 19.75 before the second point.
    expectNear(flipped.label.position, {-10 - 19.75, -3.3});
    // Without centring the label stays at the frame's origin, whatever its width.
    const auto plain = vncad::buildLengthDimensionSymbol("12.34", f, false, 10, 30);
    expectNear(plain.label.position, {0, 0});
}

TEST(measureLengthSymbol, OutlineEnclosesLabelArrowsAndLine)
{
    // A tilted unit direction, so an outline parallel to the world axes would be too large for the
    // area check below.
    const auto f = frame({3, 4}, {0.6, 0.8});
    const auto symbol = vncad::buildLengthDimensionSymbol("12.34", f, true, 10, 30);
    const double upp = 0.1; // label box 3 high, 11.25 wide
    const auto outline = vncad::lengthSymbolOutline(symbol, 30, upp);
    const auto &c = outline.corners;
    // Holds for corners listed counter-clockwise: a point is inside when it is not to the right of
    // any edge. The small negative bound admits points lying on an edge, as the label's corners
    // do.
    auto inside = [&](const Point2d &p) {
        for (std::size_t k = 0; k < 4; ++k) {
            if (vngeo::cross(c[(k + 1) % 4] - c[k], p - c[k]) < -1e-9) {
                return false;
            }
        }
        return true;
    };
    std::vector<Point2d> points;
    for (const Point2d &p : vngeo::d2::textCorners(symbol.label, 30, upp)) {
        points.push_back(p);
    }
    for (const auto *path : {&symbol.startArrow.path, &symbol.endArrow.path, &symbol.line}) {
        for (const Segment &s : *path) {
            points.push_back(s.from);
            points.push_back(s.to);
        }
    }
    for (const Point2d &p : points) {
        EXPECT_TRUE(inside(p)) << p;
    }
    // Along the frame: from the label's left end to its right end, from the arrow bases
    // (3 below) to the label's top (3 above).
    const double area = vngeo::distance(c[0], c[1]) * vngeo::distance(c[1], c[2]);
    // The label spans -1.1875 to 10.0625 along the frame and so covers the line from 0 to 10.
    // Enclosing alone would also accept an oversized outline; the area shows that it fits tightly.
    EXPECT_NEAR(area, 11.25 * 6, 1e-9);

    // An empty label has a box of no width: its two distinct corners still count.
    const auto empty = vncad::buildLengthDimensionSymbol("", frame({0, 0}, {1, 0}), true, 10, 30);
    const auto emptyOutline = vncad::lengthSymbolOutline(empty, 30, upp);
    const auto &e = emptyOutline.corners;
    double top = -1e300;
    for (const Point2d &p : e) {
        top = std::max(top, p.y());
    }
    // The arrowheads reach only from -3 to -1, so a top of 3 can come from nothing but the label's
    // corners (5, 0) and (5, 3).
    EXPECT_NEAR(top, 3, 1e-12) << "position + H (0, 1) with the label at (5, 0)";
}

} // namespace
