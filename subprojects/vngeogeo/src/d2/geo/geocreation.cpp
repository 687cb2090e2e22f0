// The GEO model of a scene: the scene's objects sorted into parts, then one GEO part per
// record with its point table, contours and bendings.

#include "vngeogeo/d2/geo/geocreation.hpp"

#include "d2/geo/geomodel.hpp"

#include "vnstd/vnexception.hpp"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace vngeo::d2 {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using scene::Color;

// Squared distance below which a segment's ends coincide (a full circle).
constexpr double fullCircleSquared = 1e-8;
// Gap below which a path counts as closed.
constexpr double closedPathTolerance = 1e-4;
constexpr double pi = 3.141592653589793;
// In radians, 30 degrees: how far a bend angle may lie from a half turn and still be written as a
// fold by createGeoBendings.
constexpr double foldTolerance = 0.5235987755982988; // pi / 6
// Turns radians into half turns: pi / 2 becomes 0.5.
constexpr double inversePi = 0.3183098861837907;
constexpr int closedContourType = 24;
constexpr int openContourType = 25;

bool isBendColor(Color c)
{
    return c == Color::green || c == Color::bendLine || c == Color::bendLineUp || c == Color::bendLineDown;
}

bool isEngravingColor(Color c)
{
    return c == Color::yellow || c == Color::engraving;
}

// Looks at the ends only and not at the type. The functions that number points and make elements
// therefore test for a line first.
bool isFullCircle(const Segment &s)
{
    return squaredDistance(s.from, s.to) < fullCircleSquared;
}

Box2d pathBox(const Path &path)
{
    Box2d box;
    for (const Segment &s : path) {
        box = united(box, boundingBox(s));
    }
    return box;
}

// False for infinite and for NaN bounds; PartIndex keeps such boxes out of its tree.
bool isFinite(const Box2d &box)
{
    return std::isfinite(box.lower.x()) && std::isfinite(box.lower.y()) && std::isfinite(box.upper.x()) &&
           std::isfinite(box.upper.y());
}

// Boxes that share a point overlap, touching ones included.
bool overlap(const Box2d &a, const Box2d &b)
{
    // On each axis the larger lower bound is held against the smaller upper one. For 0 to 2 and 2
    // to 5 that is 2 against 2, which is not greater, so they overlap there.
    return !(std::max(a.lower.x(), b.lower.x()) > std::min(a.upper.x(), b.upper.x())) &&
           !(std::max(a.lower.y(), b.lower.y()) > std::min(a.upper.y(), b.upper.y()));
}

// ---- parts of a scene, by reference -------------------------------------------------------

// An open line attached to a part: a segment or a path of the scene (of a group, for the
// elements of a group), with the style, object data and number of its object.
struct LineRef
{
    // Exactly one of segment and path is set, and the code below tells the two cases apart by the
    // segment alone. The pointers lead into the scene, which must outlive them.
    const Segment *segment = nullptr;
    const Path *path = nullptr;
    const scene::Style *style = nullptr;
    const scene::ObjectData *data = nullptr;
    std::int32_t sequence = 0;
};

// One part as the scene holds it: the outline (the scene's polygon, or one made of a closed
// path or circle), the holes of an inner/outer polygon, and what is attached to it.
struct PartRef
{
    // Leads into the scene or to `owned`.
    const Polygon *outer = nullptr;
    const InnerOuterPolygon *region = nullptr; // the source, when it has holes to offer
    // Held on the heap so that `outer` stays right when the record is moved, as happens when it
    // enters the list of parts.
    std::unique_ptr<Polygon> owned;            // the outline made here
    const scene::Style *style = nullptr;
    const scene::ObjectData *data = nullptr;
    std::int32_t sequence = 0;
    std::vector<const Scene::Object<Group> *> bendLineGroups;
    std::vector<LineRef> engravings;
    std::vector<LineRef> openLines;

    [[nodiscard]] std::size_t holeCount() const { return region ? region->innerPolygons.size() : 0; }
};

