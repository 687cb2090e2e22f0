// The nestings of a result as a 3-D model (placed bodies on stacked sheets) and as a
// drawing (outlines, sheet-count labels, placed contours).

#include "zorvbase/cam/nestingmodel.hpp"

#include "nest2fixtures.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

namespace {

using namespace nest2test;
using namespace zorv::cam;
using vngeo::Vector;

// The pair (ax, ay) is the image of the x axis and (bx, by) that of the y axis, as the matrix is
// filled column by column. The arguments 0, 1, -1, 0 make a quarter turn, and 1, 0, 0, -1 mirror
// at the x axis.
vngeo::CoordinateSystem<double, 2> placement(double x, double y, double ax, double ay, double bx, double by)
{
    vngeo::CoordinateSystem<double, 2> cs;
    cs.origin = {x, y};
    cs.unitaryMatrix = {{ax, ay, bx, by}};
    return cs;
}

// Takes one column of the matrix, which is the direction of a local axis in the parent's frame.
Vector<double, 3> axis(const vngeo::CoordinateSystem<double, 3> &cs, std::size_t column)
{
    const auto &m = cs.unitaryMatrix;
    return {m(0, column), m(1, column), m(2, column)};
}

// Two sheets, 1000 x 500 and 1000 x 800, with one rectangle part: once on the first sheet
// (three such sheets), turned and mirrored on the second.
NestingResult twoSheets()
{
    NestingResult result;
    result.parts = {{rectangle(0, 0, 100, 50), 0}};
    result.boundaries = {{vngeo::d2::createRectangle(0, 0, 1000, 500)}, {vngeo::d2::createRectangle(0, 0, 1000, 800)}};
    result.nestings = {{0, {{0, placement(10, 20, 1, 0, 0, 1)}}, 3},
                       {1, {{0, placement(300, 0, 0, 1, -1, 0)}, {0, placement(500, 60, 1, 0, 0, -1)}}, 1}};
    return result;
}

TEST(NestingAssembly, PlacementsOnStackedSheets)
{
    // The thickness of 2 comes back below as the z extent of the body.
    const auto root = nestingAssembly(twoSheets(), 2.0);
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->brep());
    EXPECT_EQ(root->coordinateSystem(), (vngeo::CoordinateSystem<double, 3>{}));
    const auto placements = root->subAssemblies();
    ASSERT_EQ(placements.size(), 3u) << "one per placement, whatever the sheet counts";

