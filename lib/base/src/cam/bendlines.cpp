/*
 * Computes one straight line per bend of a flat pattern and cuts such lines to the material they
 * cross. placedBendLines gets a box from the bend's own zone or, without one, through
 * lineOfSharpBend, and both ways end in bendLine. That works in the bend's local frame, where the
 * bend runs along y, and moves the line into the target frame as its last step. clipBendLine
 * stands apart from this path: it expects a line and contours that already share one frame.
 */
#include "cam/bendlines.hpp"

#include "vncad/bendgraph.hpp"
#include "vncad/flatlayout.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d2/areaconversion.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <variant>

namespace zorv::cam {

namespace {

namespace bg = vncad::bendgraph;
using vngeo::Point2d;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

// Intersections and containment of bend lines with contours.
constexpr double lineTolerance = 1e-4;
// Below this squared distance two points on a line are one.
constexpr double samePointSquared = 1e-8;
// A bend zone must be higher than this (along the bend) to carry a line.
constexpr double minimumZoneHeight = 0.5;
// How far the probe and a line without meeting points reach beyond the box.
constexpr double probeOverhang = 1;
// The zone of a bend's own area, as polygons.
constexpr double zoneTolerance = 1e-4;
// The overlap strips of a bend without an area of its own: the second width.
constexpr double overlapStripWidth = 0.1;

// Appends the points where the line meets each segment of a polygon, in segment order.
class IntersectionCollector
{
public:
    IntersectionCollector(const Segment &line, std::vector<Point2d> &points)
        : line(line)
        , points(points)
    {
    }

    void operator()(const Polygon &polygon) const
    {
        // A crossing at a corner may be reported by both segments that meet there; clipBendLine
        // merges such duplicates later.
        for (const Segment &s : polygon.path) {
            if (!vngeo::d2::intersects(line, s, false, false, lineTolerance)) {
                continue;
            }
            const auto found = vngeo::d2::intersections(line, s, lineTolerance);
            for (const auto &p : {found.first, found.second}) {
                if (p) {
                    points.push_back(*p);
                }
            }
        }
    }

private:
    const Segment &line;
    std::vector<Point2d> &points;
};

// Whether the point lies inside a contour's outer polygon and inside none of its holes.
class isInsideInnerOuterPolygon
{
public:
    explicit isInsideInnerOuterPolygon(Point2d point)
        : point(point)
    {
    }