// Decides whether an object is the outline of a part: polygons are, a segment only as a full
// circle, a path only when it is closed, and other kinds are not. The scene's polygons are
// referred to, while circles and closed paths get a polygon made here.
template <typename T>
std::optional<PartRef> partOf(const Scene::Object<T> &o)
{
    PartRef part;
    if constexpr (std::is_same_v<T, Polygon>) {
        part.outer = &o.value;
    } else if constexpr (std::is_same_v<T, InnerOuterPolygon>) {
        part.outer = &o.value.outerPolygon;
        part.region = &o.value;
    } else if constexpr (std::is_same_v<T, Segment>) {
        if (!isFullCircle(o.value)) {
            return std::nullopt;
        }
        const Path path{o.value}; // joined and cleaned, not taken over
        part.owned = std::make_unique<Polygon>(path);
    } else if constexpr (std::is_same_v<T, Path>) {
        if (!isClosed(o.value, closedPathTolerance)) {
            return std::nullopt;
        }
        part.owned = std::make_unique<Polygon>(o.value);
    } else {
        return std::nullopt;
    }
    if (part.owned) {
        // Set after the branches, once the polygon made here has its final address.
        part.outer = part.owned.get();
    }
    part.style = &o.style;
    part.data = &o.objectData;
    part.sequence = o.sequenceNumber;
    return part;
}

// The parts with the boxes of their outlines, and the first part whose box overlaps a given
// box, found through an R-tree: the attachment costs n log n, not lines times parts.
class PartIndex
{
public:
    // Keeps a reference to the list and places in it, so the list must be complete and stay alive
    // while the index is used. The boxes are those of the outlines; lines attached later do not
    // widen them.
    explicit PartIndex(std::vector<PartRef> &parts)
        : m_parts(parts)
    {
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Box2d &box = parts[i].outer->boundingBox();
            // Entered before an empty or irregular box is passed over, so that place i here
            // belongs to part i.
            m_boxes.push_back(box);
            if (box.isEmpty()) {
                continue; // overlaps nothing
            }
            if (!isFinite(box)) {
                // Left out of the tree and tested one by one in target().
                m_irregular.push_back(i);
                continue;
            }
            entries.emplace_back(RBox({box.lower.x(), box.lower.y()}, {box.upper.x(), box.upper.y()}), i);
        }
        m_tree = Tree(entries.begin(), entries.end());
    }

    // The part a line or group is attached to: the one with the lowest place among those whose box
    // overlaps. Needs at least one part, which partsOf makes sure of before it builds the index.
    PartRef &target(const Box2d &box)
    {
        // The size of the list serves as the mark for "none found".
        std::size_t best = m_parts.size();
        if (!isFinite(box)) {
            // Boxes the tree cannot hold: the plain test against every part.
            for (std::size_t i = 0; i < m_parts.size() && best == m_parts.size(); ++i) {
                if (overlap(m_boxes[i], box)) {
                    best = i;
                }
            }
        } else if (!box.isEmpty()) {
            const RBox query({box.lower.x(), box.lower.y()}, {box.upper.x(), box.upper.y()});
            // The tree yields its hits in no order to rely on, so all of them are run through for
            // the lowest place. With hits 4, 1 and 3 the result is 1.
            for (auto it = m_tree.qbegin(bgi::intersects(query)); it != m_tree.qend(); ++it) {
                best = std::min(best, it->second);
            }
            for (const std::size_t i : m_irregular) {
                // Parts behind the best hit cannot win, which saves their test.
                if (i < best && overlap(m_boxes[i], box)) {
                    best = i;
                }
            }
        }
        // A line that meets no box goes to the first part, so nothing is lost. An empty box ends
        // here as well.
        return m_parts[best == m_parts.size() ? 0 : best];
    }

private:
    using RPoint = bg::model::point<double, 2, bg::cs::cartesian>;
    using RBox = bg::model::box<RPoint>;
    using Entry = std::pair<RBox, std::size_t>;
    using Tree = bgi::rtree<Entry, bgi::rstar<16>>;

    std::vector<PartRef> &m_parts;
    std::vector<Box2d> m_boxes;
    std::vector<std::size_t> m_irregular;
    Tree m_tree;
};

void addLineToGeoParts(const LineRef &line, PartIndex &parts)
{
    const Color color = line.style->strokeColor;
    // Holds for single segments only: a path in a bend color goes on and is attached as an open
    // line.
    if (line.segment && isBendColor(color)) {
        return; // a bend line outside a group
    }
    // One part takes the whole line, even if it runs across several. The stroke color alone
    // decides between engraving and open line.
    PartRef &part = parts.target(line.segment ? boundingBox(*line.segment) : pathBox(*line.path));
    (isEngravingColor(color) ? part.engravings : part.openLines).push_back(line);
}

