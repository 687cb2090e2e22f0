#include "intpolygon/intconversion.hpp"

#include "nesting/api/globalsettings.hpp"
#include "intpolygon/intinternal.hpp"
#include "intpolygon/intring.hpp"
#include "intpolygon/minkowski.hpp"
#include "intpolygon/outlinerepair.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace vngeo::d2 {

namespace {

// An edge counts as oblique when both components of its unit direction exceed this.
constexpr double obliqueComponent = 1e-4;
// Sampling tolerances of parts: never below the floor, at most this share of the part's
// smaller side.
constexpr double partToleranceFloor = 0.1;
constexpr double partToleranceShare = 0.035;

Point2d asPoint2d(const IntPoint &p)
{
    return Point2d(static_cast<double>(p.x), static_cast<double>(p.y));
}

bool qualifiesForSplitting(const Segment &s, double threshold)
{
    if (s.type != Segment::Type::line) {
        return false;
    }
    const double dx = s.to.x() - s.from.x();
    const double dy = s.to.y() - s.from.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    return std::abs(dx / length) > obliqueComponent && std::abs(dy / length) > obliqueComponent && length > threshold;
}

// The farthest that a box reaches from the origin along either axis; not-a-number when a
// coordinate is none.
double reachOf(const Box2d &box)
{
    const double far = std::max({std::abs(box.lower.x()), std::abs(box.lower.y()), std::abs(box.upper.x()),
                                 std::abs(box.upper.y())});
    const bool numbers = !std::isnan(box.lower.x() + box.lower.y() + box.upper.x() + box.upper.y());
    return numbers ? far : std::numeric_limits<double>::quiet_NaN();
}

// The farthest that the outline or a hole of the polygon reaches from the origin.
double reachOf(const InnerOuterPolygon &polygon)
{
    double reach = reachOf(polygon.outerPolygon.boundingBox());
    for (const Polygon &hole : polygon.innerPolygons) {
        if (!hole.path.empty()) {
            reach = std::max(reach, reachOf(hole.boundingBox()));
        }
    }
    return reach;
}

// Refuses what reaches farther than gridReach from the grid's origin at scale s, naming
// what it is. A boundary without extent has no grid to check against.
void checkGridReach(double reach, double s, const char *what)
{
    if (!std::isfinite(s) || reach * s <= gridReach) {
        return;
    }
    std::ostringstream text;
    text << "nesting: " << what << " reaches " << reach << " from the grid's origin, beyond the " << gridReach / s
         << " that the integer grid of a boundary this size holds";
    throw VNexception(text.str());
}

} // namespace

Point2d partGridOrigin(const InnerOuterPolygon &part, double s)
{
    const Box2d &box = part.outerPolygon.boundingBox();
    // Grids coarser than the length unit (1/s whole) keep whole multiples of 1/s whole.
    const double step = s >= 1 ? 1.0 : std::round(1 / s);
    // Rounded down, not to the nearest: a shift by whole steps shifts the point with it.
    const auto middle = [step](double lower, double upper) { return step * std::floor(0.5 * (lower + upper) / step); };
    return {middle(box.lower.x(), box.upper.x()), middle(box.lower.y(), box.upper.y())};
}

IntegerRing densifyRing(const IntegerRing &ring, bool shrink)
{
    if (ring.size() < 2) {
        return ring;
    }
    Path edges;
    edges.reserve(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto [start, end] = ringEdge(ring, static_cast<std::uint32_t>(i));
        edges.emplace_back(asPoint2d(start), asPoint2d(end));
    }
    const Polygon polygon(edges);
    const Box2d &box = polygon.boundingBox();
    const double width = box.upper.x() - box.lower.x();
    const double height = box.upper.y() - box.lower.y();
    const double diagonal = std::sqrt(width * width + height * height);
    const double threshold = diagonal / 2;
    if (std::none_of(polygon.path.begin(), polygon.path.end(),
                     [&](const Segment &s) { return qualifiesForSplitting(s, threshold); })) {
        return ring;
    }

    Path split;
    split.reserve(polygon.path.size() * 10);
    for (const Segment &s : polygon.path) {
        if (!qualifiesForSplitting(s, threshold)) {
            split.push_back(s);
            continue;
        }
        const auto pieces = static_cast<int>(std::floor(10.0 * s.length / diagonal));
        const double step = s.length / pieces;
        Point2d current = s.from;
        for (int k = 0; k < pieces; ++k) {
            // The last piece ends on the segment's end exactly, so that its integral
            // vertex stays where it is.
            Point2d end = s.to;
            if (k + 1 < pieces) {
                const Vector2d towards = s.to - current;
                end = current + towards * (step / norm(towards));
            }
            split.emplace_back(current, end);
            current = end;
        }
    }
    const Polygon densified(split);
    const std::size_t m = densified.path.size();
    if (m == ring.size()) {
        return ring;
    }

    const int orientation = ringOrientation(ring);
    IntegerRing out;
    out.reserve(m);
    for (std::size_t k = 0; k < m; ++k) {
        const Point2d &p = densified.path[k].from;
        const Point2d &previous = densified.path[(k + m - 1) % m].from;
        const Point2d &next = densified.path[(k + 1) % m].from;
        const IntPoint q = roundVertex(p.x(), p.y(), 1.0, previous.x(), previous.y(), next.x(), next.y(),
                                       orientation == 1, shrink);
        if (out.empty() || (!(q == out.back()) && !(q == out.front()))) {
            out.push_back(q);
        }
    }
    if (ringOrientation(out) == orientation) {
        return toSimpleRing(out);
    }
    return ring;
}

