/*
 * Turns the bend and flange measurements of a folded part into dimension graphics in a 2D scene.
 * Flanges are the vertices and bends the edges of the measurement graph; their 3D points are
 * projected through the renderer, a symbol is placed and its pieces are added to the scene. Angle
 * labels are tested against what the scene already holds, so the order of calls affects the
 * result. Overall dimensions take an extra stage: flanges on the projected hull are paired with
 * end flanges, and the distinct enclosing rectangles, ordered by size, are dimensioned.
 */
#include "measure/dimensions.hpp"

#include "measure/lengthplacement.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo/d2/hull.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d3/brep.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace vncad {

namespace {

using vngeo::Point2d;
using vngeo::Vector2d;
using vngeo::d2::Path;
using vngeo::d2::Segment;

// Two projected points coincide below this squared distance.
constexpr double coincidentSquaredDistance = 1e-8;
// An angle within this many degrees of a multiple of 90 is a right (or straight) angle.
constexpr double rightAngleTolerance = 1e-4;
// Outline perimeters (and side lengths) within this of each other are equal.
constexpr double outlineLengthTolerance = 1e-6;
// The leg length of the angle symbols.
constexpr double angleLegLength = 20.0;
// A label collides with what comes within this distance of its outline.
constexpr double labelClearance = 1.0;
constexpr double nearTolerance = 1e-4;
// Half the width of the band that stands for a drawn line or arc.
constexpr double lineBandHalfWidth = 0.1;
// Clearances of the length dimensions from what is drawn before them.
constexpr double flangeLengthClearance = 4.0;
constexpr double overallClearance = 2.0;
// A profile point lies on the side of the rectangle through a corner within this.
constexpr double extensionTouchTolerance = 0.01;

const vngeo::CoordinateSystem<double, 3> identityTransform{};

// Fixed notation with two decimals, independent of the process locale.
std::string twoDecimals(double value)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 2);
    return std::string(buffer.data(), result.ptr);
}

Point2d project(const MeasurementRenderer &renderer, const vngeo::Point<double, 3> &point)
{
    return projectPoint(renderer, point, identityTransform);
}

// The projected direction as a unit vector; none when it projects to (almost) nothing,
// as a direction along the view axis does.
std::optional<Vector2d> unitProjectedDirection(const vngeo::Vector<double, 3> &direction,
                                               const MeasurementRenderer &renderer)
{
    const Vector2d v = projectDirection(direction, renderer);
    if (vngeo::squaredNorm(v) < coincidentSquaredDistance) {
        return std::nullopt;
    }
    return vngeo::normalized(v);
}

// The absolute value makes -90 count like 90. The multiples stop at 360, so a larger angle such as
// 450 returns false.
bool isRightAngleMultiple(double angleDegrees)
{
    const double a = std::abs(angleDegrees);
    for (const double right : {0.0, 90.0, 180.0, 270.0, 360.0}) {
        if (std::abs(a - right) < rightAngleTolerance) {
            return true;
        }
    }
    return false;
}

// Looks only at the angle of the first surface and keeps its sign, so unlike isRightAngleMultiple
// it rejects -90, 0 and 180.
bool isRightAngled(const BendDimensions &bend)
{
    return std::abs(bend.first.Angle - 90.0) < rightAngleTolerance;
}

Path closedLinePath(const std::vector<Point2d> &points)
{
    Path path;
    path.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        path.emplace_back(points[i], points[(i + 1) % points.size()]);
    }
    return path;
}

// The hull of the points, thinned of points that coincide with their predecessor or
// with the last point, as a closed path; empty when fewer than three points remain.
Path hullOutline(std::vector<Point2d> points)
{
    const std::vector<Point2d> hull = vngeo::d2::convexHull(std::move(points));
    std::vector<Point2d> kept;
    kept.reserve(hull.size());
    for (std::size_t i = 0; i < hull.size();) {
        kept.push_back(hull[i]);
        std::size_t j = i + 1;
        // Compares with the point just kept, so a run of close points collapses onto its first
        // one. The bound stops j at the last index, so the final hull point is always kept; the
        // next loop removes leading points that coincide with it.
        while (j + 1 < hull.size() && vngeo::squaredDistance(hull[i], hull[j]) < coincidentSquaredDistance) {
            ++j;
        }
        i = j;
    }
    std::size_t first = 0;
    while (first + 1 < kept.size()
           && vngeo::squaredDistance(kept[first], kept.back()) < coincidentSquaredDistance) {
        ++first;
    }
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(first));
    if (kept.size() <= 2) {
        return {};
    }
    return closedLinePath(kept);
}