void addGroupToGeoParts(const Scene::Object<Group> &group, PartIndex &parts)
{
    if (isBendColor(group.style.strokeColor)) {
        // Bend groups are taken only if they consist of straight segments. Later steps fetch each
        // element with std::get<Segment>, which would throw on another kind. An empty group passes
        // this test too.
        const bool lines = std::all_of(group.value.elements.begin(), group.value.elements.end(), [](const auto &e) {
            const auto *s = std::get_if<Segment>(&e);
            return s && s->type == Segment::Type::line;
        });
        if (lines) {
            parts.target(boundingBox(group)).bendLineGroups.push_back(&group);
        }
        return;
    }
    // Segments and paths are attached one by one, each with the style, data and number of the
    // group; other kinds of element are passed over.
    for (const auto &element : group.value.elements) {
        const auto *s = std::get_if<Segment>(&element);
        const auto *p = std::get_if<Path>(&element);
        if (s || p) {
            addLineToGeoParts({s, p, &group.style, &group.objectData, group.sequenceNumber}, parts);
        }
    }
}

// The parts of the scene in the drawing order of their outlines, the lines and groups
// attached; empty without a closed object. Everything refers into the scene.
std::vector<PartRef> partsOf(const Scene &scene)
{
    std::vector<PartRef> parts;
    parts.reserve(scene.size());
    std::vector<std::variant<const Scene::Object<Segment> *, const Scene::Object<Path> *, const Scene::Object<Group> *>>
        rest;
    // Outlines are gathered first and the rest only noted, because a line can be drawn before the
    // part it belongs to.
    scene.visit([&](const auto &object) {
        using T = std::decay_t<decltype(object.value)>;
        if (auto part = partOf(object)) {
            parts.push_back(std::move(*part));
        } else if constexpr (std::is_same_v<T, Segment> || std::is_same_v<T, Path> || std::is_same_v<T, Group>) {
            rest.emplace_back(&object);
        }
    });
    // Without a part there is nothing to attach to, and target() would have no first part to fall
    // back on.
    if (parts.empty()) {
        return parts;
    }
    // Built after the last outline has been added, since it refers to the list by place and reads
    // the boxes once.
    PartIndex index(parts);
    for (const auto &object : rest) {
        std::visit(
            [&](const auto *o) {
                using T = std::decay_t<decltype(o->value)>;
                if constexpr (std::is_same_v<T, Segment>) {
                    addLineToGeoParts({&o->value, nullptr, &o->style, &o->objectData, o->sequenceNumber}, index);
                } else if constexpr (std::is_same_v<T, Path>) {
                    addLineToGeoParts({nullptr, &o->value, &o->style, &o->objectData, o->sequenceNumber}, index);
                } else {
                    addGroupToGeoParts(*o, index);
                }
            },
            object);
    }
    return parts;
}

// ---- the GEO model ------------------------------------------------------------------------

// Every position that the part's segments define, once, numbered from 1 in the order of x,
// then y; found again by a binary search. The drawing is moved so that the scene's lower
// left corner lies at the origin: the table and every written position are moved.
class PointNumbers
{
public:
    // Used in three steps: collect() for each segment, table() once, then numberOf(). The search
    // in numberOf() relies on the order that table() makes.
    explicit PointNumbers(Point2d origin)
        : m_origin(origin)
    {
    }

    // Needs the origin only, so it can be called before the positions are collected. With the
    // origin at (10, 5), the position (12, 5) is written as (2, 0).
    [[nodiscard]] TnGeo::Point3 placed(Point2d p) const { return {p.x() - m_origin.x(), p.y() - m_origin.y(), 0}; }

    // Must enter the same positions that createGeoElement asks for later, or numberOf() throws:
    // both ends of a line, both ends and the center of an arc, only the center of a full circle.
    void collect(const Segment &s)
    {
        if (s.type == Segment::Type::line) {
            add(s.from);
            add(s.to);
        } else if (!isFullCircle(s)) {
            add(s.from);
            add(s.to);
            add(s.center);
        } else {
            add(s.center);
        }
    }

    // Sorts and numbers the collected positions.
    TnGeo::PointTable table()
    {
        // Sorting brings equal positions together, which unique needs to merge them. From (2, 0),
        // (0, 1), (0, 0) and again (2, 0) come the numbers 1 for (0, 0), 2 for (0, 1) and 3 for
        // (2, 0).
        std::sort(m_positions.begin(), m_positions.end(), before);
        m_positions.erase(std::unique(m_positions.begin(), m_positions.end()), m_positions.end());
        TnGeo::PointTable points;
        int number = 0;
        for (const Point2d &p : m_positions) {
            // Numbers rise, so the hint at the end spares the search for the place. The stored
            // positions stay unmoved; only the table gets the moved ones.
            points.emplace_hint(points.end(), ++number, placed(p));
        }
        return points;
    }

