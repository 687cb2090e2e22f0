/*
 * Checks how drawings for measuring bent sheet parts are put together, from the plane geometry up
 * to finished scenes. The first half feeds hand-computed tables to the helpers that cross a
 * segment with a box, cut an outline piece around a view box and pick a scale. The second half
 * builds scenes from bent strips and from sample STEP parts and inspects their cameras, line
 * styles and label texts. Scenes come either from a part in one call or in stages: face graph,
 * then steps, then assembly. The stroke widths checked for the clipping passes return as the
 * lightgrey widths of the finished drawings.
 */
#include "measure/sceneassemblyinternal.hpp"

#include "measure/measurementfacegraph.hpp"
#include "measure/measurementsteps.hpp"
#include "measurefixtures.hpp"
#include "sampleparts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <string>
#include <vector>

namespace {

using vngeo::Point2d;

vngeo::Box<double, 2> box(double x0, double y0, double x1, double y1)
{
    vngeo::Box<double, 2> b;
    b.lower = {x0, y0};
    b.upper = {x1, y1};
    return b;
}

// Used only in failure messages, so that a wrong number of crossings shows the points themselves.
std::string text(const std::vector<Point2d> &points)
{
    std::string s;
    for (const auto &p : points) {
        s += "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
    }
    return s;
}

// The order of the expected points follows the sides of the box, not the direction of the segment,
// and a corner counts once for each side that meets there.
struct CrossingCase
{
    const char *name;
    Point2d from;
    Point2d to;
    std::vector<Point2d> expected; // sides left, bottom, top, right
};

TEST(SegmentBoxIntersections, CrossingsInSideOrder)
{
    const auto square = box(0, 0, 10, 10);
    // A segment lying on the left side gets no point from that side, being parallel to it, but
    // still crosses the bottom at (0, 0) and the top at (0, 10). Touching counts as crossing:
    // ending at x = 0 gives a point, ending at x = -0.001 gives none.
    const std::vector<CrossingCase> cases{
        {"through the lower left corner, once per side", {-5, -5}, {5, 5}, {{0, 0}, {0, 0}}},
        {"through the upper right corner", {5, 5}, {15, 15}, {{10, 10}, {10, 10}}},
        {"vertical through the horizontal sides", {5, -5}, {5, 15}, {{5, 0}, {5, 10}}},
        {"ending inside, across the bottom", {5, -5}, {5, 5}, {{5, 0}}},
        {"horizontal: only the upright sides", {-5, 5}, {15, 5}, {{0, 5}, {10, 5}}},
        {"lying on the left side: parallel to it", {0, -5}, {0, 15}, {{0, 0}, {0, 10}}},
        {"parallel beside the box", {-1, -5}, {-1, 15}, {}},
        {"inside", {1, 1}, {9, 8}, {}},
        {"outside", {20, 20}, {30, 25}, {}},
        {"short of the side", {-5, 5}, {-0.001, 5}, {}},
        {"ending on the side", {-5, 5}, {0, 5}, {{0, 5}}},
    };
    for (const auto &c : cases) {
        const auto points = vncad::segmentBoxIntersections(square, vngeo::d2::Segment(c.from, c.to));
        // The sizes must agree before the loop below indexes the expected points by the position
        // of the actual ones. A mismatch ends the whole test, so later rows are not run.
        ASSERT_EQ(points.size(), c.expected.size()) << c.name << ": " << text(points);
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x(), c.expected[i].x(), 1e-12) << c.name;
            EXPECT_NEAR(points[i].y(), c.expected[i].y(), 1e-12) << c.name;
        }
    }
    // The box of an empty view box grows into the whole plane, which nothing crosses.
    EXPECT_TRUE(vncad::segmentBoxIntersections(vncad::grownBox({}, 1.5), vngeo::d2::Segment(-1e9, 0, 1e9, 0)).empty());
}