// A line drawn as a thin closed band around it; a zero-length line as its point.
Path lineOutline(const Segment &line)
{
    const Vector2d along = line.to - line.from;
    if (vngeo::squaredNorm(along) == 0) {
        return {Segment(line.from, line.from)};
    }
    const Vector2d n = vngeo::leftPerpendicular(vngeo::normalized(along)) * lineBandHalfWidth;
    return closedLinePath({line.from - n, line.from + n, line.to + n, line.to - n});
}

// An arc drawn as the least rectangle around its samples, each corner pushed outwards.
Path arcOutline(const Segment &arc)
{
    const std::vector<Point2d> samples = vngeo::d2::discretize(arc);
    const auto corners = vngeo::d2::minimumAreaRectangle(samples).corners;
    const Vector2d diagonal = corners[2] - corners[0];
    if (vngeo::squaredNorm(diagonal) == 0) {
        return {Segment(corners[0], corners[0])};
    }
    // Corners 0 and 2 move apart along their diagonal, 1 and 3 at right angles to it, each by 0.1.
    // For a unit square counted counter-clockwise from (0, 0), corner 1 goes from (1, 0) to about
    // (1.07, -0.07). With clockwise corners, 1 and 3 would move inwards.
    const Vector2d m = vngeo::normalized(diagonal) * lineBandHalfWidth;
    return closedLinePath({corners[0] - m, corners[1] + Vector2d(m.y(), -m.x()), corners[2] + m,
                           corners[3] + Vector2d(-m.y(), m.x())});
}

// Turns the label and each object in the scene into a path, so that one distance test serves all
// kinds. Inner-outer polygons and groups are passed over and never block a label. After the first
// collision the distance tests are skipped, though the visit runs on.
bool isLabelClear(const vngeo::d2::Scene &scene, const vngeo::d2::Text &label, double fontSize,
                  double unitsPerPixel)
{
    const Path labelOutline = textOutline(label, fontSize, unitsPerPixel);
    bool clear = true;
    auto test = [&](const Path &outline) {
        if (clear && vngeo::d2::areNear(labelOutline, outline, labelClearance, nearTolerance)) {
            clear = false;
        }
    };
    using Scene = vngeo::d2::Scene;
    struct Visitor
    {
        decltype(test) &check;
        double fontSize;
        double unitsPerPixel;
        void operator()(const Scene::Object<vngeo::d2::Text> &o) const
        {
            check(textOutline(o.value, fontSize, unitsPerPixel));
        }
        void operator()(const Scene::Object<Point2d> &o) const { check({Segment(o.value, o.value)}); }
        void operator()(const Scene::Object<Segment> &o) const
        {
            check(o.value.type == Segment::Type::line ? lineOutline(o.value) : arcOutline(o.value));
        }
        void operator()(const Scene::Object<Path> &o) const { check(o.value); }
        void operator()(const Scene::Object<vngeo::d2::Polygon> &o) const { check(polygonOutline(o.value)); }
        void operator()(const Scene::Object<vngeo::d2::InnerOuterPolygon> & /*o*/) const {}
        void operator()(const Scene::Object<vngeo::d2::Group> & /*o*/) const {}
    };
    scene.visit(Visitor{test, fontSize, unitsPerPixel});
    return clear;
}

using AngleSymbolBuilder = AngleDimensionSymbol (*)(std::string, double, double, double);
// Order of trial in addAngleDimensions: the earliest builder whose label is clear wins. The first
// entry is also the fallback when none is clear, so reordering changes both.
constexpr std::array<AngleSymbolBuilder, 3> angleSymbolBuilders{
    &angleSymbolWithBisectorLabel, &angleSymbolWithSecondLegLabel, &angleSymbolWithFirstLegLabel};

// The unit direction from the apex along a projected leg: towards its start, or its end
// when the start projects onto the apex. None when both do.
std::optional<Vector2d> legDirection(const MeasurementRenderer &renderer, const Leg &leg, const Point2d &apex)
{
    const auto [start, end] = projectPointPair(renderer, {leg.start, leg.end}, identityTransform);
    Vector2d u = start - apex;
    if (vngeo::squaredNorm(u) < coincidentSquaredDistance) {
        u = end - apex;
    }
    if (vngeo::squaredNorm(u) < coincidentSquaredDistance) {
        return std::nullopt;
    }
    return vngeo::normalized(u);
}