    // Takes the position as the scene holds it, not the moved one.
    [[nodiscard]] int numberOf(Point2d p) const
    {
        const auto it = std::lower_bound(m_positions.begin(), m_positions.end(), p, before);
        // The search gives the first position not before p, which can be another one, so equality
        // is tested as well.
        if (it == m_positions.end() || !(*it == p)) {
            throw VNexception("GEO drawing not made: a position is missing from its part's points");
        }
        return static_cast<int>(it - m_positions.begin()) + 1;
    }

private:
    void add(Point2d p)
    {
        // Besides keeping such values out of the drawing, this protects the sort: a NaN compares
        // false with everything and would break the ordering that std::sort requires.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            throw VNexception("GEO drawing not made: a segment holds a coordinate that is not a finite number");
        }
        m_positions.push_back(p);
    }

    static bool before(const Point2d &a, const Point2d &b)
    {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    }

    Point2d m_origin;
    std::vector<Point2d> m_positions;
};

// Makes a line, a circle or an arc of the segment. The positions must have been collected and
// numbered before, as the element stores point numbers instead of coordinates.
std::shared_ptr<const TnGeo::TiElement> createGeoElement(const Segment &s, const scene::Style &style,
                                                          const PointNumbers &points, const TnGeo::IntList &attributes)
{
    const int color = geoColorNumber(style.strokeColor);
    const int lineType = geoLineTypeNumber(style.strokeStyle);
    const auto pen = [&](auto &element) {
        element->setColor(color);
        element->setLineType(lineType);
        element->setAttributes(attributes);
    };
    // Tested before the full circle, because a very short line also has ends that coincide.
    if (s.type == Segment::Type::line) {
        auto line = std::make_shared<TnGeo::TcLineSegment>();
        pen(line);
        line->setStartPoint(points.numberOf(s.from));
        line->setEndPoint(points.numberOf(s.to));
        return line;
    }
    if (isFullCircle(s)) {
        auto circle = std::make_shared<TnGeo::TcCircleElement>();
        pen(circle);
        circle->setCenterPoint(points.numberOf(s.center));
        // A full circle stores its radius, as its only point is the center; an arc needs none
        // beside its three points.
        circle->setRadius(s.radius);
        return circle;
    }
    auto arc = std::make_shared<TnGeo::TcArcSegment>();
    pen(arc);
    arc->setStartPoint(points.numberOf(s.from));
    arc->setEndPoint(points.numberOf(s.to));
    arc->setCenterPoint(points.numberOf(s.center));
    // 1 for a counterclockwise arc, -1 for the other direction.
    arc->setDirection(s.type == Segment::Type::arcCcw ? 1 : -1);
    return arc;
}

TnGeo::Elements createGeoElements(const Path &segments, const scene::Style &style, const PointNumbers &points,
                                  const TnGeo::IntList &attributes)
{
    TnGeo::Elements elements;
    elements.reserve(segments.size());
    for (const Segment &s : segments) {
        elements.push_back(createGeoElement(s, style, points, attributes));
    }
    return elements;
}

// One object is passed through all contours of a part, so the order in which they are made decides
// their numbers.
struct ContourCounters
{
    int number = 1;   // the contour number, over all contours of the part
    int sequence = 1; // the place among the contours after the outline
};

// Fills in what outline, holes and closed lines have in common. The three integer values differ
// between them and are set by the callers.
void fillClosedContour(const Polygon &polygon, const scene::Style &style, const PointNumbers &points,
                       const TnGeo::IntList &attributes, TnGeo::TcContour &contour, ContourCounters &counters)
{
    contour.setNumber(counters.number++);
    contour.setType(closedContourType);
    // The turning sense goes into the sign of the normal, while the area is written without a
    // sign.
    contour.setNormal({0, 0, polygon.orientation() == -1 ? -1.0 : 1.0});
    contour.setBoxMin(points.placed(polygon.boundingBox().lower));
    contour.setBoxMax(points.placed(polygon.boundingBox().upper));
    contour.setCentroid(points.placed(polygon.centroid()));
    contour.setArea(std::abs(polygon.signedArea()));
    contour.setElements(createGeoElements(polygon.path, style, points, attributes));
}

// An open line of a part as its contour takes it: a full-circle segment or a closed path
// as the polygon made of it, every other line as it is.
struct LineGeometry
{
    // When set, `open` and `box` stay empty, because the polygon brings its own path and box.
    std::optional<Polygon> closed;
    Path open;
    Box2d box;
    const scene::Style *style;