    bool operator()(const InnerOuterPolygon &contour) const
    {
        if (!contour.outerPolygon.contains(point, lineTolerance)) {
            return false;
        }
        return std::none_of(contour.innerPolygons.begin(), contour.innerPolygons.end(),
                            [&](const Polygon &hole) { return hole.contains(point, lineTolerance); });
    }

private:
    Point2d point;
};

// A bend's two flanges, the smaller first: bends between the same flanges share it.
std::pair<bg::Vertex, bg::Vertex> flangePair(const bg::Edge &e)
{
    return {std::min(e.m_source, e.m_target), std::max(e.m_source, e.m_target)};
}

vngeo::Box2d outerBox(const std::vector<InnerOuterPolygon> &contours)
{
    vngeo::Box2d box;
    for (const auto &c : contours) {
        box = vngeo::united(box, c.outerPolygon.boundingBox());
    }
    return box;
}

// The line of a bend that has no zone of its own (a sharp bend): the box of the strips
// where the two flanges, brought into the bend's frame, reach across its line.
std::optional<Segment> lineOfSharpBend(const bg::BendGraph &graph, const bg::FlatPatternPlacement &placement,
                                       const bg::BendDataStandard &data, bg::Vertex u, bg::Vertex v,
                                       const bg::Frame2 &bendPlacement, const bg::Frame2 &lineFrame)
{
    const double t = bg::thickness(graph);
    // With outerRadius 3, thickness 2 and a correction of -0.5, an angle of 1.5 gives s = 1 and
    // width 1.0, while -1.5 gives s = 3 and width 4.0. The clamp prevents a negative radius, which
    // std::abs below would turn into extra width.
    const double s = data.angle < 0 ? data.outerRadius : std::max(data.outerRadius - t, 0.0);
    const double width = std::abs(data.angle * s) + data.flatWidthCorrection;
    const bg::Frame2 intoBend = bg::rigidInverse(bendPlacement);
    vngeo::d2::Area areaU(graph[u].area);
    areaU.transform(bg::compose(intoBend, placement.flangePlacements.at(u)));
    vngeo::d2::Area areaV(graph[v].area);
    areaV.transform(bg::compose(intoBend, placement.flangePlacements.at(v)));
    const Point2d from(0.0, 0.0);
    const Point2d to(0.0, 1.0);
    vngeo::d2::Area x = vngeo::d2::overlapInLineFrame(areaU, areaV, from, to, width, overlapStripWidth);
    vngeo::d2::Area y = vngeo::d2::overlapInLineFrame(areaV, areaU, from, to, width, overlapStripWidth);
    vngeo::d2::booleanOperation(y, std::move(x), vngeo::d2::BooleanOperationType::unite);
    // Without contours the probe meets nothing, so the line runs probeOverhang past the box at
    // both ends.
    return bendLine(y.tightBoundingBox(), {}, lineFrame);
}

} // namespace

// The result has one entry per edge, in boost::edges order; an entry stays empty where no line
// could be made.
std::vector<std::optional<Segment>> placedBendLines(const bg::BendGraph &graph,
                                                    const vngeo::CoordinateSystem<double, 2> &rotation)
{
    std::vector<std::optional<Segment>> lines(boost::num_edges(graph));
    const bg::FlatPatternPlacement placement(graph);
    for (const auto &[key, bendPlacement] : placement.bendPlacements) {
        const auto [u, v] = flangePair(key);
        // The rotation enters only here; lineOfSharpBend also needs the unrotated bendPlacement,
        // because the flange placements it is combined with are unrotated too.
        const bg::Frame2 lineFrame = bg::compose(rotation, bendPlacement);
        const auto &data = std::get<bg::BendDataStandard>(graph[key].data);
        const auto zone = vngeo::d2::innerOuterPolygons(data.area, zoneTolerance, zoneTolerance, zoneTolerance);
        const std::optional<Segment> line =
            zone.empty() ? lineOfSharpBend(graph, placement, data, u, v, bendPlacement, lineFrame)
                         : bendLine(outerBox(zone), zone, lineFrame);
        if (!line) {
            continue;
        }
        // The slot is found by counting edges up to the one with the same flange pair: a match on
        // the third edge writes lines[2].
        std::size_t index = 0;
        for (const auto &e : boost::make_iterator_range(boost::edges(graph))) {
            if (flangePair(e) == flangePair(key)) {
                lines[index] = line;
                break;
            }
            ++index;
        }
    }
    return lines;
}

std::optional<Segment> bendLine(const vngeo::Box<double, 2> &box, const std::vector<InnerOuterPolygon> &contours,
                                const vngeo::CoordinateSystem<double, 2> &frame)
{
    // The height must exceed the minimum, so exactly 0.5 is refused, and placedBendLines then
    // leaves the entry empty.
    if (box.isEmpty() || box.upper.y() - box.lower.y() <= minimumZoneHeight) {
        SPDLOG_WARN("Could not create bend line.");
        return std::nullopt;
    }
    // A box from x -2 to 4 gives xm = 1; with y from 0 to 10 the probe runs from -1 to 11, so that
    // it crosses edges on the box border instead of ending on them.
    const double xm = box.lower.x() + 0.5 * (box.upper.x() - box.lower.x());
    const Segment probe(xm, box.lower.y() - probeOverhang, xm, box.upper.y() + probeOverhang);
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    // Only the outermost meeting points count, and holes are ignored: crossings at y 2, 5, 7 and 9
    // give one line from 2 to 9, gap included.
    for (const auto &contour : contours) {
        for (const Segment &s : contour.outerPolygon.path) {
            if (!vngeo::d2::intersects(probe, s, false, false, lineTolerance)) {
                continue;
            }
            const auto found = vngeo::d2::intersections(probe, s, lineTolerance);
            for (const auto &p : {found.first, found.second}) {
                if (p) {
                    lo = std::min(lo, p->y());
                    hi = std::max(hi, p->y());
                }
            }
        }
    }
    if (lo > hi) {
        lo = box.lower.y() - probeOverhang;
        hi = box.upper.y() + probeOverhang;
    }
    return vngeo::d2::transformed(Segment(xm, lo, xm, hi), frame);
}

std::vector<Segment> clipBendLine(const Segment &line, const std::vector<InnerOuterPolygon> &contours)
{
    std::vector<Point2d> points;
    const IntersectionCollector collect(line, points);
    for (const auto &contour : contours) {
        collect(contour.outerPolygon);
        for (const Polygon &hole : contour.innerPolygons) {
            collect(hole);
        }
    }
    points.push_back(line.from);
    points.push_back(line.to);
    // Squared distance from line.from gives the order along the line, which the merging and the
    // pairing of neighbours below rely on.
    std::sort(points.begin(), points.end(), [&](const Point2d &a, const Point2d &b) {
        return vngeo::squaredDistance(a, line.from) < vngeo::squaredDistance(b, line.from);
    });
    std::vector<Point2d> kept;
    for (const Point2d &p : points) {
        if (kept.empty() || vngeo::squaredDistance(p, kept.back()) >= samePointSquared) {
            kept.push_back(p);
        }
    }
    // Even the two ends count as one point here, as they lie closer together than 1e-4.
    if (kept.size() < 2) {
        return {};
    }
    // Nothing crosses the line between its ends, so it comes back whole without an inside test,
    // also when there are no contours.
    if (kept.size() == 2) {
        return {line};
    }
    std::vector<Segment> result;
    std::optional<std::pair<Point2d, Point2d>> run;
    for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
        // No crossing lies between neighbours, so the midpoint speaks for the whole stretch.
        // Points at 0, 2, 5, 7 and 10, with a contour from 2 to 10 and a hole from 5 to 7, give
        // two lines: 2 to 5 and 7 to 10.
        const isInsideInnerOuterPolygon inside(vngeo::midpoint(kept[k], kept[k + 1]));
        if (std::none_of(contours.begin(), contours.end(), inside)) {
            continue;
        }
        // Adjoining inside stretches become one line, such as where two contours share an edge.
        if (run && vngeo::squaredDistance(run->second, kept[k]) < samePointSquared) {
            run->second = kept[k + 1];
            continue;
        }
        if (run) {
            result.emplace_back(run->first, run->second);
        }
        run = std::pair(kept[k], kept[k + 1]);
    }
    if (run) {
        result.emplace_back(run->first, run->second);
    }
    return result;
}

} // namespace zorv::cam