void moveLabelUp(vngeo::d2::Text &label, double fontSize, double unitsPerPixel)
{
    label.position = label.position + (fontSize * unitsPerPixel) * label.yAxis;
}

// Places a length dimension between the points and adds its label (moved up by one font
// height), start arrow, end arrow and dimension line. The first segment of the dimension
// line, where the extension lines start; none when nothing was placed.
std::optional<Segment> addLengthDimension(vngeo::d2::Scene &scene, const DimensionStyleSet &styles, std::string label,
                                          const Point2d &p1, const Point2d &p2, double fontSize, double unitsPerPixel,
                                          double clearance, const Vector2d &direction)
{
    auto symbol = placeLengthDimension(scene, std::move(label), p1, p2, fontSize, unitsPerPixel, clearance, direction);
    if (!symbol) {
        return std::nullopt;
    }
    moveLabelUp(symbol->label, fontSize, unitsPerPixel);
    scene.add(symbol->label, styles.textStyle, {});
    scene.add(symbol->startArrow, styles.arrowStyle, {});
    scene.add(symbol->endArrow, styles.arrowStyle, {});
    scene.add(Path(symbol->line), styles.lineStyle, {});
    // The line can be empty although the label and arrows are in the scene by now. None is
    // returned then, because front() on an empty path is undefined.
    if (symbol->line.empty()) {
        return std::nullopt;
    }
    return symbol->line.front();
}

// Requires a vertex with at least one bend, since it dereferences the first outgoing edge. For a
// vertex of degree 1 that edge is its only bend.
const BendDimensions &bendOf(const MeasurementGraph &graph, vngraph::Vertex v)
{
    return graph[*graph.outEdges(v).begin()];
}

bool contains(const std::vector<vngraph::Vertex> &list, vngraph::Vertex v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

} // namespace

// ---- angle dimensions ----------------------------------------------------------------------

vngeo::d2::Path textOutline(const vngeo::d2::Text &text, double fontSize, double unitsPerPixel)
{
    const Path box = vngeo::d2::textBoxEdges(text, fontSize, unitsPerPixel);
    std::vector<Point2d> points;
    points.reserve(2 * box.size());
    for (const Segment &edge : box) {
        for (const Point2d &p : {edge.from, edge.to}) {
            if (points.empty() || !(points.back() == p)) {
                points.push_back(p);
            }
        }
    }
    return hullOutline(std::move(points));
}

// The samples go through the convex hull, so notches count as filled: a label inside a concave bay
// of the polygon is treated as touching it.
vngeo::d2::Path polygonOutline(const vngeo::d2::Polygon &polygon)
{
    const auto &samples = polygon.reducedSamples().first;
    return hullOutline(std::vector<Point2d>(samples.begin(), samples.end()));
}

void addAngleSymbolToScene(vngeo::d2::Scene &scene, double fontSize, const AngleDimensionSymbol &symbol)
{
    const DimensionStyleSet styles = dimensionStyles(fontSize);
    scene.add(symbol.label, styles.textStyle, {});
    scene.add(symbol.startArrow, styles.arrowStyle, {});
    scene.add(symbol.arc, styles.segmentStyle, {});
    scene.add(symbol.endArrow, styles.arrowStyle, {});
}