    // The segments to number and to write are the same ones, whichever form the line has.
    [[nodiscard]] const Path &segments() const { return closed ? closed->path : open; }
};

// A segment that closes on itself is handled like a closed path, so a circle on its own also gets
// an area and a centroid.
LineGeometry contourFromSegment(const LineRef &line)
{
    if (isFullCircle(*line.segment)) {
        const Path path{*line.segment}; // joined and cleaned, not taken over
        return {Polygon(path), {}, {}, line.style};
    }
    return {std::nullopt, Path{*line.segment}, boundingBox(*line.segment), line.style};
}

LineGeometry contourFromPath(const LineRef &line)
{
    if (isClosed(*line.path, closedPathTolerance)) {
        return {Polygon(*line.path), {}, {}, line.style};
    }
    return {std::nullopt, *line.path, pathBox(*line.path), line.style};
}

// Called once for each line, before the points are numbered. The contours reuse the result, so
// they ask for exactly the positions that were collected from it.
LineGeometry lineGeometry(const LineRef &line)
{
    return line.segment ? contourFromSegment(line) : contourFromPath(line);
}

std::shared_ptr<const TnGeo::TiContour> lineContour(const LineGeometry &line, const PointNumbers &points,
                                                    const TnGeo::IntList &attributes, ContourCounters &counters)
{
    auto contour = std::make_shared<TnGeo::TcContour>();
    if (line.closed) {
        contour->setIntValue1(1);
        contour->setIntValue3(1);
        // Moved on although a closed contour does not write it, so that a later open line counts
        // the closed ones before it. After an outline and two holes, the first open line gets the
        // sequence 3 and the contour number 4.
        ++counters.sequence;
        fillClosedContour(*line.closed, *line.style, points, attributes, *contour, counters);
        return contour;
    }
    contour->setNumber(counters.number++);
    contour->setIntValue3(1);
    contour->setType(openContourType);
    contour->setIntValue2(counters.sequence++);
    contour->setBoxMin(points.placed(line.box.lower));
    contour->setBoxMax(points.placed(line.box.upper));
    contour->setElements(createGeoElements(line.open, *line.style, points, attributes));
    return contour;
}

// Writes the outline, then the holes, the engravings and the open lines. The numbers follow this
// order.
TnGeo::Contours createGeoContours(const PartRef &record, const std::vector<LineGeometry> &engravings,
                                  const std::vector<LineGeometry> &openLines, const PointNumbers &points,
                                  const TnGeo::AttributeTable &attributes)
{
    TnGeo::Contours contours;
    contours.reserve(1 + record.holeCount() + record.engravings.size() + record.openLines.size());
    ContourCounters counters;
    auto outer = std::make_shared<TnGeo::TcContour>();
    // The outline tells how many holes follow it.
    outer->setIntValue2(static_cast<int>(record.holeCount()));
    fillClosedContour(*record.outer, *record.style, points, {}, *outer, counters);
    contours.push_back(std::move(outer));
    for (std::size_t i = 0; i < record.holeCount(); ++i) {
        auto inner = std::make_shared<TnGeo::TcContour>();
        inner->setIntValue1(1);
        inner->setIntValue3(1);
        // A hole takes a place in the sequence just as a closed line does.
        ++counters.sequence;
        fillClosedContour(record.region->innerPolygons[i], *record.style, points, {}, *inner, counters);
        contours.push_back(std::move(inner));
    }
    TnGeo::IntList marks;
    // Picks the numbers of the attributes that hold "MARK" among their values; without engravings
    // the table is empty and so is this list.
    for (const auto &[number, attribute] : attributes) {
        const auto &values = attribute->values();
        if (std::find(values.begin(), values.end(), "MARK") != values.end()) {
            marks.push_back(number);
        }
    }
    const auto lineContours = [&](const std::vector<LineGeometry> &lines, const TnGeo::IntList &numbers) {
        for (const auto &line : lines) {
            contours.push_back(lineContour(line, points, numbers, counters));
        }
    };
    // Only engravings refer to the mark; open lines get no attributes.
    lineContours(engravings, marks);
    lineContours(openLines, {});
    return contours;
}