// One piece that survives clipping, with the pass that draws it: 0 for the innermost box, 2 for
// the outermost.
struct Kept
{
    Point2d from;
    Point2d to;
    int pass;
};

struct ClipCase
{
    const char *name;
    Point2d a;
    Point2d b;
    std::vector<Kept> expected;
};

// View box 0..10 in both directions: the passes keep what lies within 2.5, 5 and 7.5 of it.
TEST(ClipOutlinePiece, FadesOutInThreePasses)
{
    const auto view = box(0, 0, 10, 10);
    // From (5, 5) to (30, 5) the cuts fall at x = 12.5, 15 and 17.5, the edge 10 plus each
    // distance. Swapping the ends gives the same three pieces, so a piece's direction does not
    // follow the input. The piece starting at x = 13 is past 12.5 but within 15, hence whole in
    // pass 1, while one starting at 18 is past 17.5 and vanishes.
    const std::vector<ClipCase> cases{
        {"inside the first box: whole, pass 0", {1, 1}, {9, 9}, {{{1, 1}, {9, 9}, 0}}},
        {"crossing the first box twice: whole, outside parts included", {-20, 5}, {30, 5}, {{{-20, 5}, {30, 5}, 0}}},
        {"leaving the box: one piece per pass, the rest dropped",
         {5, 5},
         {30, 5},
         {{{5, 5}, {12.5, 5}, 0}, {{12.5, 5}, {15, 5}, 1}, {{15, 5}, {17.5, 5}, 2}}},
        {"entering the box: pieces run from the inside out",
         {30, 5},
         {5, 5},
         {{{5, 5}, {12.5, 5}, 0}, {{12.5, 5}, {15, 5}, 1}, {{15, 5}, {17.5, 5}, 2}}},
        {"beyond the first box, inside the second", {13, 1}, {14, 2}, {{{13, 1}, {14, 2}, 1}}},
        {"beyond the largest box", {18, 0}, {30, 0}, {}},
        {"of no length", {5, 5}, {5, 5.00001}, {}},
    };
    for (const auto &c : cases) {
        std::vector<vncad::OutlinePiece> kept;
        // The 7 is an arbitrary edge number that every resulting piece must carry, also when one
        // input is cut into three.
        vncad::clipOutlinePiece(view, c.a, c.b, 7, kept);
        ASSERT_EQ(kept.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_NEAR(kept[i].segment.from.x(), c.expected[i].from.x(), 1e-12) << c.name << " piece " << i;
            EXPECT_NEAR(kept[i].segment.from.y(), c.expected[i].from.y(), 1e-12) << c.name << " piece " << i;
            EXPECT_NEAR(kept[i].segment.to.x(), c.expected[i].to.x(), 1e-12) << c.name << " piece " << i;
            EXPECT_NEAR(kept[i].segment.to.y(), c.expected[i].to.y(), 1e-12) << c.name << " piece " << i;
            EXPECT_EQ(kept[i].pass, c.expected[i].pass) << c.name << " piece " << i;
            EXPECT_EQ(kept[i].edge, 7u);
        }
    }
    EXPECT_DOUBLE_EQ(vncad::clipPassStrokeWidth(0), 1.0);
    EXPECT_DOUBLE_EQ(vncad::clipPassStrokeWidth(1), 0.9);
    EXPECT_DOUBLE_EQ(vncad::clipPassStrokeWidth(2), 0.8);
}

TEST(ClipOutlinePiece, EmptyViewBoxKeepsEveryPieceWhole)
{
    std::vector<vncad::OutlinePiece> kept;
    vncad::clipOutlinePiece({}, {-1e6, 3}, {1e6, 4}, 0, kept);
    // A piece without length is dropped even where nothing is clipped, so the single entry
    // expected below comes from the call before.
    vncad::clipOutlinePiece({}, {1, 1}, {1, 1}, 1, kept);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].pass, 0);
    EXPECT_EQ(kept[0].segment.from, Point2d(-1e6, 3));
}