// Draws a symbol for bends whose angle is no multiple of 90 degrees. The arc spans the measured
// angle, not the one between the projected legs; the projection supplies only the apex and the
// direction in which the arc starts. Each symbol enters the scene before the next bend is handled,
// so later labels are tested against it.
void addAngleDimensions(vngeo::d2::Scene &scene, const MeasurementGraph &graph, const MeasurementRenderer &renderer,
                        double fontSize, double unitsPerPixel)
{
    for (const vngraph::Edge &e : graph.edges()) {
        const BendDimensions &bend = graph[e];
        if (isRightAngleMultiple(bend.first.Angle)) {
            continue;
        }
        // The choice runs opposite to addFlangeLengthDimensions, where a flange with one bend
        // takes the second record when BendOnUpper is set.
        const BendDimension &b = bend.BendOnUpper ? bend.first : bend.second;
        const std::string label = twoDecimals(b.Angle) + "\xC2\xB0";

        const Point2d apex = project(renderer, b.NearestPoint);
        const auto u = legDirection(renderer, b.firstLeg, apex);
        const auto w = legDirection(renderer, b.secondLeg, apex);
        if (!u || !w) {
            continue; // a leg seen end-on: no frame to draw the angle in
        }
        // The symbol's arc runs counter-clockwise from the frame's x axis, so x must be the leg
        // from which the other is reached counter-clockwise. With u = (1, 0) and w = (0, 1) the
        // cross product is 1 and u is taken; with the two swapped it is -1 and w is taken, again
        // (1, 0).
        const Vector2d d = vngeo::cross(*u, *w) > 0 ? *u : *w;
        const auto frame = frameOf(apex, d, vngeo::leftPerpendicular(d));

        AngleDimensionSymbol first = angleSymbolBuilders[0](label, b.Angle, angleLegLength, fontSize);
        // placeAngleSymbol changes its argument as well as returning it, so each later variant
        // starts from a newly built symbol. This first one stays the result when no variant is
        // clear.
        AngleDimensionSymbol result = placeAngleSymbol(first, frame, fontSize);
        for (std::size_t variant = 0; variant < angleSymbolBuilders.size(); ++variant) {
            AngleDimensionSymbol candidate = result;
            if (variant > 0) {
                AngleDimensionSymbol built = angleSymbolBuilders[variant](label, b.Angle, angleLegLength, fontSize);
                candidate = placeAngleSymbol(built, frame, fontSize);
            }
            if (isLabelClear(scene, candidate.label, fontSize, unitsPerPixel)) {
                result = std::move(candidate);
                break;
            }
        }
        moveLabelUp(result.label, fontSize, unitsPerPixel);
        addAngleSymbolToScene(scene, fontSize, result);
    }
}

// ---- flange lengths ------------------------------------------------------------------------

void addFlangeLengthDimensions(vngeo::d2::Scene &scene, const MeasurementGraph &graph,
                               const MeasurementRenderer &renderer, double fontSize, double unitsPerPixel)
{
    const DimensionStyleSet styles = dimensionStyles(fontSize);
    for (const vngraph::Vertex v : graph.vertices()) {
        const FlangeDimensions &flange = graph[v];
        // A flange without bends has no bend point to measure to, and its first edge is
        // dereferenced right after this test.
        if (flange.faceless || graph.degree(v) == 0) {
            continue;
        }
        auto edges = graph.outEdges(v).begin();
        const BendDimensions &t = graph[*edges];
        // Only the first two bends are used; further bends of the same flange do not affect its
        // length dimension.
        const BendDimensions *u = graph.degree(v) >= 2 ? &graph[*++edges] : nullptr;

        auto onSurface = [](const auto &record, bool second) -> const auto & {
            return second ? record.second : record.first;
        };
        vngeo::Point<double, 3> a;
        vngeo::Point<double, 3> b;
        bool secondNormal = false;
        if (u == nullptr) {
            // With one bend the length runs from the flange's outline point to the bend's nearest
            // point, both on the same surface: the second when BendOnUpper is set, otherwise the
            // first.
            secondNormal = t.BendOnUpper;
            a = onSurface(flange, secondNormal).outlinePoint;
            b = onSurface(t, secondNormal).NearestPoint;
        } else if (t.BendOnUpper == u->BendOnUpper) {
            secondNormal = t.BendOnUpper;
            a = onSurface(t, secondNormal).NearestPoint;
            b = onSurface(*u, secondNormal).NearestPoint;
        } else {
            // Only the sign of the projected normal's y counts: no normalisation needed.
            const Vector2d m = projectDirection(flange.first.normal, renderer);
            // The flags differ, so the two points may come from different surfaces. If t has
            // BendOnUpper and m points up, a is taken from the second surface and b from the
            // first; if m points down, both come from the first. A horizontal m leaves
            // secondNormal false, which also selects the first throughout.
            secondNormal = (t.BendOnUpper && m.y() > 0) || (!t.BendOnUpper && m.y() < 0);
            a = onSurface(t, secondNormal && t.BendOnUpper).NearestPoint;
            b = onSurface(*u, secondNormal && u->BendOnUpper).NearestPoint;
        }

        const auto n = unitProjectedDirection(onSurface(flange, secondNormal).normal, renderer);
        if (!n) {
            continue; // the flange is seen edge-on: no direction to measure along
        }
        const auto [p1Projected, p2] = projectPointPair(renderer, {a, b}, identityTransform);
        Point2d p1 = p1Projected;
        const Vector2d along(n->y(), -n->x());
        // The signed distance from p1 to p2 along the flange. For n = (0, 1), p1 = (0, 0) and p2 =
        // (30, 2), along is (1, 0), o is 30 and q becomes (30, 0): the offset of 2 across the
        // flange is not measured. The sign only tells which way p2 lies, so the label drops it.
        const double o = vngeo::dot(p2 - p1, along);
        Point2d q = p1 + o * along;

        const auto line = addLengthDimension(scene, styles, twoDecimals(std::abs(o)), p1, q, fontSize,
                                             unitsPerPixel, flangeLengthClearance, *n);
        if (!line) {
            continue;
        }
        // The end farther from its end of the dimension line moves, so that p1 -> q is a
        // parallel copy of the dimension line.
        if (vngeo::squaredDistance(line->from, p1) > vngeo::squaredDistance(line->to, q)) {
            // Here p1 is farther from its end of the dimension line than q is from the other; p1
            // stays and q is recomputed from it. In the other case, and on a tie, q stays and p1
            // is recomputed.
            q = p1 + (line->to - line->from);
        } else {
            p1 = q + (line->from - line->to);
        }
        scene.add(Segment(line->from, p1), styles.segmentStyle, {});
        scene.add(Segment(line->to, q), styles.segmentStyle, {});
        scene.add(Segment(p1, q), styles.segmentStyle, {});
    }
}

