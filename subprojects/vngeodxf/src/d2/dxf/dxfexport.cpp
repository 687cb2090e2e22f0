// The export document of a scene: the fixed line types and layers, and the LINE, ARC and
// CIRCLE entities of the scene's segments, paths and polygons in drawing order.

#include "vngeodxf/d2/dxf/dxfexport.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace vngeo::d2::dxf {

namespace {

constexpr double radiansToDegrees = 57.29577951308232; // 180 / pi
// Arc ends closer than 1e-4 (squared distance below this) meet: the arc is a full circle.
constexpr double sameEndSquared = 1e-8;
// An arc that leaves its chord by less than this is written as the LINE of its chord: the
// drawing is the same within it, and its ends are exact however large the radius (the
// unfolding keeps nearly straight edges as arcs of radii up to 1e8 and more, whose ends
// written angles cannot place closely enough).
constexpr double straightArcSagitta = 1e-6;
constexpr std::string_view bendApplication = "TC_BEND_DATA";

GroupRecord text(std::int32_t code, std::string_view value)
{
    return {code, GroupValue{std::string(value)}};
}

GroupRecord integer(std::int32_t code, std::int32_t value)
{
    return {code, GroupValue{value}};
}

GroupRecord real(std::int32_t code, double value)
{
    return {code, GroupValue{value}};
}

// The layer of each stroke colour, by the colour's value. Black goes to "WHITE": no
// entity is ever placed on "BLACK".
constexpr std::array<std::string_view, 24> layerOfColor{
    "WHITE",  // black
    "WHITE",  // white
    "GREEN",  // green
    "YELLOW", // yellow
    "CYAN",   // cyan
    "BLUE",   // blue
    "MAGENTA", // magenta
    "WHITE",  // none
    "WHITE",  // red
    "WHITE",  // lightgrey
    "WHITE",  // lime
    "WHITE",  // turquoise
    "WHITE",  // violet
    "WHITE",  // saddlebrown
    "WHITE",  // darkorange
    "WHITE",  // sienna
    "WHITE",  // closedContour
    "WHITE",  // closedInnerContour
    "WHITE",  // closedOuterContour
    "WHITE",  // openContour
    "YELLOW", // engraving
    "GREEN",  // bendLine
    "GREEN",  // bendLineUp
    "GREEN",  // bendLineDown
};
static_assert(layerOfColor.size() == vnenumNames(scene::Color{}).size());

std::string_view layerOf(scene::Color color)
{
    const auto index = static_cast<std::size_t>(color);
    return index < layerOfColor.size() ? layerOfColor[index] : layerOfColor[0];
}

std::string_view lineTypeOf(scene::StrokeStyle style)
{
    return style == scene::StrokeStyle::dashed ? "HIDDEN" : "CONTINUOUS";
}

// Not-a-number counts as no bend.
bool isBendLine(const scene::ObjectData &data)
{
    return data.bendAngle != 0 && !std::isnan(data.bendAngle);
}

double degreesOf(Point2d p, Point2d center)
{
    return std::atan2(p.y() - center.y(), p.x() - center.x()) * radiansToDegrees;
}

GroupList lineEntity(Point2d from, Point2d to, std::string_view lineType, std::string_view layer)
{
    return {text(0, "LINE"),      text(6, lineType),     text(8, layer),
            real(10, from.x()),   real(20, from.y()),    real(30, 0.0),
            real(11, to.x()),     real(21, to.y()),      real(31, 0.0)};
}

// How far the middle of an arc lies from its chord: r (1 - cos(sweep / 2)), in the form
// that keeps its digits at large radii.
double sagitta(const Segment &arc)
{
    const double quarter = std::sin(sweepAngle(arc) / 4);
    return 2 * std::abs(arc.radius) * quarter * quarter;
}

// The entity of one segment; empty for a segment of undefined type.
GroupList entityOf(const Segment &s, std::string_view lineType, std::string_view layer)
{
    if (s.type == Segment::Type::line) {
        return lineEntity(s.from, s.to, lineType, layer);
    }
    if (!isArc(s)) {
        return {};
    }
    const double dx = s.from.x() - s.to.x();
    const double dy = s.from.y() - s.to.y();
    if (dx * dx + dy * dy < sameEndSquared) {
        return {text(0, "CIRCLE"),        text(6, lineType),        text(8, layer),       real(10, s.center.x()),
                real(20, s.center.y()),   real(30, 0.0),            real(40, s.radius)};
    }
    if (sagitta(s) < straightArcSagitta) {
        return lineEntity(s.from, s.to, lineType, layer);
    }
    // DXF arcs run counter-clockwise from the start angle to the end angle, so a clockwise
    // arc exchanges its ends. The angles stay as atan2 gives them, in -180..180.
    const double fromAngle = degreesOf(s.from, s.center);
    const double toAngle = degreesOf(s.to, s.center);
    const bool ccw = s.type == Segment::Type::arcCcw;
    return {text(0, "ARC"),          text(6, lineType),        text(8, layer),
            real(10, s.center.x()),  real(20, s.center.y()),   real(30, 0.0),
            real(40, s.radius),      real(50, ccw ? fromAngle : toAngle), real(51, ccw ? toAngle : fromAngle)};
}

// The texts and points of a scene, group members included: what the export leaves out.
struct LeftOut
{
    std::size_t texts = 0;
    std::size_t points = 0;
};

LeftOut leftOut(const Scene &scene)
{
    LeftOut count{scene.texts.size(), scene.points.size()};
    for (const auto &group : scene.groups) {
        for (const Group::Element &element : group.value.elements) {
            count.texts += std::holds_alternative<Text>(element) ? 1 : 0;
            count.points += std::holds_alternative<Point2d>(element) ? 1 : 0;
        }
    }
    return count;
}

} // namespace

