// Geometry graphics items: pens and brushes per style state, the sampling of arcs with
// its bounds and shape, line items, groups that pass states on, and painting without
// Qt's selection frame.

#include "graphicitems/geoitems.hpp"

#include "vngeo/d2/segment.hpp"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace {

using namespace vncommonqt::graphicitems;
using vngeo::Point2d;
using vngeo::d2::Segment;

constexpr double pi = std::numbers::pi;

QPen solid(Qt::GlobalColor colour, double width = 1)
{
    return QPen(QBrush(colour), width);
}

TEST(GeoItems, PensAndBrushesPerStyleState)
{
    VNGeoLineItem item(nullptr, {0, 0}, {10, 0});
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(item.pen(s), QPen()) << s;
        EXPECT_EQ(item.brush(s), QBrush()) << s;
    }
    EXPECT_EQ(item.styleState(), 0);
    EXPECT_THROW((void)item.pen(4), std::out_of_range);
    EXPECT_THROW((void)item.brush(-1), std::out_of_range);

    // State 0 seeds the other states once; pens and brushes are seeded separately.
    item.setPen(0, solid(Qt::blue));
    item.setPen(0, solid(Qt::green));
    item.setBrush(0, QBrush(Qt::yellow));
    item.setPen(2, solid(Qt::magenta));
    item.setSelectionHighlighting(true);
    EXPECT_EQ(item.pen(0), solid(Qt::green));
    EXPECT_EQ(item.pen(1), solid(Qt::blue));
    EXPECT_EQ(item.pen(2), solid(Qt::magenta));
    EXPECT_EQ(item.pen(3), solid(Qt::blue));
    EXPECT_EQ(item.brush(3), QBrush(Qt::yellow));

    // Selected: state 1 only with selection highlighting; highlighted counts only when
    // hoverable.
    item.setFlag(QGraphicsItem::ItemIsSelectable);
    item.setSelected(true);
    EXPECT_EQ(item.styleState(), 1);
    item.setSelectionHighlighting(false);
    EXPECT_EQ(item.styleState(), 0);
    EXPECT_EQ(item.pen(1), solid(Qt::green));
    item.setHighlighted(true);
    EXPECT_EQ(item.styleState(), 0);
    item.setHoverable(true);
    EXPECT_TRUE(item.acceptHoverEvents());
    EXPECT_EQ(item.styleState(), 2);
}

TEST(GeoItems, ArcsAreSampledInChords)
{
    VNGeoCircleItem quarter(nullptr, {});
    quarter.setArc(Segment({10, 0}, {0, 10}, {0, 0}, Segment::Type::arcCcw));
    // 62 chords of 0.025 from angle 0, then one to pi / 2.
    const auto &points = quarter.points();
    ASSERT_EQ(points.size(), 126u);
    EXPECT_NEAR(points[123].x(), 10 * std::cos(61 * 0.025 + 0.025), 1e-9);
    EXPECT_NEAR(points[125].x(), 0, 1e-9);
    EXPECT_NEAR(points[125].y(), 10, 1e-9);
    EXPECT_NEAR(points[124].x(), points[123].x(), 1e-12); // shared chord ends stand twice
    const QRectF bounds = quarter.boundingRect();
    EXPECT_NEAR(bounds.left(), 0, 1e-9);
    EXPECT_NEAR(bounds.top(), 0, 1e-9);
    EXPECT_NEAR(bounds.right(), 10, 1e-9);
    EXPECT_NEAR(bounds.bottom(), 10, 1e-9);
    // The shape runs out along the polyline and back to its start.
    const QPainterPath shape = quarter.shape();
    EXPECT_EQ(QPointF(shape.elementAt(0)), points.front());
    EXPECT_EQ(QPointF(shape.elementAt(shape.elementCount() - 1)), points.front());
    EXPECT_NEAR(shape.boundingRect().right(), 10, 1e-9);

    VNGeoCircleItem full(nullptr, {});
    full.setArc(Segment({1, 0}, {1, 0}, {0, 0}, Segment::Type::arcCw));
    EXPECT_NEAR(full.spanAngle(), -2 * pi, 1e-12);
    EXPECT_NEAR(full.points().front().x(), 1, 1e-9); // from a0 - 2 pi
    EXPECT_NEAR(full.points().back().x(), 1, 1e-9);

    // Nothing to sample: no span, and steps that would never end.
    for (const double step : {0.025, 0.0, -0.1, std::numeric_limits<double>::quiet_NaN()}) {
        VNGeoCircleItem item(nullptr, {});
        item.setMargin(3);
        item.setAngleStep(step);
        item.setSpanAngle(step == 0.025 ? 0 : pi);
        item.setRadius(5);
        item.updatePoints();
        EXPECT_TRUE(item.points().empty()) << step;
        EXPECT_EQ(item.boundingRect(), QRectF(2147483647.0 - 3, 2147483647.0 - 3, -4294967295.0 + 6, -4294967295.0 + 6))
            << step;
    }
}