// ---- overall measurements ------------------------------------------------------------------

std::vector<std::size_t> outlineFlanges(const MeasurementGraph &graph, const MeasurementRenderer &renderer)
{
    struct Item
    {
        vngraph::Vertex vertex;
        Point2d a;
        Point2d b;
    };
    std::vector<Item> items;
    std::vector<Point2d> points;
    for (const vngraph::Vertex v : graph.vertices()) {
        const FlangeDimensions &flange = graph[v];
        if (flange.faceless) {
            continue;
        }
        // Both surfaces give an item, so a flange whose two lines lie on hull sides appears twice
        // in the result. The equal rectangles this leads to are thinned out in
        // orderOverallMeasurements.
        for (const FlangeLength *length : {&flange.first, &flange.second}) {
            const Point2d a = project(renderer, length->outlinePoint);
            const Point2d b = project(renderer, length->bendLinePoint);
            if (vngeo::squaredDistance(a, b) < coincidentSquaredDistance) {
                throw Exception("The renderer's camera orientation vector and the vector formed by the two "
                                "measurement points in 3d are collinear. The camera should be oriented "
                                "orthogonally to said vector");
            }
            items.push_back({v, a, b});
            points.push_back(a);
            points.push_back(b);
        }
    }
    for (const vngraph::Edge &e : graph.edges()) {
        const BendDimensions &bend = graph[e];
        // A bend can bulge beyond the straight flange lines, so its arc midpoints take part in the
        // hull. They have no item: they can push a flange off the hull but are never reported
        // themselves.
        points.push_back(project(renderer, bend.first.arcMidpoint));
        points.push_back(project(renderer, bend.second.arcMidpoint));
    }
    if (points.empty()) {
        return {};
    }

    std::vector<Point2d> hull;
    for (const Point2d &p : vngeo::d2::convexHull(std::move(points))) {
        // Checks against all kept points, not only the last, so the first point is not repeated at
        // the end either. With two or more points left, no side has coincident ends.
        const bool repeated = std::any_of(hull.begin(), hull.end(), [&](const Point2d &k) {
            return vngeo::squaredDistance(k, p) < coincidentSquaredDistance;
        });
        if (!repeated) {
            hull.push_back(p);
        }
    }
    std::vector<Segment> sides;
    for (std::size_t i = 0; i + 1 < hull.size(); ++i) {
        sides.emplace_back(hull[i + 1], hull[i]);
    }
    sides.emplace_back(hull.back(), hull.front());

    std::vector<std::size_t> result;
    for (const Item &item : items) {
        // Both ends of the flange line must lie on one and the same side; touching the hull with a
        // single end is not enough.
        if (std::any_of(sides.begin(), sides.end(),
                        [&](const Segment &side) { return bothOnLine(item.a, item.b, side); })) {
            result.push_back(item.vertex);
        }
    }
    return result;
}

