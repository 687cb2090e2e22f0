/*
 * Converts GEO elements into drawable paths, gives their plain geometry, and splits them at
 * numbered points. Two visitors do the dispatch by element kind: one appends paths for a drawing
 * and reports failure through flags, the other yields a geometry for hit tests. Splitting
 * alternates between that geometry and the elements: a point that cuts the geometry replaces the
 * element by pieces, whose geometry is then computed anew. Elements refer to points by number, so
 * the part's point table accompanies nearly every step, and splitting a circle may add a point to
 * it.
 */
#include "d2/geo/geoelements.hpp"

#include "d2/geo/geoelementcopy.hpp"
#include "vngeo/d2/strokefont.hpp"

#include "vnstd/vnexception.hpp"

#include <spdlog/spdlog.h>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <typeinfo>

namespace vngeo::d2 {

namespace {

constexpr std::array<const char *, 8> colorNames{"Black", "White", "Red",  "Yellow",
                                                 "Green", "Cyan",  "Blue", "Magenta"};
constexpr std::array<const char *, 4> lineTypeNames{"Solid", "Dashed", "Dotted", "Dash-Dot"};
// The place of each colour value among the pen layers of one line type.
constexpr std::array<int, 8> colorPositions{1, 7, 8, 2, 3, 4, 5, 6};

// The smallest radius that a circle element may have.
constexpr double minimumCircleRadius = 0.0001;
// Within this distance a point lies on a segment.
constexpr double onSegmentTolerance = 1e-4;
// Pi divided by 180, as text angles are given in degrees and std::sin and std::cos take radians.
constexpr double degreesToRadians = 0.017453292519943295;

Point2d planar(const TnGeo::Point3 &p)
{
    return {p.x, p.y};
}

const TnGeo::Point3 *find(const TnGeo::PointTable &points, int number)
{
    const auto it = points.find(number);
    return it == points.end() ? nullptr : &it->second;
}

Segment arcBetween(Point2d start, Point2d end, Point2d center, int direction)
{
    // Direction 1 or more is counterclockwise and everything else is clockwise. Drawing accepts
    // only 1 and -1 before it calls this; arcSegment passes the direction on unchecked.
    return Segment(start, end, center, direction >= 1 ? Segment::Type::arcCcw : Segment::Type::arcCw);
}

// The run-time class name of an element, demangled when the compiler's name allows it.
std::string className(const TnGeo::TiElement &element)
{
    const char *stored = typeid(element).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(stored, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : stored;
    // __cxa_demangle allocates its result with malloc, so it is released with free, after the name
    // has been copied. Freeing null is harmless when demangling failed.
    std::free(demangled);
    return name;
}

// The paths of one element, or a note why it has none that can be drawn.
class Drawing final : public TnGeo::TiElementVisitor
{
public:
    // Keeps references to the lookup and to the output list, so both must outlive the visitor. It
    // is made for a single element, since the flags are not reset between visits.
    Drawing(const PointLookup &points, std::uint32_t layer, std::vector<LayeredPath> &paths)
        : m_points(points)
        , m_layer(layer)
        , m_paths(paths)
    {
    }

    // Stays true for kinds that simply have nothing to draw, such as arrows and points: they add
    // no path, yet the conversion goes on. The unhandled flag additionally makes handleElement log
    // the class name.
    bool drawable = true;
    bool unhandled = false;

    void visit(const TnGeo::TiArcSegment &e) override
    {
        const auto *c = m_points.find(e.centerPoint());
        const auto *s = m_points.find(e.startPoint());
        const auto *t = m_points.find(e.endPoint());
        if (!c || !s || !t || (e.direction() != 1 && e.direction() != -1)) {
            drawable = false;
            return;
        }
        add({arcBetween(planar(*s), planar(*t), planar(*c), e.direction())});
    }
    void visit(const TnGeo::TiArrowElement &) override {}
    void visit(const TnGeo::TiCircleElement &e) override
    {
        const auto *c = m_points.find(e.centerPoint());
        // Written as a negated comparison so that a radius that is not a number is rejected too.
        if (!c || !(e.radius() >= minimumCircleRadius)) {
            drawable = false;
            return;
        }
        // A full circle is an arc whose start and end coincide, here at the lowest point: centre
        // (10, 5) with radius 2 starts at (10, 3). The Geometry visitor starts at the rightmost
        // point instead, (12, 5).
        const Point2d start(c->x, c->y - e.radius());
        add({Segment(start, start, planar(*c), Segment::Type::arcCcw)});
    }
    void visit(const TnGeo::TiConstructionCircleElement &) override
    {
        drawable = false;
        unhandled = true;
    }
    void visit(const TnGeo::TiConstructionLineElement &) override {}
    void visit(const TnGeo::TiLineSegment &e) override
    {
        const auto *s = m_points.find(e.startPoint());
        const auto *t = m_points.find(e.endPoint());
        if (!s || !t) {
            drawable = false;
            return;
        }
        add({Segment(planar(*s), planar(*t))});
    }
    void visit(const TnGeo::TiPointElement &) override {}
    void visit(const TnGeo::TiQuadElement &e) override
    {
        // All four corners are resolved before a path is built, so a missing point adds no partial
        // outline.
        std::array<Point2d, 4> corners;
        const std::array<int, 4> numbers{e.point1(), e.point2(), e.point3(), e.point4()};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto *p = m_points.find(numbers[i]);
            if (!p) {
                drawable = false;
                return;
            }
            corners[i] = planar(*p);
        }
        Path outline;
        for (std::size_t i = 0; i < 4; ++i) {
            // The remainder joins the last corner back to the first, which closes the outline.
            outline.emplace_back(corners[i], corners[(i + 1) % 4]);
        }
        add(std::move(outline));
    }
    void visit(const TnGeo::TiTextElement &e) override
    {
        std::vector<Path> strokes = textPaths(e, m_points.table());
        // Text without strokes counts as a failure, unlike an arrow or a point: a missing anchor
        // point, no lines at all, or a line that yields no strokes makes the element undrawable.
        drawable = !strokes.empty();
        for (Path &stroke : strokes) {
            add(std::move(stroke));
        }
    }

private:
    void add(Path path) { m_paths.emplace_back(m_layer, std::move(path)); }

    const PointLookup &m_points;
    std::uint32_t m_layer;
    std::vector<LayeredPath> &m_paths;
};

} // namespace

// Each line type takes a block of eight layers, and the colour picks the place inside it. Colour 3
// with line type 2 gives 8 * 2 + 2 = 18. Out-of-range colours fall back to position 1 and
// out-of-range line types to the solid block, so the result lies in 1 to 32.
int penLayerNumber(int color, int lineType)
{
    const int position = color >= 1 && color <= 7 ? colorPositions[static_cast<std::size_t>(color)] : 1;
    const int type = lineType >= 1 && lineType <= 3 ? lineType : 0;
    return 8 * type + position;
}

int bendLayerNumber(int lineType)
{
    // Continues right after the 32 pen layers. The value is not clamped here, so callers must pass
    // 0 to 3; 3 gives 36, the last layer of the table.
    return 33 + lineType;
}

std::string penLayerName(int color, int lineType)
{
    // The checked access throws std::out_of_range for a bad index; a negative one becomes a huge
    // unsigned value and throws as well.
    return std::string(colorNames.at(static_cast<std::size_t>(color))) + " " +
           lineTypeNames.at(static_cast<std::size_t>(lineType));
}

Segment lineSegment(const TnGeo::TiLineSegment &line, const TnGeo::PointTable &points)
{
    // A point number that is absent from the table throws here, whereas Drawing looks its points
    // up through PointLookup and reports the element as not drawable.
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
    // Distance from one baseline to the next: height 5 with gap 2 gives 7, so the third line lies
    // 14 below the first when the angle is 0.
    const double pitch = text.height() + text.lineGap();
    std::vector<Path> paths;
    for (std::size_t i = 0; i < text.lines().size(); ++i) {
        const double offset = static_cast<double>(i) * pitch;
        CoordinateSystem<double, 2> frame;
        // Moves the origin at right angles to the writing direction. At angle 0 the lines go down
        // in y; at 90 degrees, where the sine is 1 and the cosine about 0, they go towards larger
        // x.
        frame.origin = Vector2d(anchor->x + s * offset, anchor->y - c * offset);
        // The first column is the writing direction (c, s) and the second its counterclockwise
        // normal (-s, c), which together form a rotation by the text angle.
        frame.unitaryMatrix(0, 0) = c;
        frame.unitaryMatrix(1, 0) = s;
        frame.unitaryMatrix(0, 1) = -s;
        frame.unitaryMatrix(1, 1) = c;
        std::string characters = text.lines()[i];
        for (char &ch : characters) {
            // Upper-casing comes before the glyph test, so a lower-case letter is looked up by its
            // capital. A character that still has no glyph becomes a space.
            ch = upper.toupper(ch);
            if (glyphIndex(ch) == noGlyph) {
                ch = ' ';
            }
        }
        const Path strokes = textToPaths(characters, text.height());
        // One line without strokes empties the whole result, including the lines already
        // converted; Drawing then treats the text as undrawable.
        if (strokes.empty()) {
            return {};
        }
        for (const Segment &segment : strokes) {
            // Every stroke segment becomes a path of its own, so neighbouring strokes of a glyph
            // are not joined.
            paths.push_back({transformed(segment, frame)});
        }
    }
    return paths;
}

bool isInteriorPoint(const Segment &segment, Point2d p)
{
    if (!segment.isNear(p, onSegmentTolerance)) {
        return false;
    }
    // An arc whose ends coincide is a full circle and has no real end points, so any point near it
    // is interior. The arc test keeps a line of almost no length out of this case.
    if (isArc(segment) && vngeo::squaredDistance(segment.from, segment.to) < coincidentSquared) {
        return true;
    }
    // Points at either end are excluded. Splitting relies on this: once a piece ends at the
    // cutting point, the same point cannot cut it again.
    return vngeo::squaredDistance(p, segment.from) >= coincidentSquared && vngeo::squaredDistance(p, segment.to) >= coincidentSquared;
}

TnGeo::Elements splitLineElement(const TnGeo::TiLineSegment &line, int n)
{
    // Both pieces are copies of the line, so they keep its other properties and its direction: the
    // first runs from the old start to n, the second from n to the old end.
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
    // True when the two lists share at least one number; if either is empty the answer is false.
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
    // A position beyond the contours throws instead of returning false.
    const auto &elements = contours.at(position)->elements();
    return std::any_of(elements.begin(), elements.end(), [&](const auto &e) { return carriesAttribute(*e, number); });
}

ParsedAttribute parseAttribute(const std::vector<std::string> &values)
{
    if (values.size() != 3) {
        return std::nullopt;
    }
    // Exactly three values are required. The second becomes the first of the pair, the first
    // becomes the second, and the third is dropped: {"a", "b", "c"} gives ("b", "a"), and
    // attributeTextEquals then compares with "b".
    return std::variant<std::pair<std::string, std::string>>(std::pair(values[1], values[0]));
}

bool attributeTextEquals(const ParsedAttribute &attribute, const std::string &text)
{
    // An absent attribute is an error here, not a mismatch, so callers must check the result of
    // parseAttribute beforehand.
    if (!attribute) {
        throw std::bad_variant_access();
    }
    return std::get<0>(*attribute).first == text;
}

namespace {

// The geometry of one element, and whether its kind has none of its own.
class Geometry final : public TnGeo::TiElementVisitor
{
public:
    explicit Geometry(const TnGeo::PointTable &points)
        : m_points(points)
    {
    }

