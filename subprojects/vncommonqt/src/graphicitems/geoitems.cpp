/*
 * Draws line segments, arcs and groups of them as graphics items whose pen and brush depend on
 * selection and highlighting. On paint, the base item strips Qt's selection flag and calls
 * paintItem(), where the subclasses look up the style for the current state. Line and arc items
 * cache their geometry, and boundingRect() and shape() answer from that cache. An arc gets its
 * points from setArc(), so it draws nothing before that call. Groups pass style changes on to the
 * geometry items they hold at that moment.
 */
#include "graphicitems/geoitems.hpp"

#include "vngeo/d2/segment.hpp"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vncommonqt::graphicitems {

namespace {

// The option without the selection state, so that Qt draws no selection frame.
QStyleOptionGraphicsItem withoutSelection(const QStyleOptionGraphicsItem *option)
{
    QStyleOptionGraphicsItem copy(*option);
    copy.state &= ~QStyle::State_Selected;
    return copy;
}

} // namespace

// ---- VNGeoBaseItem ---------------------------------------------------------------------------

VNGeoBaseItem::VNGeoBaseItem(QGraphicsItem *parent)
    : QGraphicsItem(parent)
{
}

VNGeoBaseItem::~VNGeoBaseItem() = default;

// Stores the value for one style state; at() throws for a state outside the table. Setting state 0
// also fills, once per field, the states that have not yet taken a default. A direct set does not
// count as taken: setPen(1, red) followed by the first setPen(0, black) leaves state 1 black, so
// state 0 has to be set first. Later changes of state 0 leave the others alone.
template <typename V>
void VNGeoBaseItem::setStateValue(int styleState, const V &value, V Style::*member, bool Taken::*taken)
{
    styles.at(static_cast<std::size_t>(styleState)).*member = value;
    if (styleState == 0) {
        for (std::size_t s = 1; s < styles.size(); ++s) {
            if (!(defaultTaken[s].*taken)) {
                defaultTaken[s].*taken = true;
                styles[s].*member = value;
            }
        }
    }
    update();
}

void VNGeoBaseItem::setPen(int styleState, const QPen &pen)
{
    setStateValue(styleState, pen, &Style::pen, &Taken::pen);
}

void VNGeoBaseItem::setBrush(int styleState, const QBrush &brush)
{
    setStateValue(styleState, brush, &Style::brush, &Taken::brush);
}

// With selection highlighting off, state 1 answers with the pen of state 0, whatever was set for
// it; brush() does the same.
QPen VNGeoBaseItem::pen(int styleState) const
{
    const Style &style = styles.at(static_cast<std::size_t>(styleState));
    return styleState == 1 && !selectionHighlighting ? styles[0].pen : style.pen;
}

QBrush VNGeoBaseItem::brush(int styleState) const
{
    const Style &style = styles.at(static_cast<std::size_t>(styleState));
    return styleState == 1 && !selectionHighlighting ? styles[0].brush : style.brush;
}

void VNGeoBaseItem::setHoverable(bool on)
{
    setAcceptHoverEvents(on);
    hoverable = on;
}

// Index into styles: 0 plain, 1 selected, 2 highlighted, 3 both. A selection counts only with
// selectionHighlighting on, a highlight only with hoverable on.
int VNGeoBaseItem::styleState() const
{
    return (isSelected() && selectionHighlighting ? 1 : 0) + (highlighted && hoverable ? 2 : 0);
}

void VNGeoBaseItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    const QStyleOptionGraphicsItem copy = withoutSelection(option);
    paintItem(painter, &copy, widget);
}

void VNGeoBaseItem::updateShape() {}

// ---- VNGeoLineItem ---------------------------------------------------------------------------

VNGeoLineItem::VNGeoLineItem(QGraphicsItem *parent, QPointF p1, QPointF p2)
    : VNGeoBaseItem(parent)
    , p1(p1)
    , p2(p2)
{
    updateShape();
}

QRectF VNGeoLineItem::boundingRect() const
{
    return shapePath.boundingRect();
}

QPainterPath VNGeoLineItem::shape() const
{
    return shapePath;
}

void VNGeoLineItem::paintItem(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const int state = styleState();
    painter->setPen(pen(state));
    painter->setBrush(brush(state));
    const QLineF line(p1, p2);
    painter->drawLines(&line, 1);
}

void VNGeoLineItem::updateShape()
{
    QPainterPath path;
    path.moveTo(p1);
    path.lineTo(p2);
    shapePath = path;
}

// ---- VNGeoCircleItem -------------------------------------------------------------------------

VNGeoCircleItem::VNGeoCircleItem(QGraphicsItem *parent, const QRectF &bounds)
    : VNGeoBaseItem(parent)
    , bounds(bounds)
{
}

QRectF VNGeoCircleItem::boundingRect() const
{
    return bounds;
}

QPainterPath VNGeoCircleItem::shape() const
{
    return shapePath;
}

void VNGeoCircleItem::paintItem(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const int state = styleState();
    painter->setPen(pen(state));
    painter->setBrush(brush(state));
    painter->drawPolyline(points_.data(), static_cast<int>(points_.size()));
}