// Returns the projected line ends of both surfaces first, always four points, then samples along
// the arcs of the flange's bends. The order matters: addOverallDimensions takes the first fitting
// point, so line ends win over arc samples.
std::vector<vngeo::Point2d> flangeProfilePoints(const vngeo::d3::Brep &brep, const MeasurementGraph &graph,
                                                const MeasurementRenderer &renderer, std::size_t vertex)
{
    constexpr std::size_t initialCapacity = 84;
    constexpr double chordTolerance = 0.05;
    std::vector<Point2d> points;
    points.reserve(initialCapacity);
    const FlangeDimensions &flange = graph[vertex];
    for (const FlangeLength *length : {&flange.first, &flange.second}) {
        points.push_back(project(renderer, length->outlinePoint));
        points.push_back(project(renderer, length->bendLinePoint));
    }
    for (const vngraph::Edge &e : graph.outEdges(vertex)) {
        const BendDimensions &bend = graph[e];
        for (const BendDimension *dimension : {&bend.first, &bend.second}) {
            // A bend measured without its arc edge has no arc to sample.
            if (dimension->arcEdge < 0 || !brep.isValidEdge(static_cast<vngeo::d3::EdgeDescriptor>(dimension->arcEdge))) {
                continue;
            }
            for (const auto &p : brep.edgePolyline(static_cast<vngeo::d3::EdgeDescriptor>(dimension->arcEdge), 0.0,
                                                   1.0, chordTolerance)) {
                points.push_back(project(renderer, p));
            }
        }
    }
    return points;
}

// Collects the flanges reached from the vertex in two walks. The second walk is given the first
// list, so it has to run after the first walk and before that list is moved into the returned
// pair.
std::pair<std::vector<vngraph::Vertex>, std::vector<vngraph::Vertex>> split(const MeasurementGraph &graph,
                                                                          vngraph::Vertex vertex)
{
    const WalkFlangeChain walk{graph, vertex};
    std::vector<vngraph::Vertex> first = walk({}, {}, vertex);
    std::vector<vngraph::Vertex> second = walk(first, {}, vertex);
    return {std::move(first), std::move(second)};
}

// Tells whether two outlines match in size and orientation, wherever they lie: only side
// directions and lengths are compared, not positions. The outlines may start at different corners
// but must run round the same way.
bool sameOutline(const vngeo::d2::Path &a, const vngeo::d2::Path &b)
{
    if (std::abs(vngeo::d2::length(a) - vngeo::d2::length(b)) >= outlineLengthTolerance) {
        return false;
    }
    if (a.empty() || b.empty() || a.size() != b.size()) {
        return a.size() == b.size();
    }
    auto sameDirection = [](const Segment &s, const Segment &t) {
        return vngeo::squaredDistance(vngeo::d2::startDirection(s), vngeo::d2::startDirection(t))
            < coincidentSquaredDistance;
    };
    // Finds the side of b that runs like a's first side. If a goes right, up, left, down and b
    // goes up, left, down, right, k becomes 3 and the comparison wraps round from there. Only the
    // first match is tried, which is enough for a rectangle.
    std::size_t k = 0;
    while (k < b.size() && !sameDirection(a.front(), b[k])) {
        ++k;
    }
    if (k == b.size()) {
        return false;
    }
    // Equal perimeters and directions alone let a 10 x 20 and a 15 x 15 rectangle pass:
    // the sides must match in length too.
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Segment &s = b[(k + i) % b.size()];
        if (!sameDirection(a[i], s) || std::abs(a[i].length - s.length) >= outlineLengthTolerance) {
            return false;
        }
    }
    return true;
}

// Sorts by size and drops each measurement whose outline equals the last one kept. As both sorts
// are stable, input order decides between outlines of exactly equal perimeter and area.
std::vector<OverallMeasurement> orderOverallMeasurements(std::vector<OverallMeasurement> result)
{
    // By perimeter, and among perimeters within the tolerance of a run's shortest, by
    // area: two stable passes, since a comparison with a tolerance is no strict weak
    // ordering.
    std::stable_sort(result.begin(), result.end(), [](const OverallMeasurement &x, const OverallMeasurement &y) {
        return vngeo::d2::length(x.outline) < vngeo::d2::length(y.outline);
    });
    // A run is measured from its shortest perimeter, not from neighbour to neighbour: 60, 60 +
    // 0.8e-6 and 60 + 1.6e-6 give a run of two and then a new run. The first element differs from
    // itself by 0, so each run holds it and the loop advances.
    for (auto run = result.begin(); run != result.end();) {
        const double runLength = vngeo::d2::length(run->outline);
        auto runEnd = std::find_if(run, result.end(), [&](const OverallMeasurement &x) {
            return vngeo::d2::length(x.outline) - runLength >= outlineLengthTolerance;
        });
        // Within a run the smaller area comes first: a 10 x 20 rectangle (area 200) precedes a 15
        // x 15 one (area 225), both with perimeter 60.
        std::stable_sort(run, runEnd, [](const OverallMeasurement &x, const OverallMeasurement &y) {
            return vngeo::d2::Polygon(x.outline).area() < vngeo::d2::Polygon(y.outline).area();
        });
        run = runEnd;
    }
    std::vector<OverallMeasurement> unique;
    unique.reserve(result.size());
    for (OverallMeasurement &r : result) {
        if (unique.empty() || !sameOutline(unique.back().outline, r.outline)) {
            unique.push_back(std::move(r));
        }
    }
    return unique;
}

