/*
 * Turns drawing elements that refer to numbered points into paths on numbered layers, and answers
 * small questions about segments and attributes. In handleElement the element calls back into a
 * Drawing visitor, which looks up its points and collects paths; only when that succeeds is a
 * layer chosen and the paths are appended to the caller's list. Text takes the longest way,
 * through textPaths, where stroke glyphs are laid out line by line and rotated about the anchor
 * point. The remaining functions keep no state and can be called in any order.
 */
#include "d2/geo/geoelements.hpp"

#include "d2/strokefont.hpp"

#include <spdlog/spdlog.h>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <typeinfo>

namespace vngeo::d2 {

namespace {

// Indexed by colour value, like colorPositions: the two arrays must keep the same order, or a
// layer's name and number would disagree about its colour.
constexpr std::array<const char *, 8> colorNames{"Black", "White", "Red",  "Yellow",
                                                 "Green", "Cyan",  "Blue", "Magenta"};
constexpr std::array<const char *, 4> lineTypeNames{"Solid", "Dashed", "Dotted", "Dash-Dot"};
// The place of each colour value among the pen layers of one line type.
constexpr std::array<int, 8> colorPositions{1, 7, 8, 2, 3, 4, 5, 6};

// The smallest radius that a circle element may have.
constexpr double minimumCircleRadius = 0.0001;
// Within this distance a point lies on a segment.
constexpr double onSegmentTolerance = 1e-4;
constexpr double degreesToRadians = 0.017453292519943295;

Point2d planar(const TnGeo::Point3 &p)
{
    return {p.x, p.y};
}

// Null when the number is not in the table. The result points into the table itself, so it must
// not outlive the entry.
const TnGeo::Point3 *find(const TnGeo::PointTable &points, int number)
{
    const auto it = points.find(number);
    return it == points.end() ? nullptr : &it->second;
}

// Every direction below 1 gives a clockwise arc, 0 included. Drawing lets only 1 and -1 through to
// here, while arcSegment passes the direction on unchecked.
Segment arcBetween(Point2d start, Point2d end, Point2d center, int direction)
{
    return Segment(start, end, center, direction >= 1 ? Segment::Type::arcCcw : Segment::Type::arcCw);
}

// The run-time class name of an element, demangled when the compiler's name allows it.
std::string className(const TnGeo::TiElement &element)
{
    const char *stored = typeid(element).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(stored, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : stored;
    // The demangler allocates its result with malloc, so it is released here after the copy into
    // the string; on failure the pointer is null, which free accepts.
    std::free(demangled);
    return name;
}

// The paths of one element, or a note why it has none that can be drawn.
class Drawing final : public TnGeo::TiElementVisitor
{
public:
    explicit Drawing(const TnGeo::PointTable &points)
        : m_points(points)
    {
    }

    std::vector<Path> paths;
    // Stays true for elements that simply have nothing to draw, such as arrows, points and
    // construction lines: handleElement then reports success and adds no path.
    bool drawable = true;
    // Set together with drawable = false, so that handleElement logs the class name for a type
    // without drawing code but not for an element with missing points.
    bool unhandled = false;

    void visit(const TnGeo::TiArcSegment &e) override
    {
        const auto *c = find(m_points, e.centerPoint());
        const auto *s = find(m_points, e.startPoint());
        const auto *t = find(m_points, e.endPoint());
        if (!c || !s || !t || (e.direction() != 1 && e.direction() != -1)) {
            drawable = false;
            return;
        }
        paths.push_back({arcBetween(planar(*s), planar(*t), planar(*c), e.direction())});
    }
    void visit(const TnGeo::TiArrowElement &) override {}
    void visit(const TnGeo::TiCircleElement &e) override
    {
        const auto *c = find(m_points, e.centerPoint());
        // Written as a negated comparison so that a NaN radius is rejected too.
        if (!c || !(e.radius() >= minimumCircleRadius)) {
            drawable = false;
            return;
        }
        // A full circle is one arc whose two ends coincide, here at the lowest point;
        // isInteriorPoint relies on this form to recognise it.
        const Point2d start(c->x, c->y - e.radius());
        paths.push_back({Segment(start, start, planar(*c), Segment::Type::arcCcw)});
    }
    void visit(const TnGeo::TiConstructionCircleElement &) override
    {
        drawable = false;
        unhandled = true;
    }
    void visit(const TnGeo::TiConstructionLineElement &) override {}
    void visit(const TnGeo::TiLineSegment &e) override
    {
        const auto *s = find(m_points, e.startPoint());
        const auto *t = find(m_points, e.endPoint());
        if (!s || !t) {
            drawable = false;
            return;
        }
        paths.push_back({Segment(planar(*s), planar(*t))});
    }
    void visit(const TnGeo::TiPointElement &) override {}
    void visit(const TnGeo::TiQuadElement &e) override
    {
        std::array<Point2d, 4> corners;
        const std::array<int, 4> numbers{e.point1(), e.point2(), e.point3(), e.point4()};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto *p = find(m_points, numbers[i]);
            if (!p) {
                drawable = false;
                return;
            }
            corners[i] = planar(*p);
        }
        Path outline;
        for (std::size_t i = 0; i < 4; ++i) {
            // The modulo closes the outline: the fourth edge runs from corner 3 back to corner 0.
            outline.emplace_back(corners[i], corners[(i + 1) % 4]);
        }
        paths.push_back(std::move(outline));
    }
    void visit(const TnGeo::TiTextElement &e) override
    {
        paths = textPaths(e, m_points);
        drawable = !paths.empty();
    }

private:
    const TnGeo::PointTable &m_points;
};

} // namespace

// Each line type takes a block of eight numbers: colour 3 with line type 1 gives 8 * 1 + 2 = 10.
// Values outside the ranges fall back to position 1 and line type 0, so the result is always
// within 1 to 32.
int penLayerNumber(int color, int lineType)
{
    const int position = color >= 1 && color <= 7 ? colorPositions[static_cast<std::size_t>(color)] : 1;
    const int type = lineType >= 1 && lineType <= 3 ? lineType : 0;
    return 8 * type + position;
}

// Starts at 33, just past 32, the highest number that penLayerNumber gives.
int bendLayerNumber(int lineType)
{
    return 33 + lineType;
}

// Unlike penLayerNumber there is no fallback: a colour outside 0 to 7 or a line type outside 0 to
// 3 throws std::out_of_range.
std::string penLayerName(int color, int lineType)
{
    return std::string(colorNames.at(static_cast<std::size_t>(color))) + " " +
           lineTypeNames.at(static_cast<std::size_t>(lineType));
}

Segment lineSegment(const TnGeo::TiLineSegment &line, const TnGeo::PointTable &points)
{
    const Point2d end = planar(points.at(line.endPoint()));
    const Point2d start = planar(points.at(line.startPoint()));
    return Segment(start, end);
}

Segment arcSegment(const TnGeo::TiArcSegment &arc, const TnGeo::PointTable &points)
{
    const Point2d center = planar(points.at(arc.centerPoint()));
    const Point2d end = planar(points.at(arc.endPoint()));
    const Point2d start = planar(points.at(arc.startPoint()));
    return arcBetween(start, end, center, arc.direction());
}

// One path per stroke segment. The result is empty when the anchor point is missing, when there
// are no lines, or when any one line yields no strokes; Drawing takes an empty result as not
// drawable.
std::vector<Path> textPaths(const TnGeo::TiTextElement &text, const TnGeo::PointTable &points)
{
    const auto *anchor = find(points, text.position());
    if (!anchor) {
        return {};
    }
    // The classic locale: the same glyphs whatever the process locale, and safe beside a
    // thread that changes it.
    static const auto &upper = std::use_facet<std::ctype<char>>(std::locale::classic());
    const double a = text.angle() * degreesToRadians;
    const double s = std::sin(a);
    const double c = std::cos(a);
    const double pitch = text.height() + text.lineGap();
    std::vector<Path> paths;
    for (std::size_t i = 0; i < text.lines().size(); ++i) {
        const double offset = static_cast<double>(i) * pitch;
        CoordinateSystem<double, 2> frame;
        // Moves line i by i pitches at right angles to the writing direction. With height 5, gap 2
        // and angle 0 the third line lies 14 below the anchor; at 90 degrees it lies 14 to the
        // right.
        frame.origin = Vector2d(anchor->x + s * offset, anchor->y - c * offset);
        frame.unitaryMatrix(0, 0) = c;
        frame.unitaryMatrix(1, 0) = s;
        frame.unitaryMatrix(0, 1) = -s;
        frame.unitaryMatrix(1, 1) = c;
        std::string characters = text.lines()[i];
        for (char &ch : characters) {
            ch = upper.toupper(ch);
            if (glyphIndex(ch) == noGlyph) {
                ch = ' ';
            }
        }
        const Path strokes = textToPaths(characters, text.height());
        if (strokes.empty()) {
            return {};
        }
        for (const Segment &segment : strokes) {
            paths.push_back({transformed(segment, frame)});
        }
    }
    return paths;
}

// The end points do not count as interior, except on an arc whose ends coincide: that is a full
// circle, where the shared end is no boundary.
bool isInteriorPoint(const Segment &segment, Point2d p)
{
    if (!segment.isNear(p, onSegmentTolerance)) {
        return false;
    }
    if (isArc(segment) && vngeo::squaredDistance(segment.from, segment.to) < coincidentSquared) {
        return true;
    }
    return vngeo::squaredDistance(p, segment.from) >= coincidentSquared && vngeo::squaredDistance(p, segment.to) >= coincidentSquared;
}

// Both halves are copies of the line, which itself stays unchanged; they meet at point number n.
// Nothing here checks that n exists or lies on the line.
TnGeo::Elements splitLineElement(const TnGeo::TiLineSegment &line, int n)
{
    auto first = std::make_shared<TnGeo::TcLineSegment>(line);
    first->setEndPoint(n);
    auto second = std::make_shared<TnGeo::TcLineSegment>(line);
    second->setStartPoint(n);
    return {std::move(first), std::move(second)};
}

bool carriesAttribute(const TnGeo::TiElement &element, int number)
{
    const auto &numbers = element.attributes();
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

bool carriesAnyAttribute(const std::vector<int> &numbers, const TnGeo::TiElement &element)
{
    const auto &own = element.attributes();
    return std::any_of(own.begin(), own.end(), [&](int n) {
        return std::find(numbers.begin(), numbers.end(), n) != numbers.end();
    });
}

bool contourCarriesAnyAttribute(const std::vector<int> &numbers, const TnGeo::TiContour &contour)
{
    const auto &elements = contour.elements();
    return std::any_of(elements.begin(), elements.end(), [&](const auto &e) { return carriesAnyAttribute(numbers, *e); });
}

bool contourCarriesAttribute(const TnGeo::Contours &contours, std::size_t position, int number)
{
    const auto &elements = contours.at(position)->elements();
    return std::any_of(elements.begin(), elements.end(), [&](const auto &e) { return carriesAttribute(*e, number); });
}

// Needs exactly three values; the first two are swapped and the third is dropped, so {"a", "b",
// "c"} gives the pair ("b", "a").
ParsedAttribute parseAttribute(const std::vector<std::string> &values)
{
    if (values.size() != 3) {
        return std::nullopt;
    }
    return std::variant<std::pair<std::string, std::string>>(std::pair(values[1], values[0]));
}

// Compares the pair's first member, which is the second of the values given to parseAttribute. An
// empty attribute throws, so callers must test for it first or be ready to catch.
bool attributeTextEquals(const ParsedAttribute &attribute, const std::string &text)
{
    if (!attribute) {
        throw std::bad_variant_access();
    }
    return std::get<0>(*attribute).first == text;
}

// A layer of -1 asks for the one that follows from the element's pen; any other value is used as
// given. When the result is false, nothing has been added to paths.
bool handleElement(const std::shared_ptr<const TnGeo::TiElement> &element, const TnGeo::PointTable &points, int layer,
                   std::vector<LayeredPath> &paths)
{
    Drawing drawing(points);
    element->accept(drawing);
    if (drawing.unhandled) {
        SPDLOG_ERROR("Unhandled type \"{}\"", className(*element));
    }
    if (!drawing.drawable) {
        return false;
    }
    if (layer == -1) {
        const int color = element->color();
        const int lineType = element->lineType();
        // Checked before the call because penLayerNumber would put too large a value on an
        // ordinary layer: colour 9 with line type 0 would give 1, whereas here it gives 0.
        layer = color > 7 || lineType > 3 ? 0 : penLayerNumber(color, lineType);
    }
    for (Path &path : drawing.paths) {
        paths.emplace_back(static_cast<std::uint32_t>(layer), std::move(path));
    }
    return true;
}

} // namespace vngeo::d2