    // Left at its default for kinds whose visit does nothing, which callers read as having no
    // geometry to cut.
    ElementGeometry result;
    bool unhandled = false;

    void visit(const TnGeo::TiArcSegment &e) override { result = arcSegment(e, m_points); }
    void visit(const TnGeo::TiArrowElement &) override {}
    void visit(const TnGeo::TiCircleElement &e) override
    {
        const Point2d c = planar(m_points.at(e.centerPoint()));
        const Point2d start(c.x() + e.radius(), c.y());
        result = Segment(start, start, c, Segment::Type::arcCcw);
    }
    void visit(const TnGeo::TiConstructionCircleElement &) override { unhandled = true; }
    // Construction lines are flagged and logged here, although Drawing passes over them silently.
    void visit(const TnGeo::TiConstructionLineElement &) override { unhandled = true; }
    void visit(const TnGeo::TiLineSegment &e) override { result = lineSegment(e, m_points); }
    void visit(const TnGeo::TiPointElement &) override {}
    void visit(const TnGeo::TiQuadElement &e) override
    {
        const std::array<Point2d, 4> corners{planar(m_points.at(e.point1())), planar(m_points.at(e.point2())),
                                             planar(m_points.at(e.point3())), planar(m_points.at(e.point4()))};
        Path outline;
        for (std::size_t i = 0; i < 4; ++i) {
            outline.emplace_back(corners[i], corners[(i + 1) % 4]);
        }
        result = std::move(outline);
    }
    void visit(const TnGeo::TiTextElement &e) override { result = textPaths(e, m_points); }

private:
    const TnGeo::PointTable &m_points;
};

// Whether the point cuts an element of that geometry.
bool cuts(const ElementGeometry &geometry, Point2d p)
{
    // Text geometry, a list of paths, matches neither case below and is therefore never cut.
    if (const auto *segment = std::get_if<Segment>(&geometry)) {
        return isInteriorPoint(*segment, p);
    }
    if (const auto *path = std::get_if<Path>(&geometry)) {
        // An open path excludes its two outer ends; a closed one has none, so every near point
        // counts, corners included. A quad touched at a corner is thus handed to splitElement as
        // well.
        return !path->empty() && isNear(*path, p, onSegmentTolerance) &&
               (isClosed(*path, onSegmentTolerance) ||
                (vngeo::squaredDistance(p, path->front().from) >= coincidentSquared &&
                 vngeo::squaredDistance(p, path->back().to) >= coincidentSquared));
    }
    return false;
}

// Only the end points and the line type are set; everything else keeps the defaults of a new line.
std::shared_ptr<TnGeo::TcLineSegment> side(int from, int to, int lineType)
{
    auto line = std::make_shared<TnGeo::TcLineSegment>();
    line->setStartPoint(from);
    line->setEndPoint(to);
    line->setLineType(lineType);
    return line;
}

// The number of the first point, in ascending order, within 0.0001 of p; a new point after
// the largest number when there is none.
int pointNear(TnGeo::PointTable &points, Point2d p)
{
    for (const auto &[number, q] : points) {
        if (vngeo::squaredDistance(planar(q), p) < coincidentSquared) {
            return number;
        }
    }
    // With points 1, 2 and 7 the new number is 8, and an empty table starts at 1. The check below
    // comes before the addition because adding 1 to INT_MAX would overflow.
    const int largest = points.empty() ? 0 : points.rbegin()->first;
    if (largest == INT_MAX) {
        throw VNexception("GEO model has no point number left");
    }
    points.emplace(largest + 1, TnGeo::Point3{p.x(), p.y(), 0});
    return largest + 1;
}

} // namespace

ElementGeometry transform(const std::shared_ptr<const TnGeo::TiElement> &element, const TnGeo::PointTable &points)
{
    Geometry geometry(points);
    // A null element is logged like an unhandled kind and yields the default geometry, so callers
    // need no null test of their own.
    if (element) {
        element->accept(geometry);
    }
    if (!element || geometry.unhandled) {
        SPDLOG_ERROR("Unhandled type \"{}\"", geodetail::elementInterfaceName);
    }
    return std::move(geometry.result);
}

// Returns the pieces in the order in which the element is traversed, or an empty list for kinds
// that cannot be split. The caller has already established that p, the position of point n, cuts
// the element.
TnGeo::Elements splitElement(const TnGeo::TiElement &element, int n, Point2d p, TnGeo::PointTable &points)
{
    if (const auto *line = dynamic_cast<const TnGeo::TiLineSegment *>(&element)) {
        return splitLineElement(*line, n);
    }
    if (const auto *arc = dynamic_cast<const TnGeo::TiArcSegment *>(&element)) {
        // The copies share the centre and the direction, so together the two arcs cover the
        // original one.
        auto first = std::make_shared<TnGeo::TcArcSegment>(*arc);
        first->setEndPoint(n);
        auto second = std::make_shared<TnGeo::TcArcSegment>(*arc);
        second->setStartPoint(n);
        return {std::move(first), std::move(second)};
    }
    if (const auto *circle = dynamic_cast<const TnGeo::TiCircleElement *>(&element)) {
        const Point2d c = planar(points.at(circle->centerPoint()));
        // Mirrors p through the centre: centre (0, 0) and p (3, 4) give (-3, -4). The circle
        // becomes two counterclockwise half arcs between these points, and the table grows if no
        // existing point lies at the mirrored position.
        const int opposite = pointNear(points, Point2d(2 * c.x() - p.x(), 2 * c.y() - p.y()));
        const auto half = [&](int from, int to) {
            auto arc = std::make_shared<TnGeo::TcArcSegment>();
            arc->setLineType(circle->lineType());
            arc->setCenterPoint(circle->centerPoint());
            arc->setStartPoint(from);
            arc->setEndPoint(to);
            arc->setDirection(1);
            return arc;
        };
        return {half(n, opposite), half(opposite, n)};
    }
    if (const auto *quad = dynamic_cast<const TnGeo::TiQuadElement *>(&element)) {
        const std::array<int, 4> corners{quad->point1(), quad->point2(), quad->point3(), quad->point4()};
        TnGeo::Elements sides;
        bool cut = false;
        for (std::size_t i = 0; i < 4; ++i) {
            auto line = side(corners[i], corners[(i + 1) % 4], quad->lineType());
            // Only the first side that contains p in its interior is split, which gives five
            // lines. At a corner no side qualifies, and the quad turns into its four whole sides.
            if (!cut && isInteriorPoint(lineSegment(*line, points), p)) {
                cut = true;
                for (auto &piece : splitLineElement(*line, n)) {
                    sides.push_back(std::move(piece));
                }
            } else {
                sides.push_back(std::move(line));
            }
        }
        return sides;
    }
    return {};
}

TnGeo::Elements splitElementsAtPoints(TnGeo::Elements elements, const std::vector<int> &numbers,
                                      TnGeo::PointTable &points)
{
    // Depth first, as pieces put in place of their element are walked: the first piece
    // goes on with the numbers after the one that cut it, each later piece starts from the
    // first number.
    struct Pending
    {
        std::shared_ptr<const TnGeo::TiElement> element;
        std::size_t from;
    };
    TnGeo::Elements cut;
    cut.reserve(elements.size());
    std::vector<Pending> pending;
    for (auto &element : elements) {
        pending.push_back({std::move(element), 0});
        while (!pending.empty()) {
            // Taken off the stack by value, because pushing pieces further down may reallocate the
            // vector.
            Pending current = std::move(pending.back());
            pending.pop_back();
            ElementGeometry geometry = transform(current.element, points);
            if (!std::holds_alternative<std::monostate>(geometry)) {
                // Take a line from 1 to 2 with points 5 and 6 along it in that order. Point 5
                // leaves 1-5 and puts 5-2 aside; 6 misses 1-5, which is output. Then 5-2 is not
                // cut by 5, its own start, but by 6, so the output is 1-5, 5-6, 6-2.
                for (std::size_t j = current.from; j < numbers.size(); ++j) {
                    const Point2d p = planar(points.at(numbers[j]));
                    if (!cuts(geometry, p)) {
                        continue;
                    }
                    TnGeo::Elements pieces = splitElement(*current.element, numbers[j], p, points);
                    if (pieces.empty()) {
                        continue;
                    }
                    // Pushed from last to second, so that the stack returns them in their original
                    // order.
                    for (std::size_t k = pieces.size(); k-- > 1;) {
                        pending.push_back({std::move(pieces[k]), 0});
                    }
                    current.element = std::move(pieces.front());
                    // The element is now only the first piece, so later points must be tested
                    // against its shorter geometry.
                    geometry = transform(current.element, points);
                }
            }
            cut.push_back(std::move(current.element));
        }
    }
    // Attributes are stripped from all results, including elements that were not cut.
    for (auto &element : cut) {
        element = removeAttributes(element);
    }
    return cut;
}

std::shared_ptr<const TnGeo::TiElement> removeAttributes(const std::shared_ptr<const TnGeo::TiElement> &element)
{
    std::shared_ptr<const TnGeo::TiElement> copy;
    if (element) {
        // The change is made on a copy, so other holders of the shared element still see its
        // attributes. If no copy can be made, the original is returned with its attributes intact.
        copy = geodetail::changedCopy(*element, [](auto &c) { c.setAttributes({}); });
    }
    if (!copy) {
        SPDLOG_ERROR("Unhandled type \"{}\"", geodetail::elementInterfaceName);
        return element;
    }
    return copy;
}

std::optional<std::pair<int, int>> getStartAndEndIndex(const std::shared_ptr<const TnGeo::TiElement> &element)
{
    // Only lines and arcs have a start and an end number. Circles, quads, text, points and arrows
    // give an empty result silently, while null and construction elements are also logged. A
    // dynamic_cast of a null pointer is simply null, so null falls through to that check.
    if (const auto *line = dynamic_cast<const TnGeo::TiLineSegment *>(element.get())) {
        return std::pair(line->startPoint(), line->endPoint());
    }
    if (const auto *arc = dynamic_cast<const TnGeo::TiArcSegment *>(element.get())) {
        return std::pair(arc->startPoint(), arc->endPoint());
    }
    if (!element || dynamic_cast<const TnGeo::TiConstructionLineElement *>(element.get()) ||
        dynamic_cast<const TnGeo::TiConstructionCircleElement *>(element.get())) {
        SPDLOG_ERROR("Unhandled type \"{}\"", geodetail::elementInterfaceName);
    }
    return std::nullopt;
}

PointLookup::PointLookup(const TnGeo::PointTable &points)
    : m_table(points)
{
    if (points.empty()) {
        return;
    }
    const long long first = points.begin()->first;
    // Computed in 64 bits, since the span between two int numbers can exceed the range of int.
    const long long range = static_cast<long long>(points.rbegin()->first) - first + 1;
    // Numbers with few gaps (files number their points from 1) are looked up by position.
    if (range <= 2 * static_cast<long long>(points.size()) + 16) {
        m_first = static_cast<int>(first);
        m_byNumber.assign(static_cast<std::size_t>(range), nullptr);
        for (const auto &[number, point] : points) {
            // Holds pointers into the caller's table, so that table must outlive the lookup and
            // keep its entries. Numbers in a gap stay null and read as not found.
            m_byNumber[static_cast<std::size_t>(number - m_first)] = &point;
        }
    }
}

const TnGeo::Point3 *PointLookup::find(int number) const
{
    if (m_byNumber.empty()) {
        const auto it = m_table.find(number);
        return it == m_table.end() ? nullptr : &it->second;
    }
    // Widened before subtracting, so that a far-off number from a file cannot overflow; the range
    // test then rejects it.
    const long long at = static_cast<long long>(number) - m_first;
    return at >= 0 && at < static_cast<long long>(m_byNumber.size()) ? m_byNumber[static_cast<std::size_t>(at)] : nullptr;
}

bool handleElement(const std::shared_ptr<const TnGeo::TiElement> &element, const PointLookup &points, int layer,
                   std::vector<LayeredPath> &paths)
{
    if (layer == -1) {
        const int color = element->color();
        const int lineType = element->lineType();
        // Values above the table go to the default layer 0, while negative ones reach
        // penLayerNumber and its fallbacks: colour 9 gives layer 0, but colour -1 with line type 0
        // gives layer 1.
        layer = color > 7 || lineType > 3 ? 0 : penLayerNumber(color, lineType);
    }
    const std::size_t before = paths.size();
    Drawing drawing(points, static_cast<std::uint32_t>(layer), paths);
    element->accept(drawing);
    if (drawing.unhandled) {
        SPDLOG_ERROR("Unhandled type \"{}\"", className(*element));
    }
    if (!drawing.drawable) {
        // Removes whatever this element added, so a false result leaves the list as it was on
        // entry.
        paths.resize(before);
        return false;
    }
    return true;
}

} // namespace vngeo::d2
