#pragma once

// Operations on single GEO elements that the GEO bridge shares: the layers of a pen
// (colour and line type), the plane geometry of lines, arcs and texts, the point test and
// the line split of element cutting, and the tests on attribute numbers and texts. Point
// numbers are looked up in the part's point table (x and y only); nothing here changes an
// element or a table.

#include "d2/geo/geomodel.hpp"
#include "d2/layered.hpp"
#include "d2/path.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vngeo::d2 {

// 8 * line type + the colour's place in Black, Yellow, Green, Cyan, Blue, Magenta, White,
// Red: 1 to 32. A colour outside 1 to 7 counts as Black, a line type outside 1 to 3 as
// solid.
[[nodiscard]] int penLayerNumber(int color, int lineType);
// 33 + line type (0 to 3).
[[nodiscard]] int bendLayerNumber(int lineType);
// "Black Solid" ... "Magenta Dash-Dot"; colour 0 to 7, line type 0 to 3.
[[nodiscard]] std::string penLayerName(int color, int lineType);

// From the start point to the end point; std::out_of_range for a missing point.
[[nodiscard]] Segment lineSegment(const TnGeo::TiLineSegment &line, const TnGeo::PointTable &points);
// From the start to the end point around the centre point, counter-clockwise for a
// direction of 1 or more; the arc fit puts both ends on the circle. Ends that coincide
// give a full circle around the centre point. std::out_of_range for a missing point.
[[nodiscard]] Segment arcSegment(const TnGeo::TiArcSegment &arc, const TnGeo::PointTable &points);
// The stroke-font segments of every line of the text, each a path of its own; empty when
// the anchor is missing or some line draws nothing.
[[nodiscard]] std::vector<Path> textPaths(const TnGeo::TiTextElement &text, const TnGeo::PointTable &points);

// Within 0.0001 of the segment and, unless it is a full circle, not at one of its ends.
[[nodiscard]] bool isInteriorPoint(const Segment &segment, Point2d p);
// Two copies of the line, the first ending at point n, the second starting there.
[[nodiscard]] TnGeo::Elements splitLineElement(const TnGeo::TiLineSegment &line, int n);

[[nodiscard]] bool carriesAttribute(const TnGeo::TiElement &element, int number);
[[nodiscard]] bool carriesAnyAttribute(const std::vector<int> &numbers, const TnGeo::TiElement &element);
[[nodiscard]] bool contourCarriesAnyAttribute(const std::vector<int> &numbers, const TnGeo::TiContour &contour);
// The contour at `position` (std::out_of_range when there is none).
[[nodiscard]] bool contourCarriesAttribute(const TnGeo::Contours &contours, std::size_t position, int number);

// The two texts of an attribute of three value lines: {second line, first line}.
using ParsedAttribute = std::optional<std::variant<std::pair<std::string, std::string>>>;
[[nodiscard]] ParsedAttribute parseAttribute(const std::vector<std::string> &values);
// The parsed attribute's first text is `text`; std::bad_variant_access when nothing was
// parsed.
[[nodiscard]] bool attributeTextEquals(const ParsedAttribute &attribute, const std::string &text);

// Appends the element's paths on `layer` (-1: its pen layer, or 0 "Default" for a pen
// beyond the table) to `paths`. False when the element cannot be drawn: a missing point,
// an arc direction other than 1 and -1, a circle radius below 0.0001, a text without
// strokes, a kind without geometry of its own (a construction circle, logged as an error).
// Point, arrow and construction-line elements draw nothing and give true.
[[nodiscard]] bool handleElement(const std::shared_ptr<const TnGeo::TiElement> &element,
                                 const TnGeo::PointTable &points, int layer, std::vector<LayeredPath> &paths);

} // namespace vngeo::d2
