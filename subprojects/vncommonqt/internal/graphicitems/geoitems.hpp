#pragma once

// Graphics-view items that draw 2-D geometry: a straight segment, a circular arc and a
// group of them. Each item carries a pen and a brush for each of four style states
// (0 normal, 1 selected, 2 highlighted, 3 selected and highlighted); none of them draws
// Qt's selection frame.

#include <QBrush>
#include <QGraphicsItem>
#include <QGraphicsItemGroup>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <vector>

namespace vngeo::d2 {
struct Segment;
}

namespace vncommonqt::graphicitems {

class VNGeoBaseItem : public QGraphicsItem
{
public:
    static constexpr int styleStateCount = 4;

    explicit VNGeoBaseItem(QGraphicsItem *parent = nullptr);
    ~VNGeoBaseItem() override;

    // The pen (brush) of a style state 0 to 3. Setting state 0 also gives that pen to
    // every other state that has not yet received the state-0 pen; a state takes it once.
    void setPen(int styleState, const QPen &pen);
    void setBrush(int styleState, const QBrush &brush);
    // The pen (brush) to draw a state with: state 1 without selection highlighting draws
    // like state 0. Throws std::out_of_range outside 0 to 3.
    [[nodiscard]] QPen pen(int styleState) const;
    [[nodiscard]] QBrush brush(int styleState) const;

    // Accepts hover events and may show the highlighted states.
    void setHoverable(bool hoverable);
    [[nodiscard]] bool isHoverable() const { return hoverable; }
    // Whether the selected states are used.
    void setSelectionHighlighting(bool on) { selectionHighlighting = on; }
    [[nodiscard]] bool hasSelectionHighlighting() const { return selectionHighlighting; }
    // Set by the enclosing group; no repaint is requested.
    void setHighlighted(bool on) { highlighted = on; }
    [[nodiscard]] bool isHighlighted() const { return highlighted; }

    // (1 if selected with selection highlighting) + (2 if highlighted and hoverable).
    [[nodiscard]] int styleState() const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // The item's drawing, with the selection state removed from the option.
    virtual void paintItem(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) = 0;
    // Rebuilds the shape from the geometry.
    virtual void updateShape();

private:
    struct Style
    {
        QPen pen;
        QBrush brush;
    };
    struct Taken
    {
        bool pen = false;
        bool brush = false;
    };
    // Stores the value in the state; state 0 also seeds the states that have not taken it.
    template <typename V>
    void setStateValue(int styleState, const V &value, V Style::*member, bool Taken::*taken);

    std::array<Style, styleStateCount> styles;
    std::array<Taken, styleStateCount> defaultTaken;
    bool selectionHighlighting = false;
    bool hoverable = false;
    bool highlighted = false;
};

class VNGeoLineItem : public VNGeoBaseItem
{
public:
    VNGeoLineItem(QGraphicsItem *parent, QPointF p1, QPointF p2);

    [[nodiscard]] QRectF boundingRect() const override;
    [[nodiscard]] QPainterPath shape() const override;
    void paintItem(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void updateShape() override;

    [[nodiscard]] QPointF start() const { return p1; }
    [[nodiscard]] QPointF end() const { return p2; }

private:
    QPointF p1;
    QPointF p2;
    QPainterPath shapePath;
};

// An arc drawn as a polyline of chords.
class VNGeoCircleItem : public VNGeoBaseItem
{
public:
    VNGeoCircleItem(QGraphicsItem *parent, const QRectF &bounds);

    [[nodiscard]] QRectF boundingRect() const override;
    [[nodiscard]] QPainterPath shape() const override;
    void paintItem(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void updateShape() override;

    // Takes centre, radius, start and sweep from an arc or full circle (an arc whose ends
    // coincide is a full circle in its direction) and samples it.
    void setArc(const vngeo::d2::Segment &segment);
    // Samples the arc from the lower to the higher angle in steps of angleStep, the last
    // chord shorter; nothing for a step that is not positive or angles that are not finite.
    void updatePoints();

    void setAngleStep(double step) { angleStep_ = step; }
    [[nodiscard]] double angleStep() const { return angleStep_; }
    void setStartAngle(double angle) { startAngle_ = angle; }
    [[nodiscard]] double startAngle() const { return startAngle_; }
    void setSpanAngle(double angle) { spanAngle_ = angle; }
    [[nodiscard]] double spanAngle() const { return spanAngle_; }
    void setMargin(std::int8_t margin) { margin_ = margin; }
    [[nodiscard]] std::int8_t margin() const { return margin_; }
    void setRadius(double radius) { radius_ = radius; }
    void setCenter(QPointF center) { center_ = center; }

    // Chord end points in pairs.
    [[nodiscard]] const std::vector<QPointF> &points() const { return points_; }

private:
    std::vector<QPointF> points_;
    double angleStep_ = 0.025;
    double startAngle_ = 0;
    double spanAngle_ = 0;
    double radius_ = 0;
    std::int8_t margin_ = 0;
    QPointF center_;
    QPainterPath shapePath;
    QRectF bounds;
};

// Passes hovering, highlighting, pens and brushes on to its direct children that are
// geometry items (one level only).
class VNGeoItemGroup : public QGraphicsItemGroup
{
public:
    explicit VNGeoItemGroup(QGraphicsItem *parent = nullptr);

    void setHighlighted(bool on);
    void setHoverable(bool on);
    void setPen(int styleState, const QPen &pen);
    void setBrush(int styleState, const QBrush &brush);
    [[nodiscard]] bool isHighlighted() const { return highlighted; }
    [[nodiscard]] bool isHoverable() const { return hoverable; }

    // The children's rectangles and shapes in their own coordinates, united.
    [[nodiscard]] QRectF boundingRect() const override;
    [[nodiscard]] QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    template <typename F>
    void forEachGeoChild(F &&f);

    bool hoverable = false;
    bool highlighted = false;
};

} // namespace vncommonqt::graphicitems