double partSamplingTolerance(double contourTolerance, double width, double height)
{
    if (contourTolerance <= partToleranceFloor) {
        return partToleranceFloor;
    }
    return std::max(partToleranceFloor, std::min(contourTolerance, partToleranceShare * std::min(width, height)));
}

IntegerPolygon integerPartPolygon(const InnerOuterPolygon &part, const CoordinateSystem<double, 2> &placement,
                                  const vnnest::api::GlobalSettings &settings)
{
    InnerOuterPolygon copy;
    copy.outerPolygon = part.outerPolygon;
    if (settings.keepHoles) {
        copy.innerPolygons = part.innerPolygons;
    }
    const InnerOuterPolygon placed = transformed(std::move(copy), placement);

    const Box2d &boundaryBox = settings.boundary.polygon.boundingBox();
    const double boundaryWidth = boundaryBox.upper.x() - boundaryBox.lower.x();
    const double boundaryHeight = boundaryBox.upper.y() - boundaryBox.lower.y();
    const Box2d &partBox = placed.outerPolygon.boundingBox();
    const double partWidth = partBox.upper.x() - partBox.lower.x();
    const double partHeight = partBox.upper.y() - partBox.lower.y();
    const double s = integerScaleForSide(std::max(boundaryWidth, boundaryHeight));
    // A part as wide as the sheet, up to the residue of its rotation, still fits.
    if ((partWidth - boundaryWidth) * s > gridSnapTolerance || (partHeight - boundaryHeight) * s > gridSnapTolerance) {
        return {};
    }
    checkGridReach(reachOf(placed), s, "a part's contour, moved onto the grid,");
    // Grown by half the distance on each side, the part would be wider than the boundary:
    // no place holds it, and the growth itself may lie beyond the grid.
    const double halfDistance = 0.5 * settings.nestingDistance * s;
    if (2 * halfDistance > integerScaleSpan) {
        return {};
    }
    const double tolerance = partSamplingTolerance(settings.contourTolerance, partWidth, partHeight);

    const IntegerPolygon outline = stripPositions(toIntegerPolygonWithHoles(placed, false, tolerance, s));
    // A part that vanishes on the grid stays empty: growing nothing by a square would
    // give the square.
    if (outline.outer.empty()) {
        return {};
    }
    // Rounded up: two grown parts that merely touch must still be the full distance apart.
    const std::int32_t halfWidth = Internal::saturatedInt32(std::ceil(halfDistance));
    const IntegerPolygon grown = offsetPolygon(0, outline, PolygonOffset{std::in_place_index<1>, halfWidth});

    IntegerPolygon simple;
    simple.holes.reserve(grown.holes.size());
    for (const IntegerRing &hole : grown.holes) {
        simple.holes.push_back(toSimpleRing(hole));
    }
    simple.outer = toSimpleRing(grown.outer);
    const IntegerPolygon cleaned = simplifyPolygonWithHoles(simple);

    IntegerPolygon result;
    result.holes.reserve(cleaned.holes.size());
    for (const IntegerRing &hole : cleaned.holes) {
        result.holes.push_back(densifyRing(hole, true));
    }
    result.outer = densifyRing(cleaned.outer, false);
    return result;
}

IntegerRing integerBoundaryRing(const vnnest::api::GlobalSettings &settings)
{
    const Polygon &boundary = settings.boundary.polygon;
    const double s = integerScaleFactor(boundary);
    checkGridReach(reachOf(boundary.boundingBox()), s, "the boundary");
    const Polygon counterClockwise = oriented(Polygon(std::vector<Segment>(boundary.path)), 1);
    const PositionedRing ring = toIntegerRing(counterClockwise, true, settings.contourTolerance, s);
    return removeCollinearPoints(ring.points);
}

} // namespace vngeo::d2
