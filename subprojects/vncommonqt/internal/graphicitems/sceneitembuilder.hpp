#pragma once

// Graphics items from 2-D geometry: single segments, chains and polygons with holes as
// geometry items, and whole scenes, scaled to a target size, as one tree of items in the
// scene's drawing order. The builders return owning pointers; adding an item to a group
// or a graphics scene hands it over.

#include "graphicitems/geoitems.hpp"

#include "vngeo/d2/scene.hpp"

#include <QBrush>
#include <QGraphicsItemGroup>
#include <QGraphicsRectItem>
#include <QPen>

#include <memory>
#include <vector>

namespace vncommonqt::graphicitems {

// The cosmetic pen of a scene style; no pen for the stroke colour none.
[[nodiscard]] QPen penFromStyle(const vngeo::d2::scene::Style &style);

// A line item or an arc item with the pen for the normal state and the fixed pens of the
// selected and highlighted states.
[[nodiscard]] std::unique_ptr<VNGeoBaseItem> createSegmentItem(const vngeo::d2::Segment &segment, const QPen &pen,
                                                               bool selectionHighlighting, bool hoverable);
// One segment item per segment, in order.
[[nodiscard]] std::unique_ptr<VNGeoItemGroup> createSegmentsGroup(const vngeo::d2::Path &path, const QPen &pen,
                                                                  bool selectionHighlighting, bool hoverable);
[[nodiscard]] std::unique_ptr<VNGeoItemGroup> createSegmentsGroup(const vngeo::d2::Polygon &polygon, const QPen &pen,
                                                                  bool selectionHighlighting, bool hoverable);
// A group of the outer contour's group, then one group per hole.
[[nodiscard]] std::unique_ptr<QGraphicsItemGroup> createInnerOuterPolygonGroup(
    const vngeo::d2::InnerOuterPolygon &region, const QPen &outerPen, const QPen &holePen);
// The same children for every region, all in one group.
[[nodiscard]] std::unique_ptr<QGraphicsItemGroup> createInnerOuterPolygonsGroup(
    const std::vector<vngeo::d2::InnerOuterPolygon> &regions, const QPen &outerPen, const QPen &holePen);
// A bar of the segment's length and the given thickness along its chord.
[[nodiscard]] std::unique_ptr<QGraphicsRectItem> createThickSegmentItem(const vngeo::d2::Segment &segment,
                                                                        const QPen &pen, const QBrush &brush,
                                                                        double thickness);

// A scene scaled to meet a target size on one side, turned into one root group of items.
class SceneItemBuilder
{
public:
    // A target with a negative or not-a-number side is 1600 x 1200.
    SceneItemBuilder(const vngeo::d2::Scene &scene, double width, double height);
    ~SceneItemBuilder();
    SceneItemBuilder(const SceneItemBuilder &) = delete;
    SceneItemBuilder &operator=(const SceneItemBuilder &) = delete;

    // A new root holding the objects' items in drawing order; the previous root is
    // destroyed with its items. Always true.
    bool build();

    [[nodiscard]] double factor() const { return fitFactor; }
    [[nodiscard]] const vngeo::d2::Scene &scaledScene() const { return scene; }
    // The current root (null before the first build); it stays owned by the builder.
    [[nodiscard]] QGraphicsItemGroup *root() const { return rootGroup.get(); }
    // Hands the root and its items over to the caller.
    [[nodiscard]] std::unique_ptr<QGraphicsItemGroup> takeRoot() { return std::move(rootGroup); }

    void addText(const vngeo::d2::Text &text, const vngeo::d2::scene::Style &style, double zValue);
    void addSegment(const vngeo::d2::Segment &segment, const vngeo::d2::scene::Style &style, double zValue);
    void addPath(const vngeo::d2::Path &path, const vngeo::d2::scene::Style &style, double zValue);
    void addPolygon(const vngeo::d2::Polygon &polygon, const vngeo::d2::scene::Style &style, double zValue);
    void addInnerOuterPolygon(const vngeo::d2::InnerOuterPolygon &region, const vngeo::d2::scene::Style &style,
                              double zValue);
    void addGroup(const vngeo::d2::Group &group, const vngeo::d2::scene::Style &style, double zValue);

private:
    void addToRoot(std::unique_ptr<QGraphicsItem> item, double zValue);

    vngeo::d2::Scene scene;
    double fitFactor = 1;
    std::unique_ptr<QGraphicsItemGroup> rootGroup;
};

} // namespace vncommonqt::graphicitems