// Pairs each end flange e, one with a single bend, with the flanges v on the outline and builds
// the rectangle that encloses both, aligned with v. The tests in the inner loop leave out close
// neighbours and certain right-angled pairs.
std::vector<OverallMeasurement> overallMeasurements(const vngeo::d3::Brep &brep, const MeasurementGraph &graph,
                                                    const MeasurementRenderer &renderer)
{
    if (graph.edgeCount() == 1 && isRightAngled(graph[*graph.edges().begin()])) {
        return {};
    }
    const std::vector<std::size_t> silhouette = outlineFlanges(graph, renderer);
    std::vector<vngraph::Vertex> ends;
    for (const vngraph::Vertex v : graph.vertices()) {
        if (!graph[v].faceless && graph.degree(v) == 1) {
            ends.push_back(v);
        }
    }
    auto adjacent = [&](vngraph::Vertex x, vngraph::Vertex y) { return graph.findEdge(x, y).has_value(); };

    std::vector<OverallMeasurement> result;
    result.reserve(2 * silhouette.size());
    for (const vngraph::Vertex e : ends) {
        const bool endRight = isRightAngled(bendOf(graph, e));
        const vngraph::Edge endEdge = *graph.outEdges(e).begin();
        const vngraph::Vertex neighbour = MeasurementGraph::target(endEdge);
        for (const vngraph::Vertex v : silhouette) {
            // Neighbouring flanges get past this test only when the graph has no more than two
            // vertices, where no other partner exists.
            if (v == e || (adjacent(v, e) && graph.vertexCount() > 2)) {
                continue;
            }
            if (graph.degree(v) == 1 && isRightAngled(bendOf(graph, v)) && endRight) {
                continue;
            }
            if (adjacent(v, e) && endRight) {
                continue;
            }
            if (endRight) {
                // With a right-angled end bend the neighbour of e is looked at as well: if v hangs
                // on that neighbour by another right angle, both bends between e and v are at 90
                // degrees and the pair is skipped.
                const auto between = graph.findEdge(neighbour, v);
                if (between && isRightAngled(graph[*between])) {
                    continue;
                }
            }
            const auto [firstSide, secondSide] = split(graph, v);
            // The list that holds e is the chain towards it. When the first list lacks e the
            // second is taken without a search, so an empty chain is caught below.
            const std::vector<vngraph::Vertex> &chain = contains(firstSide, e) ? firstSide : secondSide;
            if (chain.empty() || (chain.size() == 1 && isRightAngled(bendOf(graph, chain.front())))) {
                continue;
            }

            const Point2d a = project(renderer, graph[v].first.outlinePoint);
            const Point2d b = project(renderer, graph[v].first.bendLinePoint);
            Vector2d ex(1, 0);
            Vector2d ey(0, 1);
            // A flange line that is vertical in the drawing keeps the plain axes, which already
            // fit it. Otherwise ex follows the flange: a = (0, 0) and b = (3, 4) give ex = (0.6,
            // 0.8) and ey = (-0.8, 0.6).
            if (std::abs(b.x() - a.x()) > 1e-4) {
                ex = vngeo::normalized(b - a);
                ey = vngeo::leftPerpendicular(ex);
            }
            std::vector<Point2d> profile = flangeProfilePoints(brep, graph, renderer, v);
            const std::vector<Point2d> endProfile = flangeProfilePoints(brep, graph, renderer, e);
            profile.insert(profile.end(), endProfile.begin(), endProfile.end());
            // The limits start inverted so that the first point sets them all. The profile cannot
            // be empty, as flangeProfilePoints gives at least four points per flange.
            double umin = std::numeric_limits<double>::max();
            double umax = -std::numeric_limits<double>::max();
            double wmin = umin;
            double wmax = umax;
            for (const Point2d &p : profile) {
                // The coordinates are measured from the drawing's origin, which is why the
                // rectangle is mapped back with a frame at (0, 0) and not at a.
                const double pu = vngeo::dot(vngeo::asVector(p), ex);
                const double pw = vngeo::dot(vngeo::asVector(p), ey);
                umin = std::min(umin, pu);
                umax = std::max(umax, pu);
                wmin = std::min(wmin, pw);
                wmax = std::max(wmax, pw);
            }
            // The reversal decides which way the sides run. addOverallDimensions turns a side's
            // direction to the right to get the direction of the dimension, so without the
            // reversal that direction would flip.
            Path rectangle = vngeo::d2::reversed(std::move(vngeo::d2::createRectangle(umin, wmin, umax, wmax).path));
            result.push_back({e, vngeo::d2::transformed(rectangle, frameOf(Point2d(0, 0), ex, ey)), v});
        }
    }

    return orderOverallMeasurements(std::move(result));
}

