/*
 * Scales a 2D scene to fit a given size and turns its objects into one tree of Qt graphics items.
 * The SceneItemBuilder constructor stores the scaled scene; build() then creates a new root group
 * and visits the objects, and addObject() picks the adder for the value's type. The adders make
 * pens from the scene style, build items with the free functions here and hand them to
 * addToRoot(), so they need the root that build() makes. Ownership travels by unique_ptr until an
 * item joins a group, which from then on deletes it.
 */
#include "graphicitems/sceneitembuilder.hpp"

#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QTransform>

#include <array>
#include <cmath>
#include <type_traits>
#include <variant>

namespace vncommonqt::graphicitems {

namespace {

using vngeo::d2::scene::Color;
using vngeo::d2::scene::Style;

constexpr double degreesPerRadian = 57.29577951308232;

// The Qt colour of each scene colour; none has no pen at all.
constexpr std::array<Qt::GlobalColor, 24> qtColours{
    Qt::black, Qt::white,  Qt::green, Qt::yellow, Qt::cyan,  Qt::blue,   Qt::magenta, Qt::transparent,
    Qt::red,   Qt::lightGray, Qt::green, Qt::cyan, Qt::red,   Qt::black,  Qt::red,     Qt::black,
    Qt::black, Qt::black,  Qt::black, Qt::black,  Qt::yellow, Qt::green, Qt::green,   Qt::green};

// Cosmetic pens keep their width in device pixels whatever the view's zoom, so scaling the view
// does not thicken the strokes.
QPen fixedPen(Qt::GlobalColor colour, double width, Qt::PenStyle style)
{
    QPen pen(QBrush(colour, Qt::SolidPattern), width, style, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

// Shared by both createSegmentsGroup() overloads, since a Path and the path of a Polygon are
// iterated alike. No segments give an empty group, not a null pointer.
template <typename Segments>
std::unique_ptr<VNGeoItemGroup> segmentsGroup(const Segments &segments, const QPen &pen, bool selectionHighlighting,
                                              bool hoverable)
{
    auto group = std::make_unique<VNGeoItemGroup>();
    for (const vngeo::d2::Segment &segment : segments) {
        group->addToGroup(createSegmentItem(segment, pen, selectionHighlighting, hoverable).release());
    }
    return group;
}

// The region's outer group and its hole groups, as direct children of `group`.
void addRegion(QGraphicsItemGroup &group, const vngeo::d2::InnerOuterPolygon &region, const QPen &outerPen,
               const QPen &holePen)
{
    group.addToGroup(createSegmentsGroup(region.outerPolygon, outerPen, false, false).release());
    for (const vngeo::d2::Polygon &hole : region.innerPolygons) {
        group.addToGroup(createSegmentsGroup(hole, holePen, false, false).release());
    }
}

// The adder of the value's kind; points take their place in the order but give no item.
template <typename T>
void addObject(SceneItemBuilder &builder, const T &value, const Style &style, double zValue)
{
    // The type is chosen at compile time. A type without a branch compiles to an empty body, so a
    // new kind of object gives neither an item nor an error until it gets a branch here.
    if constexpr (std::is_same_v<T, vngeo::d2::Text>) {
        builder.addText(value, style, zValue);
    } else if constexpr (std::is_same_v<T, vngeo::d2::Segment>) {
        builder.addSegment(value, style, zValue);
    } else if constexpr (std::is_same_v<T, vngeo::d2::Path>) {
        builder.addPath(value, style, zValue);
    } else if constexpr (std::is_same_v<T, vngeo::d2::Polygon>) {
        builder.addPolygon(value, style, zValue);
    } else if constexpr (std::is_same_v<T, vngeo::d2::InnerOuterPolygon>) {
        builder.addInnerOuterPolygon(value, style, zValue);
    } else if constexpr (std::is_same_v<T, vngeo::d2::Group>) {
        builder.addGroup(value, style, zValue);
    }
}

} // namespace

QPen penFromStyle(const Style &style)
{
    const auto colour = static_cast<int>(style.strokeColor);
    // The enum value is the index into qtColours, so a value outside the table is caught here and
    // ends without a pen. The table has to stay in the order of the Color values.
    if (style.strokeColor == Color::none || colour < 0 || colour >= static_cast<int>(qtColours.size())) {
        return QPen(Qt::NoPen);
    }
    Qt::PenStyle penStyle = Qt::NoPen;
    switch (style.strokeStyle) {
    case vngeo::d2::scene::StrokeStyle::continuous: penStyle = Qt::SolidLine; break;
    case vngeo::d2::scene::StrokeStyle::dashed: penStyle = Qt::DashLine; break;
    }
    return fixedPen(qtColours[static_cast<std::size_t>(colour)], style.strokeWidth, penStyle);
}

std::unique_ptr<VNGeoBaseItem> createSegmentItem(const vngeo::d2::Segment &segment, const QPen &pen,
                                                 bool selectionHighlighting, bool hoverable)
{
    std::unique_ptr<VNGeoBaseItem> item;
    if (segment.type == vngeo::d2::Segment::Type::line) {
        item = std::make_unique<VNGeoLineItem>(nullptr, QPointF(segment.from.x(), segment.from.y()),
                                               QPointF(segment.to.x(), segment.to.y()));
    } else {
        const double r = segment.radius;
        // The square around the full circle is a first value only: setArc() replaces the bounds
        // with those of the points it computes.
        auto arc = std::make_unique<VNGeoCircleItem>(
            nullptr, QRectF(segment.center.x() - r, segment.center.y() - r, 2 * r, 2 * r));
        arc->setArc(segment);
        item = std::move(arc);
    }
    // State 0 goes first because its first setting fills the other three as defaults; set last, it
    // would overwrite the selection and highlight pens.
    item->setPen(0, pen);
    item->setPen(1, fixedPen(Qt::red, 2, Qt::DashDotLine));
    item->setPen(2, fixedPen(Qt::magenta, 1, Qt::SolidLine));
    item->setPen(3, fixedPen(Qt::magenta, 1.5, Qt::DashDotLine));
    item->setSelectionHighlighting(selectionHighlighting);
    item->setHoverable(hoverable);
    return item;
}

std::unique_ptr<VNGeoItemGroup> createSegmentsGroup(const vngeo::d2::Path &path, const QPen &pen,
                                                    bool selectionHighlighting, bool hoverable)
{
    return segmentsGroup(path, pen, selectionHighlighting, hoverable);
}

std::unique_ptr<VNGeoItemGroup> createSegmentsGroup(const vngeo::d2::Polygon &polygon, const QPen &pen,
                                                    bool selectionHighlighting, bool hoverable)
{
    return segmentsGroup(polygon.path, pen, selectionHighlighting, hoverable);
}

std::unique_ptr<QGraphicsItemGroup> createInnerOuterPolygonGroup(const vngeo::d2::InnerOuterPolygon &region,
                                                                 const QPen &outerPen, const QPen &holePen)
{
    auto group = std::make_unique<QGraphicsItemGroup>();
    addRegion(*group, region, outerPen, holePen);
    return group;
}

std::unique_ptr<QGraphicsItemGroup> createInnerOuterPolygonsGroup(
    const std::vector<vngeo::d2::InnerOuterPolygon> &regions, const QPen &outerPen, const QPen &holePen)
{
    auto group = std::make_unique<QGraphicsItemGroup>();
    for (const vngeo::d2::InnerOuterPolygon &region : regions) {
        addRegion(*group, region, outerPen, holePen);
    }
    return group;
}

// Builds the rectangle flat around the segment's midpoint and then turns it there. From (0,0) to
// (0,10) with thickness 2 it starts as x -5 to 5, y 4 to 6, and a turn by 90° about (0,5) lays it
// along the segment. The origin has to be set to mid, as Qt otherwise turns about the item's own
// origin.
std::unique_ptr<QGraphicsRectItem> createThickSegmentItem(const vngeo::d2::Segment &segment, const QPen &pen,
                                                          const QBrush &brush, double thickness)
{
    const QPointF mid((segment.from.x() + segment.to.x()) / 2, (segment.from.y() + segment.to.y()) / 2);
    auto item = std::make_unique<QGraphicsRectItem>(mid.x() - segment.length / 2, mid.y() - thickness / 2,
                                                    segment.length, thickness);
    item->setPen(pen);
    item->setBrush(brush);
    item->setTransformOriginPoint(mid);
    item->setRotation(std::atan2(segment.to.y() - segment.from.y(), segment.to.x() - segment.from.x())
                      * degreesPerRadian);
    return item;
}

// ---- SceneItemBuilder --------------------------------------------------------------------------

SceneItemBuilder::SceneItemBuilder(const vngeo::d2::Scene &input, double width, double height)
{
    // Written with a negation so that NaN fails too; one bad value replaces both by the default
    // size.
    if (!(width >= 0) || !(height >= 0)) {
        width = 1600;
        height = 1200;
    }
    const vngeo::Box2d box = input.boundingBox();
    const double boxWidth = box.upper.x() - box.lower.x();
    const double boxHeight = box.upper.y() - box.lower.y();
    // An empty or very thin box would give no usable quotient, so fitFactor keeps its starting
    // value.
    if (!box.isEmpty() && boxWidth >= 1e-6 && boxHeight >= 1e-6) {
        // The tighter direction decides. For 1600 by 1200, a box of 100 by 100 is limited by
        // height and gets 12; a box of 400 by 100 is limited by width and gets 4.
        fitFactor = width / height > boxWidth / boxHeight ? height / boxHeight : width / boxWidth;
    }
    // A scene that cannot be scaled (some object would collapse) is kept as it is.
    auto scaled = vngeo::d2::scaled(input, fitFactor);
    if (scaled) {
        scene = std::move(*scaled);
    } else {
        scene = input;
        fitFactor = 1;
    }
}

SceneItemBuilder::~SceneItemBuilder() = default;

bool SceneItemBuilder::build()
{
    rootGroup = std::make_unique<QGraphicsItemGroup>();
    scene.visit([this](const auto &object) { addObject(*this, object.value, object.style, object.objectData.zValue); });
    return true;
}

void SceneItemBuilder::addToRoot(std::unique_ptr<QGraphicsItem> item, double zValue)
{
    item->setZValue(zValue);
    rootGroup->addToGroup(item.release());
}

void SceneItemBuilder::addText(const vngeo::d2::Text &text, const Style &style, double zValue)
{
    auto item = std::make_unique<QGraphicsSimpleTextItem>();
    item->setPen(penFromStyle(style));
    QFont font(QString::fromStdString(style.fontFamily), -1, -1, false);
    const int pixels = static_cast<int>(style.fontSize);
    // setPixelSize() needs a positive value. The cast cuts fractions, so a size of 0.8 becomes 0
    // and the font keeps its default size.
    if (pixels > 0) {
        font.setPixelSize(pixels);
    }
    item->setFont(font);
    item->setPos(text.position.x(), text.position.y());
    item->setText(QString::fromStdString(text.text));
    const QTransform axes(text.xAxis.x(), text.xAxis.y(), text.yAxis.x(), text.yAxis.y(), 0, 0);
    // The inverse of the text's axes becomes the item's own transform; for parallel or zero axes
    // inverted() returns the identity, and the text is drawn unturned.
    item->setTransform(axes.inverted());
    // Keeps the text at its size on screen when the view zooms; its position still follows the
    // scene.
    item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    addToRoot(std::move(item), zValue);
}

void SceneItemBuilder::addSegment(const vngeo::d2::Segment &segment, const Style &style, double zValue)
{
    addToRoot(createSegmentItem(segment, penFromStyle(style), false, false), zValue);
}

void SceneItemBuilder::addPath(const vngeo::d2::Path &path, const Style &style, double zValue)
{
    addToRoot(createSegmentsGroup(path, penFromStyle(style), false, false), zValue);
}

void SceneItemBuilder::addPolygon(const vngeo::d2::Polygon &polygon, const Style &style, double zValue)
{
    addToRoot(createSegmentsGroup(polygon, penFromStyle(style), false, false), zValue);
}

void SceneItemBuilder::addInnerOuterPolygon(const vngeo::d2::InnerOuterPolygon &region, const Style &style,
                                            double zValue)
{
    Style holes = style;
    // Holes differ from the outline in colour alone: they take the region's width and dash style,
    // and get their colour even if the region's own is none.
    holes.strokeColor = Color::red;
    addToRoot(createInnerOuterPolygonGroup(region, penFromStyle(style), penFromStyle(holes)), zValue);
}

void SceneItemBuilder::addGroup(const vngeo::d2::Group &group, const Style &style, double zValue)
{
    // Each element is its own child of the root, made with the group's style and order.
    for (const vngeo::d2::Group::Element &element : group.elements) {
        // The elements share one z value, so Qt stacks them in the order they are added.
        std::visit([&](const auto &value) { addObject(*this, value, style, zValue); }, element);
    }
}

} // namespace vncommonqt::graphicitems