TnGeo::Bendings createGeoBendings(const std::vector<const Scene::Object<Group> *> &groups, const PointNumbers &points)
{
    TnGeo::Bendings bendings;
    bendings.reserve(groups.size());
    for (const auto *groupObject : groups) {
        const auto &group = *groupObject;
        auto bending = std::make_shared<TnGeo::TcBending>();
        const scene::ObjectData &data = group.objectData;
        // In radians. pi / 2 is written as (1 - 0.5) * 180 = 90, -pi / 2 as -90, pi / 4 as 135 and
        // 0 as 180.
        const double a = data.bendAngle;
        // 180 degrees less the bend angle, with the sign of the bend.
        bending->setAngle(a >= 0 ? (1 - a * inversePi) * 180 : (a * inversePi + 1) * -180);
        // True within 30 degrees of a half turn in either direction. A bend of 170 degrees
        // qualifies and gets the angle 10; one of 140 degrees does not.
        if (std::abs(a + pi) < foldTolerance || std::abs(a - pi) < foldTolerance) {
            bending->setKind(1);
            bending->setKindParameter(3);
            bending->setKindFlag(1);
            bending->setKindAngle(a < 0 ? -30 : 30);
        }
        bending->setInnerRadius(data.innerRadius);
        bending->setSharpDeduction(data.sharpDeduction);
        bending->setLowerDieGroup(data.lowerDieGroup);
        bending->setUpperDieGroup(data.upperDieGroup);
        TnGeo::Elements lines;
        lines.reserve(group.value.elements.size());
        for (const auto &element : group.value.elements) {
            // Each element is a line here, since addGroupToGeoParts lets no other bend group
            // through. The points were collected from the same groups.
            lines.push_back(createGeoElement(std::get<Segment>(element), group.style, points, {}));
        }
        bending->setElements(std::move(lines));
        bendings.push_back(std::move(bending));
    }
    return bendings;
}

// "dd.mm.yyyy" of today in local time.
std::string localDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The _r form fills the struct given to it and not a shared static one, so calls from several
    // threads do not disturb each other.
    if (!localtime_r(&now, &local)) {
        throw std::runtime_error("could not convert calendar time to local time");
    }
    // tm_year counts from 1900, and tm_mon from 0, hence the + 1 further down.
    const int year = local.tm_year + 1900;
    if (year < 1400 || year > 9999) {
        throw std::out_of_range("Year is out of valid range: 1400..9999");
    }
    char text[48];
    std::snprintf(text, sizeof text, "%02d.%02d.%d", local.tm_mday, local.tm_mon + 1, year);
    return text;
}

// The material name (1.0038 as St37), "-" and ten times the thickness rounded, in at least
// two digits; empty without a material.
std::string materialCode(const std::string &material, double thickness)
{
    if (material.empty()) {
        return {};
    }
    // Adding 0.5 and cutting off in the cast rounds a positive value. 1.5 gives 15.5 and "15"; 0.8
    // gives 8.5 and "08".
    const double tenths = thickness * 10 + 0.5;
    // Written as a negation so that NaN is refused too. The limit keeps the cast within int;
    // converting a larger value would be undefined.
    if (!(std::abs(tenths) < 1e9)) {
        throw VNexception("GEO drawing not made: the sheet thickness is out of range");
    }
    char number[16];
    std::snprintf(number, sizeof number, "%02d", static_cast<int>(tenths));
    // Material 1.0038 with a thickness of 1.5 becomes "St37-15".
    return (material == "1.0038" ? std::string("St37") : material) + "-" + number;
}

TnGeo::TcHeader createGeoHeader(const Scene &scene, Point2d origin, std::size_t partCount)
{
    TnGeo::TcHeader header;
    header.setVersion(1.03);
    header.setIntValue1(0);
    header.setDate(localDate());
    const Box2d box = scene.boundingBox();
    // Moved by the same origin as the points, so the lower corner is (0, 0) for a box that is not
    // empty.
    header.setBoxMin({box.lower.x() - origin.x(), box.lower.y() - origin.y(), 0});
    header.setBoxMax({box.upper.x() - origin.x(), box.upper.y() - origin.y(), 0});
    double area = 0;
    for (const auto &object : scene.innerOuterPolygons) {
        area += object.value.area();
    }
    header.setArea(area);
    header.setIntValue2(1);
    header.setRealValue1(0.001);
    header.setPartCount(static_cast<int>(partCount));
    const scene::SceneData &data = scene.sceneData;
    header.setName(data.identifier);
    header.setText1(data.comment);
    // Throws for a thickness out of range, but only when a material is set.
    header.setMaterial(materialCode(data.material, data.thickness));
    // A negative thickness is written as 0.
    header.setThickness(data.thickness < 0 ? 0 : data.thickness);
    header.setIntValue4(1);
    return header;
}