// ---- overall dimensions --------------------------------------------------------------------

void addOverallDimensions(vngeo::d2::Scene &scene, const vngeo::d3::Brep &brep, const MeasurementGraph &graph,
                          const MeasurementRenderer &renderer, double fontSize, double unitsPerPixel)
{
    struct ExtensionPair
    {
        Point2d corner;
        Point2d touch;
    };
    const DimensionStyleSet styles = dimensionStyles(fontSize);
    for (const OverallMeasurement &r : overallMeasurements(brep, graph, renderer)) {
        const auto m = unitProjectedDirection(graph[r.flange].first.normal, renderer);
        if (!m) {
            continue;
        }
        // A side parallel to the flange normal measures how far the rectangle extends across the
        // flange. The first such side is taken.
        const auto side = std::find_if(r.outline.begin(), r.outline.end(),
                                       [&](const Segment &s) { return isParallel(*m, s); });
        if (side == r.outline.end()) {
            continue; // a collapsed rectangle without a side along the flange normal
        }
        const Segment s = *side;
        const Vector2d d = s.to - s.from;
        if (vngeo::squaredNorm(d) < coincidentSquaredDistance) {
            continue;
        }
        const Vector2d w = Vector2d(d.y(), -d.x()) / vngeo::norm(d);

        // For each corner, the profile point where its extension line will end. The end flange is
        // searched first and known corners are skipped, so r.flange only fills corners that the
        // end flange leaves open.
        std::vector<ExtensionPair> pairs;
        for (const std::size_t x : {r.endFlange, r.flange}) {
            const std::vector<Point2d> profile = flangeProfilePoints(brep, graph, renderer, x);
            for (const Point2d &corner : {s.from, s.to}) {
                // A fitting point differs from the corner and lies on the line through it at right
                // angles to the normal. As m is a unit vector, the dot product is a distance: with
                // m = (0, 1), corner (50, 10) and p = (20, 10.004) it is 0.004, and p fits.
                const auto touch = std::find_if(profile.begin(), profile.end(), [&](const Point2d &p) {
                    return vngeo::squaredDistance(p, corner) >= coincidentSquaredDistance
                        && std::abs(vngeo::dot(p - corner, *m)) < extensionTouchTolerance;
                });
                const bool known = std::any_of(pairs.begin(), pairs.end(),
                                               [&](const ExtensionPair &pair) { return pair.corner == corner; });
                if (touch != profile.end() && !known) {
                    pairs.push_back({corner, *touch});
                }
            }
        }

        const auto line = addLengthDimension(scene, styles, "(" + twoDecimals(s.length) + ")", s.from, s.to,
                                             fontSize, unitsPerPixel, overallClearance, w);
        if (!line) {
            continue;
        }
        // An extension line for each end of the dimension line whose corner touches the
        // part; a corner without a touching profile point gets none.
        for (const auto &[corner, lineEnd] : {std::pair{s.from, line->from}, std::pair{s.to, line->to}}) {
            // A copy: clang 14 does not let a lambda capture a structured binding.
            const auto touching = corner;
            // Exact equality is enough, because the stored corners are copies of s.from and s.to.
            const auto pair = std::find_if(pairs.begin(), pairs.end(),
                                           [&](const ExtensionPair &p) { return p.corner == touching; });
            if (pair != pairs.end()) {
                scene.add(Segment(lineEnd, pair->touch), styles.segmentStyle, {});
            }
        }
    }
}

} // namespace vncad
