#pragma once

// GEO drawings made from the 2-D scene of flat parts: every closed object of the scene
// becomes the outline of one GEO part, and the scene's open lines and line groups are
// attached to those parts by their boxes, sorted by colour into bend lines, engravings and
// other open lines.

#include "vngeogeo/d2/geo/geodrawing.hpp"
#include "vngeo/d2/scene.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vngeo::d2 {

// One scene object of any kind; the order of the alternatives breaks ties of the drawing
// order.
using SceneObjectVariant =
    std::variant<Scene::Object<Text>, Scene::Object<Point2d>, Scene::Object<Segment>, Scene::Object<Path>,
                 Scene::Object<Polygon>, Scene::Object<InnerOuterPolygon>, Scene::Object<Group>>;

// An open line attached to a part, with its own style and object data.
using GeoLineObject = std::variant<Scene::Object<Segment>, Scene::Object<Path>>;

// One part of the coming drawing, as taken from a scene.
struct GeoPartGeometry
{
    // The closed outline (with the holes of an inner/outer polygon), with the style, object
    // data and number of its source object.
    Scene::Object<InnerOuterPolygon> contour;
    // Groups in a bend-line colour made of straight lines only.
    std::vector<Scene::Object<Group>> bendLineGroups;
    // Open segments and paths in yellow or the engraving colour.
    std::vector<GeoLineObject> engravings;
    // Every other open segment and path attached to the part.
    std::vector<GeoLineObject> openLines;
};

// Copies of every object of the scene in drawing order: ascending zValue (not-a-number
// after every number), then insertion number, then kind.
[[nodiscard]] std::vector<SceneObjectVariant> sceneObjectsInDrawOrder(const Scene &scene);
// A record with empty lists for a closed object (a polygon, an inner/outer polygon, a
// full-circle segment, a path closed within 0.0001); nothing for every other object.
[[nodiscard]] std::optional<GeoPartGeometry> toGeoPartGeometry(const SceneObjectVariant &object);
[[nodiscard]] bool isGeoPartContour(const SceneObjectVariant &object);
// The parts of the scene in the drawing order of their outlines. A line or group goes to
// the first part whose outline box overlaps its box (touching counts), else to the first
// part. Bend-line segments outside groups and bend-line groups holding anything but
// straight lines are dropped; texts and points never reach a part. Empty when the scene
// has no closed object.
[[nodiscard]] std::vector<GeoPartGeometry> collectGeoParts(const Scene &scene);

// The GEO colour (0 to 7) and line type (0 solid, 1 dashed) of a scene style.
[[nodiscard]] int geoColorNumber(scene::Color color);
[[nodiscard]] int geoLineTypeNumber(scene::StrokeStyle style);

// The GEO model of the scene moved to the origin: one part per closed object, its points
// numbered by x, then y, its contours (outline, holes, engravings, open lines) and its
// bendings, under a header of version 1.03 dated today with the drawing's box, the total
// area, the identifier and comment, the material code (material, "-", ten times the
// thickness rounded; "1.0038" written "St37") and the thickness. Nothing, after the error
// record "No part found in scene.", for a scene without a closed object.
[[nodiscard]] std::optional<std::shared_ptr<GeoLocal>> createGeo(const Scene &scene);
// The GEO text of that model (geoText); empty without a model. The writer's refusal of a
// text that would not read back (a line break in the identifier, say) passes through.
[[nodiscard]] std::string geoFileContent(const Scene &scene);

} // namespace vngeo::d2