TEST(UnitsPerPixel, FitsTheSceneIntoTheImage)
{
    // The expected values agree with an image of 1600 by 1200 pixels where the larger ratio wins:
    // 400 by 2400 gives 0.25 across and 2 down, hence 2.
    EXPECT_DOUBLE_EQ(vncad::unitsPerPixel(box(0, 0, 1600, 600)), 1.0);
    EXPECT_DOUBLE_EQ(vncad::unitsPerPixel(box(0, 0, 400, 2400)), 2.0);
    // A box without height still has a scale from its width, 80 / 1600 = 0.05. The negative corner
    // shows that the extent counts, not the coordinates.
    EXPECT_DOUBLE_EQ(vncad::unitsPerPixel(box(-80, 0, 0, 0)), 0.05);
    // Nothing to fit: one unit per pixel, not a division by zero.
    EXPECT_DOUBLE_EQ(vncad::unitsPerPixel({}), 1.0);
    EXPECT_DOUBLE_EQ(vncad::unitsPerPixel(box(3, 4, 3, 4)), 1.0);
}

// ---- drawings of bent parts

using vngeo::d2::scene::Color;

double chord(const vngeo::d2::Segment &s)
{
    return std::sqrt(vngeo::squaredDistance(s.from, s.to));
}

// The view direction of a camera, unit length.
vngeo::Vector<double, 3> viewDirection(const vngeo::d3::Camera3 &camera)
{
    // Points from the eye to the centre. The two must differ, or the division below is by zero.
    // Callers compare absolute values, so looking the opposite way along the same line passes too.
    const auto d = camera.center - camera.eye;
    return d / std::sqrt(vngeo::dot(d, d));
}

// The label texts of all drawings, in order.
std::vector<std::string> labels(const std::vector<vncad::CameraScene> &scenes)
{
    std::vector<std::string> texts;
    for (const auto &drawing : scenes) {
        for (const auto &t : drawing.scene.texts) {
            texts.push_back(t.value.text);
        }
    }
    return texts;
}

// Strips bent about lines along z: every drawing looks along z, its outline is drawn bold
// where it belongs to the step and fades in lightgrey around it, and its two end flanges
// end in thickness lines of the sheet's thickness (the last four items).
TEST(AssembleMeasurementScenes, OpenStripsLookAlongTheirBends)
{
    for (const auto &name : measuretest::profileNames()) {
        SCOPED_TRACE(name);
        const auto &fixture = measuretest::bentPart(name, 90);
        ASSERT_TRUE(fixture.part);
        const auto scenes = vncad::computeMeasurementScenes(*fixture.part, 30);
        ASSERT_FALSE(scenes.empty());
        for (const auto &[camera, scene] : scenes) {
            EXPECT_NEAR(std::abs(viewDirection(camera).z()), 1, 1e-9);
            // Collects each pair of colour and width once, so a style shared by many segments is
            // judged a single time.
            std::set<std::pair<int, double>> styles;
            for (const auto &s : scene.segments) {
                styles.insert({static_cast<int>(s.style.strokeColor), s.style.strokeWidth});
            }
            EXPECT_TRUE(styles.contains({static_cast<int>(Color::black), 2.0}));
            for (const auto &[colour, width] : styles) {
                // The widths are compared exactly, without the few units in the last place that
                // EXPECT_DOUBLE_EQ allows. The thickness lines pass through this list as well, so
                // the default style has to be one of these pairs.
                const bool known = (colour == static_cast<int>(Color::black) && (width == 2.0 || width == 1.0)) ||
                                   (colour == static_cast<int>(Color::lightgrey) &&
                                    (width == 1.0 || width == 0.9 || width == 0.8));
                EXPECT_TRUE(known) << colour << " " << width;
            }
            // Without this guard, size() - 4 would wrap to a huge unsigned number for a shorter
            // list, and the loop would end at once without checking anything.
            ASSERT_GE(scene.segments.size(), 4u);
            for (std::size_t i = scene.segments.size() - 4; i < scene.segments.size(); ++i) {
                EXPECT_NEAR(chord(scene.segments[i].value), fixture.profile.thickness, 1e-6) << i;
                EXPECT_EQ(scene.segments[i].style, vngeo::d2::scene::Style{});
            }
        }
        // Right angles get no angle dimension.
        for (const auto &text : labels(scenes)) {
            EXPECT_FALSE(text.ends_with("\u00b0")) << text;
        }
    }
}

