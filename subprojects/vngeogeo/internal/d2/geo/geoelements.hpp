#pragma once

// Operations on single GEO elements that the GEO bridge shares: the layers of a pen
// (colour and line type), the plane geometry of lines, arcs and texts, the point test and
// the line split of element cutting, and the tests on attribute numbers and texts. Point
// numbers are looked up in the part's point table (x and y only); nothing here changes an
// element or a table.

#include "d2/geo/geomodel.hpp"
#include "vngeo/d2/layered.hpp"
#include "vngeo/d2/path.hpp"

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

// ---- element geometry and splitting ------------------------------------------------------

// The plane geometry of one element: nothing (points, arrows, construction elements), one
// segment (lines, arcs, circles), one path (quads) or paths (the strokes of a text).
using ElementGeometry = std::variant<std::monostate, Segment, Path, std::vector<Path>>;

// Any arc direction is taken (1 or more counter-clockwise); a circle is a full circle from
// (cx + r, cy). std::out_of_range for a missing point of a line, arc, circle or quad;
// nothing for a text without its anchor. Construction elements and a null element give
// nothing and an error record.
[[nodiscard]] ElementGeometry transform(const std::shared_ptr<const TnGeo::TiElement> &element,
                                        const TnGeo::PointTable &points);
// The elements cut at the points of `numbers` so that each such point that lies inside an
// element becomes an end of its pieces (a circle becomes two half circles, adding the
// opposite point to the table when it is missing; a quad its four sides), then copied
// without attribute numbers (construction elements stay, with an error record).
// std::out_of_range for a number missing from the table.
[[nodiscard]] TnGeo::Elements splitElementsAtPoints(TnGeo::Elements elements, const std::vector<int> &numbers,
                                                    TnGeo::PointTable &points);
// The pieces of the element cut at point n (at P): two for a line or an arc, two half
// circles for a circle, the four sides (one of them cut when P lies inside it) for a quad.
[[nodiscard]] TnGeo::Elements splitElement(const TnGeo::TiElement &element, int n, Point2d p,
                                           TnGeo::PointTable &points);
// A copy without attribute numbers; construction elements and a null element come back as
// they are, with an error record.
[[nodiscard]] std::shared_ptr<const TnGeo::TiElement> removeAttributes(const std::shared_ptr<const TnGeo::TiElement> &element);
// {start, end} point numbers of a line or an arc; nothing for other kinds (an error record
// for construction elements and a null element).
[[nodiscard]] std::optional<std::pair<int, int>> getStartAndEndIndex(const std::shared_ptr<const TnGeo::TiElement> &element);

// The points of a table by number, for the many lookups of a whole drawing: numbers with
// few gaps (as files number their points, from 1) are found by position, others in the
// table. The table must outlive the lookup and stay unchanged.
class PointLookup
{
public:
    explicit PointLookup(const TnGeo::PointTable &points);

    // Null for a number that the table lacks.
    [[nodiscard]] const TnGeo::Point3 *find(int number) const;
    [[nodiscard]] const TnGeo::PointTable &table() const { return m_table; }

private:
    const TnGeo::PointTable &m_table;
    int m_first = 0;
    std::vector<const TnGeo::Point3 *> m_byNumber;
};

// Appends the element's paths on `layer` (-1: its pen layer, or 0 "Default" for a pen
// beyond the table) to `paths`. False when the element cannot be drawn: a missing point,
// an arc direction other than 1 and -1, a circle radius below 0.0001, a text without
// strokes, a kind without geometry of its own (a construction circle, logged as an error);
// nothing is appended then. Point, arrow and construction-line elements draw nothing and
// give true.
[[nodiscard]] bool handleElement(const std::shared_ptr<const TnGeo::TiElement> &element, const PointLookup &points,
                                 int layer, std::vector<LayeredPath> &paths);

} // namespace vngeo::d2