// Turns the end points into a start angle and a signed sweep. The atan2 difference is first
// brought into the range from 0 to a full turn; a clockwise arc takes the rest of the circle with
// a negative sign. From 90° to 0° the difference is -90°, which becomes 270°, or -90° for arcCw.
void VNGeoCircleItem::setArc(const vngeo::d2::Segment &segment)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    const auto &c = segment.center;
    const double a0 = std::atan2(segment.from.y() - c.y(), segment.from.x() - c.x());
    double sweep = std::atan2(segment.to.y() - c.y(), segment.to.x() - c.x()) - a0;
    if (sweep < 0) {
        sweep += twoPi;
    }
    if (segment.type == vngeo::d2::Segment::Type::arcCw) {
        sweep -= twoPi;
    }
    // Coinciding ends: a full circle.
    if (sweep == 0 || std::isnan(sweep)) {
        sweep = twoPi;
    }
    center_ = QPointF(c.x(), c.y());
    startAngle_ = a0;
    spanAngle_ = sweep;
    radius_ = segment.radius;
    updatePoints();
    // updatePoints() rebuilds the shape itself only for an item in a scene; this call serves arcs
    // that are not in one yet.
    updateShape();
}

void VNGeoCircleItem::updatePoints()
{
    // Qt's scene index must learn of the change while the old bounds are still in force.
    prepareGeometryChange();
    points_.clear();
    const double lo = spanAngle_ >= 0 ? startAngle_ : startAngle_ + spanAngle_;
    const double hi = spanAngle_ >= 0 ? startAngle_ + spanAngle_ : startAngle_;
    // Adds both ends, so neighbouring chords repeat the point they share.
    auto chord = [&](double a, double d) {
        points_.emplace_back(center_.x() + radius_ * std::cos(a), center_.y() + radius_ * std::sin(a));
        points_.emplace_back(center_.x() + radius_ * std::cos(a + d), center_.y() + radius_ * std::sin(a + d));
    };
    // A step that is not positive, or angles that are not finite, would never end the loop.
    if (angleStep_ > 0 && std::isfinite(lo) && std::isfinite(hi)) {
        // Whole steps first, then one shorter chord up to the end: from 0 to 1.0 with a step of
        // 0.3, chords start at 0, 0.3 and 0.6, and the last covers 0.9 to 1.0.
        const double limit = hi - angleStep_;
        double h = lo;
        while (h <= limit) {
            chord(h, angleStep_);
            h += angleStep_;
        }
        if (hi > h) {
            chord(h, hi - h);
        }
    }
    double minX = 2147483647.0;
    double minY = 2147483647.0;
    double maxX = -2147483648.0;
    double maxY = -2147483648.0;
    for (const QPointF &p : points_) {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
    const double m = margin_;
    bounds = QRectF(minX - m, minY - m, maxX - minX + 2 * m, maxY - minY + 2 * m);
    if (scene() != nullptr) {
        updateShape();
    }
}

void VNGeoCircleItem::updateShape()
{
    QPainterPath path;
    if (!points_.empty()) {
        // Out along the polyline and back, a closed outline of the line itself.
        path.moveTo(points_.front());
        for (std::size_t i = 1; i < points_.size(); ++i) {
            path.lineTo(points_[i]);
        }
        // Points A, B, C give A-B-C-B-A. Qt closes open paths when it tests for hits, so without
        // the way back the area between arc and chord would count as the item. With a single point
        // the loop does not run.
        for (std::size_t i = points_.size() - 1; i-- > 0;) {
            path.lineTo(points_[i]);
        }
    }
    shapePath = path;
}

// ---- VNGeoItemGroup --------------------------------------------------------------------------

VNGeoItemGroup::VNGeoItemGroup(QGraphicsItem *parent)
    : QGraphicsItemGroup(parent)
{
    // Promises Qt that the children lie within shape(), so it may skip them when the shape is not
    // hit.
    setFlag(QGraphicsItem::ItemContainsChildrenInShape);
}

// Reaches direct children only; a nested group is no VNGeoBaseItem and is passed over.
template <typename F>
void VNGeoItemGroup::forEachGeoChild(F &&f)
{
    for (QGraphicsItem *child : childItems()) {
        if (auto *item = dynamic_cast<VNGeoBaseItem *>(child)) {
            f(*item);
        }
    }
}

void VNGeoItemGroup::setHighlighted(bool on)
{
    highlighted = on;
    forEachGeoChild([on](VNGeoBaseItem &item) { item.setHighlighted(on); });
}

void VNGeoItemGroup::setHoverable(bool on)
{
    hoverable = on;
    forEachGeoChild([on](VNGeoBaseItem &item) { item.setHoverable(on); });
}

void VNGeoItemGroup::setPen(int styleState, const QPen &pen)
{
    forEachGeoChild([&](VNGeoBaseItem &item) { item.setPen(styleState, pen); });
}

void VNGeoItemGroup::setBrush(int styleState, const QBrush &brush)
{
    forEachGeoChild([&](VNGeoBaseItem &item) { item.setBrush(styleState, brush); });
}

// The rectangles are joined in the children's own coordinates, which match the group's while the
// children have no offset or transform.
QRectF VNGeoItemGroup::boundingRect() const
{
    QRectF rect;
    for (const QGraphicsItem *child : childItems()) {
        rect |= child->boundingRect();
    }
    return rect;
}

QPainterPath VNGeoItemGroup::shape() const
{
    QPainterPath path;
    for (const QGraphicsItem *child : childItems()) {
        path += child->shape();
    }
    return path;
}

void VNGeoItemGroup::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    const QStyleOptionGraphicsItem copy = withoutSelection(option);
    QGraphicsItemGroup::paint(painter, &copy, widget);
}

} // namespace vncommonqt::graphicitems