TnGeo::Matrix4 identity()
{
    TnGeo::Matrix4 m{};
    // The diagonal of a 4 by 4 matrix stored in one row; m{} has set the other entries to 0.
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

// The order of the steps matters: collect the positions of everything that will be written, number
// them with table(), then make contours and bendings, which look the numbers up.
std::shared_ptr<const TnGeo::TiPart> createGeoPart(const PartRef &record, const std::string &material, Point2d origin)
{
    auto part = std::make_shared<TnGeo::TcPart>();
    part->setTechnology("LASER");
    part->setNormal({0, 0, 1});
    part->setTransformation(identity());
    const Polygon &outer = *record.outer;
    // The static empty list gives parts without holes something to refer to, so a reference can be
    // returned in both cases and no polygon is copied.
    const auto holes = [&]() -> const vnstd::vector<Polygon> & {
        static const vnstd::vector<Polygon> none;
        return record.region ? record.region->innerPolygons : none;
    };
    PointNumbers points(origin);
    // Grows to cover the attached groups and lines as well, so a part's box can be larger than its
    // outline's.
    Box2d box = outer.boundingBox();
    for (const auto *group : record.bendLineGroups) {
        box = united(box, boundingBox(*group));
    }
    for (const auto *lines : {&record.engravings, &record.openLines}) {
        for (const auto &line : *lines) {
            box = united(box, line.segment ? boundingBox(*line.segment) : pathBox(*line.path));
        }
    }
    part->setBoxMin(points.placed(box.lower));
    part->setBoxMax(points.placed(box.upper));
    // Holes count in the centroid and the area when the part has a region; otherwise the outline
    // alone is measured.
    part->setCentroid(points.placed(record.region ? record.region->centroid() : outer.centroid()));
    part->setArea(record.region ? record.region->area() : std::abs(outer.signedArea()));
    // The plain material name, not the code with the thickness that the header gets.
    part->setTextInfo({{"WERKSTOFF", material}});

    for (const Segment &s : outer.path) {
        points.collect(s);
    }
    for (const Polygon &hole : holes()) {
        for (const Segment &s : hole.path) {
            points.collect(s);
        }
    }
    for (const auto *group : record.bendLineGroups) {
        for (const auto &element : group->value.elements) {
            points.collect(std::get<Segment>(element));
        }
    }
    // The lines' segments as their contours will hold them (a closed path joined).
    std::vector<LineGeometry> engravings;
    std::vector<LineGeometry> openLines;
    // Engravings and open lines are treated alike, each into its own list, so that
    // createGeoContours can still tell them apart.
    for (const auto &[lines, geometries] : {std::pair(&record.engravings, &engravings),
                                            std::pair(&record.openLines, &openLines)}) {
        geometries->reserve(lines->size());
        for (const auto &line : *lines) {
            geometries->push_back(lineGeometry(line));
            // Taken from the made geometry and not from the scene's path, because joining may
            // change a closed path's segments.
            for (const Segment &s : geometries->back().segments()) {
                points.collect(s);
            }
        }
    }
    // No position may be collected after this, and no element may be made before it.
    part->setPoints(points.table());

    TnGeo::AttributeTable attributes;
    // The one attribute that a part made here can have; parts without engravings get an empty
    // table.
    if (!record.engravings.empty()) {
        auto mark = std::make_shared<TnGeo::TcAttribute>();
        mark->setNumber(1);
        mark->setType(18);
        mark->setValues({"MARK", "PROCESS_TYPE", "0"});
        attributes.emplace(1, std::move(mark));
    }
    // Reads the attributes to find the marks, so they are moved into the part only afterwards.
    TnGeo::Contours contours = createGeoContours(record, engravings, openLines, points, attributes);
    part->setAttributes(std::move(attributes));
    part->setContourCount(static_cast<int>(contours.size()));
    part->setContours(std::move(contours));
    part->setBendings(createGeoBendings(record.bendLineGroups, points));
    return part;
}

} // namespace

// Returns copies, which stay valid without the scene.
std::vector<SceneObjectVariant> sceneObjectsInDrawOrder(const Scene &scene)
{
    std::vector<SceneObjectVariant> objects;
    objects.reserve(scene.size());
    scene.visit([&](const auto &object) { objects.emplace_back(object); });
    return objects;
}

// Gives the contour alone: the lists of bend lines, engravings and open lines stay empty, as one
// object says nothing about its neighbors.
std::optional<GeoPartGeometry> toGeoPartGeometry(const SceneObjectVariant &object)
{
    return std::visit(
        [](const auto &o) -> std::optional<GeoPartGeometry> {
            const auto part = partOf(o);
            if (!part) {
                return std::nullopt;
            }
            GeoPartGeometry record;
            // The polygon is copied because one made by partOf ends with the local part.
            record.contour = {InnerOuterPolygon{*part->outer, part->region ? part->region->innerPolygons
                                                                           : vnstd::vector<Polygon>()},
                              o.style, o.objectData, o.sequenceNumber};
            return record;
        },
        object);
}