Tables defaultTables()
{
    Tables tables;
    tables[TableName::LTYPE] = {
        GroupList{text(2, "CONTINUOUS"), integer(70, 0), text(3, "Solid line"), integer(72, 65), integer(73, 0),
                  real(40, 0.0)},
        GroupList{text(2, "HIDDEN"), integer(70, 0), text(3, " _ _ _ _ _ _ _ _ _ _ _"), integer(72, 65),
                  integer(73, 2), real(40, 0.375), real(49, 0.25), real(49, -0.125)}};
    constexpr std::array<std::pair<std::string_view, std::int32_t>, 7> layers{
        {{"BLACK", 1}, {"YELLOW", 2}, {"GREEN", 3}, {"CYAN", 4}, {"BLUE", 5}, {"MAGENTA", 6}, {"WHITE", 7}}};
    auto &layerTable = tables[TableName::LAYER];
    for (const auto &[name, colour] : layers) {
        layerTable.push_back(GroupList{text(2, name), integer(70, 0), integer(62, colour), text(6, "CONTINUOUS")});
    }
    return tables;
}

DocumentBuilder::DocumentBuilder(Scene scene)
    : scene(std::move(scene))
{
}

bool DocumentBuilder::createDocument()
{
    doc.header.clear();
    applications.clear();
    doc.tables.clear();
    doc.entities.clear();
    for (auto &[name, entries] : defaultTables()) {
        auto &table = doc.tables[name];
        table.insert(table.end(), entries.begin(), entries.end());
    }
    bool result = true;
    addSceneObjects(result);
    return result;
}

void DocumentBuilder::addSceneObjects(bool &result)
{
    struct Exporter
    {
        DocumentBuilder &builder;
        bool &result;

        void operator()(const Scene::Object<Text> &) { result = false; }
        void operator()(const Scene::Object<Point2d> &) { result = false; }
        void operator()(const Scene::Object<Segment> &o) { builder.addSegment(o.value, o.style, o.objectData); }
        void operator()(const Scene::Object<Path> &o) { builder.addPath(o.value, o.style, o.objectData); }
        void operator()(const Scene::Object<Polygon> &o) { builder.addPolygon(o.value, o.style, o.objectData); }
        void operator()(const Scene::Object<InnerOuterPolygon> &o)
        {
            builder.addInnerOuterPolygon(o.value, o.style, o.objectData);
        }
        void operator()(const Scene::Object<Group> &o)
        {
            if (!builder.addGroup(o.value, o.style, o.objectData)) {
                result = false;
            }
        }
    };
    scene.visit(Exporter{*this, result});
}

bool DocumentBuilder::addPath(const std::vector<Segment> &segments, const scene::Style &style,
                              const scene::ObjectData &objectData)
{
    std::vector<ExtendedData> extendedData;
    if (isBendLine(objectData)) {
        extendedData.push_back(
            ExtendedData{std::string(bendApplication), bendDataLines(objectData, scene.sceneData)});
    }
    const std::string_view lineType = lineTypeOf(style.strokeStyle);
    const std::string_view layer = layerOf(style.strokeColor);
    for (const Segment &s : segments) {
        GroupList entity = entityOf(s, lineType, layer);
        if (entity.empty()) {
            continue;
        }
        for (const ExtendedData &data : extendedData) {
            entity.push_back(text(1001, data.applicationName));
            for (const std::string &value : data.values) {
                entity.push_back(text(1000, value));
            }
        }
        doc.entities.push_back(std::move(entity));
    }
    for (const ExtendedData &data : extendedData) {
        if (!data.applicationName.empty() && applications.insert(data.applicationName).second) {
            doc.tables[TableName::APPID].push_back(GroupList{text(2, data.applicationName), integer(70, 0)});
        }
    }
    return true;
}

bool DocumentBuilder::addSegment(const Segment &segment, const scene::Style &style,
                                 const scene::ObjectData &objectData)
{
    return addPath(std::vector<Segment>{segment}, style, objectData);
}

bool DocumentBuilder::addPolygon(const Polygon &polygon, const scene::Style &style,
                                 const scene::ObjectData &objectData)
{
    return addPath(polygon.path, style, objectData);
}

bool DocumentBuilder::addInnerOuterPolygon(const InnerOuterPolygon &region, const scene::Style &style,
                                           const scene::ObjectData &objectData)
{
    addPath(region.outerPolygon.path, style, objectData);
    for (const Polygon &hole : region.innerPolygons) {
        addPath(hole.path, style, scene::ObjectData{});
    }
    return true;
}

bool DocumentBuilder::addGroup(const Group &group, const scene::Style &style, const scene::ObjectData &objectData)
{
    for (const Group::Element &element : group.elements) {
        if (const auto *segment = std::get_if<Segment>(&element)) {
            addSegment(*segment, style, objectData);
        } else if (const auto *path = std::get_if<Path>(&element)) {
            addPath(*path, style, objectData);
        } else if (const auto *polygon = std::get_if<Polygon>(&element)) {
            addPolygon(*polygon, style, objectData);
        } else if (const auto *region = std::get_if<InnerOuterPolygon>(&element)) {
            addInnerOuterPolygon(*region, style, objectData);
        } else {
            return false; // a text or a point: the rest of the group is left out
        }
    }
    return true;
}

std::string dxfText(const Scene &scene)
{
    DocumentBuilder builder{scene};
    if (!builder.createDocument()) {
        const LeftOut count = leftOut(scene);
        SPDLOG_WARN("DXF export left out {} texts and {} points, which DXF files of scenes cannot hold", count.texts,
                    count.points);
    }
    return generate(builder.document());
}

} // namespace vngeo::d2::dxf