TEST(AssembleMeasurementScenes, NoStepsNoScenes)
{
    const auto &fixture = measuretest::bentPart("L", 90);
    // The solid is a real one, so the empty list of steps alone accounts for the empty result.
    EXPECT_TRUE(vncad::assembleMeasurementScenes(fixture.brep, {}, 30).empty());
}

TEST(AssembleMeasurementScenes, AnglesOtherThanRightAreDimensioned)
{
    const auto &fixture = measuretest::bentPart("U", 135);
    ASSERT_TRUE(fixture.part);
    const auto texts = labels(vncad::computeMeasurementScenes(*fixture.part, 30));
    // Compares the whole label, which fixes the two decimals as well as the degree sign; the other
    // tests look at the ending only.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "135.00\u00b0"), texts.end()) << texts.size();
}

// The shared samples: the front panel (four bends of 90 degrees) and the cover (bends of
// 42 degrees), one drawing per step, each seen along a bend of the step.
TEST(AssembleMeasurementScenes, SharedSamples)
{
    for (const char *file : {"openamr_MMP.00.00.00.001_Front_panel.STEP", "openamr_MMP.01.00.00.001_Cover.STEP"}) {
        SCOPED_TRACE(file);
        const auto part = sampletest::samplePart(file);
        ASSERT_TRUE(part);
        // Built in stages because the checks below need the number of steps and the graph's solid,
        // not just the scenes.
        const vncad::MeasurementFaceGraph graph(part->sheet());
        const auto steps = vncad::computeMeasurementSteps(graph);
        const auto scenes = vncad::assembleMeasurementScenes(graph.brep, steps, 30);
        ASSERT_FALSE(scenes.empty());
        // Only an upper bound: a step that yields no drawing is accepted.
        EXPECT_LE(scenes.size(), steps.size());
        std::size_t angles = 0;
        for (const auto &[camera, scene] : scenes) {
            const auto view = viewDirection(camera);
            // Along a straight edge of the part: some edge's tangent is parallel to it.
            bool along = false;
            for (unsigned e = 0; e < graph.brep->edgeCount() && !along; ++e) {
                // The difference of the points at parameters 0 and 1 gives the direction of a
                // straight edge only; on a curved one it would be a mere chord.
                if (graph.brep->isStraightEdge(e)) {
                    const auto t = graph.brep->edgePoint(e, 1) - graph.brep->edgePoint(e, 0);
                    // The dot product is the edge's length times the cosine of the angle between
                    // them, so a cosine above 1 - 1e-6 allows about 0.08 degrees. The strict
                    // comparison keeps an edge of zero length from matching, as 0 > 0 is false.
                    along = std::abs(vngeo::dot(t, view)) > (1 - 1e-6) * std::sqrt(vngeo::dot(t, t));
                }
            }
            EXPECT_TRUE(along);
            EXPECT_FALSE(scene.segments.empty());
        }
        for (const auto &text : labels(scenes)) {
            angles += text.ends_with("\u00b0") ? 1 : 0;
        }
        // The file name picks the expectation: the cover's 42 degree bends must yield at least one
        // angle label over all its drawings, the panel's right angles none.
        if (std::string(file).find("Cover") != std::string::npos) {
            EXPECT_GT(angles, 0u);
        } else {
            EXPECT_EQ(angles, 0u);
        }
    }
}

} // namespace