TEST(GeoItems, LinesAndGroups)
{
    VNGeoLineItem vertical(nullptr, {5, 0}, {5, 8});
    EXPECT_EQ(vertical.boundingRect(), QRectF(5, 0, 0, 8));

    VNGeoItemGroup empty;
    EXPECT_TRUE(empty.boundingRect().isNull());
    EXPECT_TRUE(empty.shape().isEmpty());
    EXPECT_TRUE(empty.flags() & QGraphicsItem::ItemContainsChildrenInShape);

    // Children's rectangles in their own coordinates; states reach direct children only.
    VNGeoItemGroup group;
    auto *line = new VNGeoLineItem(&group, {0, 0}, {10, 0});
    line->setPos(100, 100);
    auto *nested = new VNGeoItemGroup(&group);
    auto *deep = new VNGeoLineItem(nested, {0, 0}, {0, 3});
    group.setHoverable(true);
    group.setHighlighted(true);
    group.setPen(0, solid(Qt::red));
    EXPECT_EQ(group.boundingRect(), QRectF(0, 0, 10, 3));
    EXPECT_EQ(line->styleState(), 2);
    EXPECT_EQ(line->pen(3), solid(Qt::red));
    EXPECT_FALSE(deep->isHighlighted());
    EXPECT_EQ(deep->pen(0), QPen());
}

TEST(GeoItems, PaintedWithTheStateStyleAndNoSelectionFrame)
{
    QGraphicsScene scene(0, 0, 100, 100);
    auto *line = new VNGeoLineItem(nullptr, {10, 50}, {90, 50});
    line->setPen(0, solid(Qt::blue, 3));
    line->setPen(1, solid(Qt::red, 3));
    line->setSelectionHighlighting(true);
    line->setFlag(QGraphicsItem::ItemIsSelectable);
    scene.addItem(line);
    auto render = [&] {
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 100));
        return image;
    };
    EXPECT_EQ(render().pixel(50, 50), qRgb(0, 0, 255));
    line->setSelected(true);
    EXPECT_EQ(render().pixel(50, 50), qRgb(255, 0, 0));

    // A selected group draws no selection frame around its children.
    auto *group = new VNGeoItemGroup;
    group->addToGroup(new VNGeoLineItem(nullptr, {10, 20}, {90, 20}));
    group->addToGroup(new VNGeoLineItem(nullptr, {10, 80}, {90, 80}));
    group->setFlag(QGraphicsItem::ItemIsSelectable);
    scene.addItem(group);
    group->setSelected(true);
    ASSERT_TRUE(group->isSelected());
    const QImage framed = render();
    for (int y = 30; y <= 45; ++y) {
        for (const int x : {9, 10, 11, 89, 90, 91}) {
            EXPECT_EQ(framed.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
        }
    }
}

} // namespace
