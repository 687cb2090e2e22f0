// Graphics items from scenes: pens of styles, segment items with their state pens,
// groups of regions, thick segments, the fit factor, the drawing order of the root's
// children, and a built scene drawn into an image.

#include "graphicitems/sceneitembuilder.hpp"

#include "testshapes.hpp"

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace vncommonqt::graphicitems;
using namespace vngeotest;
using vngeo::d2::Group;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Scene;
using vngeo::d2::Text;
namespace scene = vngeo::d2::scene;

// The width is fixed at 2 here, which is why the pens expected from these styles below are 2 wide.
scene::Style coloured(scene::Color colour, scene::StrokeStyle stroke = scene::StrokeStyle::continuous)
{
    scene::Style s;
    s.strokeColor = colour;
    s.strokeStyle = stroke;
    s.strokeWidth = 2;
    return s;
}

// QPen's equality compares brush, width, line style, cap, join and the cosmetic flag, so a pen
// matches only when all of these agree. A cosmetic pen keeps its width in pixels whatever the
// scale of the view.
QPen statePen(Qt::GlobalColor colour, double width, Qt::PenStyle style)
{
    QPen pen(QBrush(colour, Qt::SolidPattern), width, style, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

TEST(SceneItemBuilder, PensAndSegmentItems)
{
    // The pen's colour does not follow the style's colour name: violet gives red, and bendLineDown
    // gives green.
    EXPECT_EQ(penFromStyle(coloured(scene::Color::violet, scene::StrokeStyle::dashed)),
              statePen(Qt::red, 2, Qt::DashLine));
    EXPECT_EQ(penFromStyle(coloured(scene::Color::bendLineDown)), statePen(Qt::green, 2, Qt::SolidLine));
    EXPECT_EQ(penFromStyle(coloured(scene::Color::none)).style(), Qt::NoPen);

    const QPen normal = statePen(Qt::black, 1, Qt::SolidLine);
    // A quarter circle of radius 10. Its 126 points bound 125 chords, 0.72 degrees each if evenly
    // spread.
    const auto item = createSegmentItem(Segment({10, 0}, {0, 10}, {0, 0}, ccw), normal, true, true);
    const auto *arc = dynamic_cast<const VNGeoCircleItem *>(item.get());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->points().size(), 126u);
    // Pen 0 is the pen passed in; the other three differ from it in colour, and pens 1 and 3 also
    // in width and dash pattern.
    EXPECT_EQ(item->pen(0), normal);
    EXPECT_EQ(item->pen(1), statePen(Qt::red, 2, Qt::DashDotLine));
    EXPECT_EQ(item->pen(2), statePen(Qt::magenta, 1, Qt::SolidLine));
    EXPECT_EQ(item->pen(3), statePen(Qt::magenta, 1.5, Qt::DashDotLine));
    EXPECT_TRUE(item->hasSelectionHighlighting());
    EXPECT_TRUE(item->isHoverable());

    // A segment that is neither a line nor an arc is drawn as an arc.
    Segment undefined(0, 0, 1, 0);
    // The type is overwritten by hand because this constructor makes a line, as its other uses
    // here show.
    undefined.type = Segment::Type::undefined;
    EXPECT_NE(dynamic_cast<VNGeoCircleItem *>(createSegmentItem(undefined, normal, false, false).get()), nullptr);

    // One child for each side of the square.
    const auto group = createSegmentsGroup(Polygon(square(0, 0, 1)), normal, false, false);
    EXPECT_EQ(group->childItems().size(), 4);
}

TEST(SceneItemBuilder, RegionsAndThickSegments)
{
    const QPen outer = penFromStyle(coloured(scene::Color::black));
    const QPen hole = penFromStyle(coloured(scene::Color::red));
    InnerOuterPolygon region;
    region.outerPolygon = Polygon(square(0, 0, 10));
    // Without holes the outer contour is the only child; each hole then adds one more after it.
    EXPECT_EQ(createInnerOuterPolygonGroup(region, outer, hole)->childItems().size(), 1);
    region.innerPolygons.push_back(Polygon(square(1, 1, 2)));
    region.innerPolygons.push_back(Polygon(square(5, 5, 2)));
    const auto group = createInnerOuterPolygonGroup(region, outer, hole);
    const auto children = group->childItems();
    ASSERT_EQ(children.size(), 3);
    // Each contour is itself a group, so the pen is read from its first segment item. The contour
    // must have at least one segment, and that child must be a VNGeoBaseItem, since the cast's
    // result is used unchecked.
    auto firstPen = [](QGraphicsItem *child) {
        return dynamic_cast<VNGeoBaseItem *>(child->childItems().front())->pen(0);
    };
    EXPECT_EQ(firstPen(children[0]), outer);
    EXPECT_EQ(firstPen(children[1]), hole);
    EXPECT_EQ(firstPen(children[2]), hole);
    // Two regions of three contours each lie flat in one group, 2 * 3 = 6, with no group per
    // region.
    EXPECT_EQ(createInnerOuterPolygonsGroup({region, region}, outer, hole)->childItems().size(), 6);

    const auto bar = createThickSegmentItem(Segment(0, 0, 0, 10), outer, QBrush(Qt::blue), 2);
    // The bar is laid out horizontally around the segment's middle (0, 5): 10 long gives x from
    // -5, 2 thick gives y from 5 - 1 = 4. Turning it by 90 degrees about that middle puts it over
    // the vertical segment.
    EXPECT_EQ(bar->rect(), QRectF(-5, 4, 10, 2));
    EXPECT_DOUBLE_EQ(bar->rotation(), 90);
    EXPECT_EQ(bar->transformOriginPoint(), QPointF(0, 5));
}

TEST(SceneItemBuilder, FitFactor)
{
    Scene empty;
    // With nothing to fit, the factor stays 1 and build still succeeds, leaving an empty root.
    SceneItemBuilder none(empty, 1600, 1200);
    EXPECT_DOUBLE_EQ(none.factor(), 1);
    EXPECT_TRUE(none.build());
    EXPECT_TRUE(none.root()->childItems().isEmpty());

    Scene box;
    box.add(Segment(0, 0, 100, 50));
    struct Case
    {
        double width, height, factor;
    };
    // The smaller ratio wins: 1600 / 100 = 16 against 1200 / 50 = 24, then 100 / 50 = 2 against
    // 16. With width -1 the height is not used either, as 500 / 50 would give 10.
    for (const Case &c : std::vector<Case>{{1600, 1200, 16}, {-1, 500, 16}, {1600, 100, 2}}) {
        SceneItemBuilder builder(box, c.width, c.height);
        EXPECT_DOUBLE_EQ(builder.factor(), c.factor) << c.width << "x" << c.height;
    }
    SceneItemBuilder scaled(box, 1600, 1200);
    EXPECT_EQ(scaled.scaledScene().segments.front().value.to, Point2d(1600, 800));

    Scene vertical;
    vertical.add(Segment(0, 0, 0, 10));
    // The box has no width, so the factor is 1 and not the 1200 / 10 = 120 that its height alone
    // would allow.
    EXPECT_DOUBLE_EQ(SceneItemBuilder(vertical, 1600, 1200).factor(), 1);
}

TEST(SceneItemBuilder, RootChildrenInDrawingOrder)
{
    // The elements are added out of z order, so the order of the children checked below comes from
    // the builder.
    Scene s;
    Text label;
    label.text = "label";
    label.position = {3, 4};
    s.add(label, coloured(scene::Color::none), atZ(2));
    s.add(square(0, 0, 1), coloured(scene::Color::blue), atZ(1));
    s.add(Segment(0, 0, 1, 1), coloured(scene::Color::black), atZ(2));
    s.add(Point2d(1, 1), {}, atZ(0));
    Group group;
    group.elements.emplace_back(label);
    group.elements.emplace_back(Segment(0, 0, 1, 0));
    // The group gets no item of its own: its text and line become direct children of the root,
    // both with the group's z and the line with its green pen.
    s.add(std::move(group), coloured(scene::Color::green), atZ(3));
    SceneItemBuilder builder(s, -1, -1);
    ASSERT_TRUE(builder.build());
    const auto children = builder.root()->childItems();
    ASSERT_EQ(children.size(), 5); // the point gives no item
    EXPECT_NE(dynamic_cast<VNGeoItemGroup *>(children[0]), nullptr); // the path, z 1
    EXPECT_NE(dynamic_cast<QGraphicsSimpleTextItem *>(children[1]), nullptr);
    EXPECT_NE(dynamic_cast<VNGeoLineItem *>(children[2]), nullptr);
    EXPECT_NE(dynamic_cast<QGraphicsSimpleTextItem *>(children[3]), nullptr); // the group's elements
    EXPECT_NE(dynamic_cast<VNGeoLineItem *>(children[4]), nullptr);
    EXPECT_EQ(children[0]->zValue(), 1);
    EXPECT_EQ(children[3]->zValue(), 3);
    EXPECT_EQ(children[4]->zValue(), 3);
    EXPECT_EQ(dynamic_cast<VNGeoLineItem *>(children[4])->pen(0).color(), QColor(Qt::green));

    const auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(children[1]);
    const Point2d position = builder.scaledScene().texts.front().value.position;
    EXPECT_EQ(text->pos(), QPointF(position.x(), position.y()));
    // The label is placed at its scaled position, while its font below stays at 16 pixels and
    // ignores the view's transformations.
    EXPECT_NEAR(position.x(), 3 * builder.factor(), 1e-9);
    EXPECT_EQ(text->text(), QStringLiteral("label"));
    EXPECT_EQ(text->pen().style(), Qt::NoPen);
    EXPECT_EQ(text->font().pixelSize(), 16);
    EXPECT_TRUE(text->flags() & QGraphicsItem::ItemIgnoresTransformations);

    // A second build replaces every item with an equal set.
    ASSERT_TRUE(builder.build());
    // The count stays 5 instead of growing to 10. The pointers in children and text belong to the
    // first set, so they must not be read from here on.
    EXPECT_EQ(builder.root()->childItems().size(), 5);
    // Ownership of the whole tree passes to the caller, and the builder keeps no root.
    auto taken = builder.takeRoot();
    EXPECT_EQ(builder.root(), nullptr);
    EXPECT_EQ(taken->childItems().size(), 5);
}

TEST(SceneItemBuilder, BuiltSceneIsDrawn)
{
    Scene s;
    s.add(Segment(0, 5, 10, 5), coloured(scene::Color::red));
    s.add(Segment(0, 0, 10, 10), coloured(scene::Color::none));
    SceneItemBuilder builder(s, 100, 100);
    // The pixels tested below rest on this factor: the red line at y 5 lands on row 50, and the
    // diagonal passes through (20, 20).
    ASSERT_DOUBLE_EQ(builder.factor(), 10);
    ASSERT_TRUE(builder.build());
    QGraphicsScene graphics(0, 0, 100, 100);
    // The graphics scene takes ownership of an added item, so the smart pointer has to release it
    // or it would be deleted twice.
    graphics.addItem(builder.takeRoot().release());
    QImage image(100, 100, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the white checked at the end needs this fill.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        // Equal target and source rectangles make one scene unit one pixel.
        graphics.render(&painter, QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 100));
    }
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255)); // the diagonal has no pen
}

} // namespace