    // The expected frame of each placement in the order of the root's children. A mirrored
    // placement has its z axis at -1, so the frame stays a rotation. For the first sheet the y
    // value is its own 20 plus the lift of 810.
    struct Row
    {
        const char *name;
        Vector<double, 3> origin, x, y, z;
    };
    // The last nesting comes first, at offset 0; the first one is lifted by 10 + 800.
    const Row rows[] = {{"turned", {300, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
                        {"mirrored", {500, 60, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                        {"first sheet", {10, 830, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::shared_ptr<const vngeo::d3::Brep> body;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].name);
        const auto &cs = placements[i]->coordinateSystem();
        EXPECT_EQ(cs.origin, rows[i].origin);
        EXPECT_EQ(axis(cs, 0), rows[i].x);
        EXPECT_EQ(axis(cs, 1), rows[i].y);
        EXPECT_EQ(axis(cs, 2), rows[i].z);
        ASSERT_EQ(placements[i]->subAssemblyCount(), 1u);
        const auto copy = placements[i]->subAssemblies()[0];
        ASSERT_TRUE(copy->brep());
        if (!body) {
            // The first body found becomes the reference for the later placements. The comparison
            // is by pointer, so an equal but separate body would fail.
            body = copy->brep();
        }
        EXPECT_EQ(copy->brep(), body) << "one body per part, shared by its placements";
        // Every copy knows its parent, so its world frame includes the placement.
        EXPECT_EQ(copy->parent().get(), placements[i].get());
        EXPECT_EQ(placements[i]->parent(), root);
        // The root and the copy add no frame of their own, so the copy's world frame is exactly
        // that of the placement above it.
        EXPECT_EQ(copy->worldCoordinateSystem(), cs);
    }
    EXPECT_TRUE(root->isValid());
    const auto box = vngeo::d3::boundingBox3d(*placements[0]->subAssemblies()[0]);
    EXPECT_NEAR(box.lower.z(), -2.0, 1e-3); // the kit widens boxes by its tolerance
    EXPECT_NEAR(box.upper.z(), 0.0, 1e-3);
    // This placement is the turned one, which would show the part 50 wide in x. The expected 100
    // is the width in the body's own frame, so the box leaves out the placement. The body reaches
    // from -2 to 0, below the plane of its contour.
    EXPECT_NEAR(box.upper.x() - box.lower.x(), 100.0, 1e-3);
}

TEST(NestingAssembly, EmptyAndBrokenResults)
{
    // An empty result still gives a root, only without children, so callers can use the pointer as
    // it is.
    EXPECT_EQ(nestingAssembly(NestingResult{}, 1.0)->subAssemblyCount(), 0u);
    NestingResult badPart = twoSheets();
    // There is a single part, so 1 is the first index past the list. In the same way 2 is the
    // first one past the two boundaries below.
    badPart.nestings[0].nestedParts[0].partIndex = 1;
    EXPECT_THROW((void)nestingAssembly(badPart, 1.0), VNexception);
    NestingResult badBoundary = twoSheets();
    badBoundary.nestings[1].boundaryIndex = 2;
    EXPECT_THROW((void)nestingAssembly(badBoundary, 1.0), VNexception);
}

TEST(NestingScene, PartContours)
{
    TwoDimRepresentation part;
    part.innerOuterPolygons = {rectangle(0, 0, 10, 10), rectangle(20, 0, 30, 5)};
    part.engravings.add(vngeo::d2::Segment({0, 0}, {1, 1}));
    const vngeo::d2::Scene scene = addNestingToScene(part, 0.3);
    // The scene's size counts its objects of every kind, so the engraving would make it 3.
    EXPECT_EQ(scene.size(), 2u) << "engravings are not drawn";
    ASSERT_EQ(scene.innerOuterPolygons.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto &object = scene.innerOuterPolygons[i];
        EXPECT_EQ(object.sequenceNumber, i);
        EXPECT_EQ(object.style.strokeColor, vngeo::d2::scene::Color::black);
        EXPECT_EQ(object.style.strokeWidth, 0.3);
        EXPECT_EQ(object.objectData.zValue, 0);
    }
    EXPECT_TRUE(addNestingToScene(TwoDimRepresentation{}, 1.0).isEmpty());
}

TEST(NestingScene, SheetsLabelsAndPlacedParts)
{
    TwoDimRepresentation sheets;
    NestingResult &result = sheets.nestingResult;
    result.parts = {{rectangle(0, 0, 100, 50), 0}};
    result.boundaries = {{vngeo::d2::createRectangle(0, 0, 3000, 1500)}};
    // The middle nesting has no parts but keeps its outline, label and place in the stack. The
    // negative count is there to show that a label prints the number as it is.
    result.nestings = {{0, {{0, placement(200, 100, 0, 1, -1, 0)}}, 5}, {0, {}, 1}, {0, {{0, placement(0, 0, 1, 0, 0, 1)}}, -2}};
    const vngeo::d2::Scene scene = addNestingToScene(sheets, 2.5);
    ASSERT_EQ(scene.polygons.size(), 3u);
    ASSERT_EQ(scene.texts.size(), 3u);
    ASSERT_EQ(scene.innerOuterPolygons.size(), 2u) << "each nesting once, the empty one without parts";

    const char *labels[] = {"5 x", "1 x", "-2 x"};
    for (std::size_t i = 0; i < 3; ++i) {
        // Each sheet is lifted by 1875 over the one before, 375 more than its height of 1500. Here
        // the first nesting lies at 0 and the later ones above it, while the 3-D model puts the
        // last nesting at 0.
        const double lift = 1875.0 * double(i);
        const auto &outline = scene.polygons[i];
        EXPECT_EQ(outline.style.strokeColor, vngeo::d2::scene::Color::blue);
        EXPECT_EQ(outline.style.strokeWidth, 2.5);
        // Outlines have z value -1 and labels 2, on either side of the 0 that part contours get in
        // the test above.
        EXPECT_EQ(outline.objectData.zValue, -1);
        EXPECT_NEAR(outline.value.boundingBox().lower.y(), lift, 1e-9);
        const auto &label = scene.texts[i];
        EXPECT_EQ(label.value.text, labels[i]);
        EXPECT_EQ(label.value.position, (vngeo::Point2d{0, lift}));
        // The label keeps a stroke width of 1 although the scene is drawn with 2.5; the width
        // passed in applies to the outlines and the parts.
        EXPECT_EQ(label.style.strokeWidth, 1.0);
        EXPECT_EQ(label.style.strokeColor, vngeo::d2::scene::Color::black);
        EXPECT_EQ(label.objectData.zValue, 2);
        EXPECT_EQ(label.style.fontSize, 16);
    }
    // The turned part: x from 200 - 50 to 200, y from 100 to 200.
    const auto box = scene.innerOuterPolygons[0].value.outerPolygon.boundingBox();
    // A point (x, y) of the part goes to (200 - y, 100 + x). With y up to 50 the smallest x is
    // 150, and with x up to 100 the largest y is 200.
    EXPECT_NEAR(box.lower.x(), 150, 1e-9);
    EXPECT_NEAR(box.upper.y(), 200, 1e-9);
    EXPECT_EQ(scene.innerOuterPolygons[0].style.strokeWidth, 2.5);
    // The second drawn part belongs to the third nesting. Its lift is 2 times 1875, because the
    // empty nesting takes up a place too.
    EXPECT_NEAR(scene.innerOuterPolygons[1].value.outerPolygon.boundingBox().lower.y(), 3750, 1e-9);

    // The name result refers to the nesting result inside sheets, so this change reaches the
    // object that is passed on the next line.
    result.nestings[2].nestedParts[0].partIndex = 4;
    EXPECT_THROW((void)addNestingToScene(sheets, 1.0), VNexception);
}

} // namespace