bool isGeoPartContour(const SceneObjectVariant &object)
{
    // Follows the same rule as the parts themselves. For a closed path or circle this makes a
    // polygon only to drop it again, which has a cost in long loops.
    return std::visit([](const auto &o) { return partOf(o).has_value(); }, object);
}

// The parts that createGeo would write, as records of their own. Unlike the references of partsOf,
// these are copies and can outlive the scene.
std::vector<GeoPartGeometry> collectGeoParts(const Scene &scene)
{
    const std::vector<PartRef> parts = partsOf(scene);
    std::vector<GeoPartGeometry> records;
    records.reserve(parts.size());
    // Copies a reference into an object with the style, data and number it was attached with; for
    // an element of a group these are the group's.
    const auto line = [](const LineRef &l) -> GeoLineObject {
        if (l.segment) {
            return Scene::Object<Segment>{*l.segment, *l.style, *l.data, l.sequence};
        }
        return Scene::Object<Path>{*l.path, *l.style, *l.data, l.sequence};
    };
    for (const PartRef &part : parts) {
        GeoPartGeometry record;
        record.contour = {InnerOuterPolygon{*part.outer, part.region ? part.region->innerPolygons : vnstd::vector<Polygon>()},
                          *part.style, *part.data, part.sequence};
        for (const auto *group : part.bendLineGroups) {
            record.bendLineGroups.push_back(*group);
        }
        std::transform(part.engravings.begin(), part.engravings.end(), std::back_inserter(record.engravings), line);
        std::transform(part.openLines.begin(), part.openLines.end(), std::back_inserter(record.openLines), line);
        records.push_back(std::move(record));
    }
    return records;
}

int geoColorNumber(scene::Color color)
{
    // black, white, green, yellow, cyan, blue, magenta, none, red, lightgrey, lime,
    // turquoise, violet, saddlebrown, darkorange, sienna, closedContour,
    // closedInnerContour, closedOuterContour, openContour, engraving, bendLine,
    // bendLineUp, bendLineDown
    static constexpr std::array<int, 24> numbers{0, 1, 4, 3, 5, 6, 7, 1, 2, 1, 4, 5,
                                                 6, 0, 2, 2, 1, 1, 1, 1, 3, 4, 4, 4};
    // The table is read by the enum's value, so its order must follow the enum: red is place 8 and
    // gives 2. A value past the end gives 0, and so does a negative one, which becomes very large
    // in the cast.
    const auto index = static_cast<std::size_t>(color);
    return index < numbers.size() ? numbers[index] : 0;
}

// Styles other than dashed are written as 0.
int geoLineTypeNumber(scene::StrokeStyle style)
{
    return style == scene::StrokeStyle::dashed ? 1 : 0;
}

std::optional<std::shared_ptr<GeoLocal>> createGeo(const Scene &scene)
{
    // The parts are taken from the scene in place; the positions written are moved so that
    // the lower left corner of the scene's box lies at the origin.
    const Box2d box = scene.boundingBox();
    // An empty box has no usable corner, so nothing is moved then.
    const Point2d origin = box.isEmpty() ? Point2d(0, 0) : box.lower;
    // The records point into the scene, so it must not change until the last part has been made.
    const std::vector<PartRef> records = partsOf(scene);
    // A scene with open lines only has no outline to attach them to. It yields no model, which is
    // not treated as an exception.
    if (records.empty()) {
        SPDLOG_ERROR("No part found in scene.");
        return std::nullopt;
    }
    auto file = std::make_shared<TnGeo::TcGeoFile>();
    file->setHeader(createGeoHeader(scene, origin, records.size()));
    TnGeo::Parts parts;
    parts.reserve(records.size());
    for (const auto &record : records) {
        parts.push_back(createGeoPart(record, scene.sceneData.material, origin));
    }
    file->setParts(std::move(parts));
    return makeGeoLocal(std::move(file));
}

// Empty when the scene has no part. Exceptions from making the model, such as for a coordinate
// that is not finite, pass through to the caller.
std::string geoFileContent(const Scene &scene)
{
    const auto model = createGeo(scene);
    return model ? geoText(*model) : std::string();
}

} // namespace vngeo::d2
