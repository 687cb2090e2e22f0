/*
 * Makes new segments from existing ones by splitting, joining, moving, turning, mapping and
 * scaling. Results are rebuilt through the constructors, so that length and, for arcs, centre and
 * radius fit the new ends. Joining takes two steps: canMerge decides whether b continues a, and
 * merged then joins them without testing again.
 */
#include "vngeo/d2/segment.hpp"

#include "d2/internal.hpp"

#include <cmath>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// The straightness that a line junction needs to merge, whatever the caller's tolerance.
constexpr double straightJunction = 1e-4;

// Rebuilds s on mapped points: lines by the line constructor, arcs by the arc fit with
// the mapped centre as proposal; undefined segments keep their kind.
template <typename Map>
Segment mappedSegment(const Segment &s, Map map, Segment::Type arcType)
{
    if (s.type == Segment::Type::line) {
        return Segment(map(s.from), map(s.to));
    }
    if (isArc(s)) {
        return Segment(map(s.from), map(s.to), map(s.center), arcType);
    }
    // Only the points are mapped here; radius and length stay as copied.
    Segment r = s;
    r.from = map(s.from);
    r.to = map(s.to);
    r.center = map(s.center);
    return r;
}

} // namespace

// The point is used as given and not moved onto s. Keep it away from the ends of an arc: a part
// whose ends coincide is built as a full circle.
std::pair<Segment, Segment> split(const Segment &s, Point2d p)
{
    if (s.type == Segment::Type::line) {
        return {Segment(s.from, p), Segment(p, s.to)};
    }
    return {Segment(s.from, p, s.center, s.type), Segment(p, s.to, s.center, s.type)};
}

bool canMerge(const Segment &a, const Segment &b, double tolerance)
{
    const double t = tolerance;
    if (a.type != b.type) {
        return false;
    }
    if (a.type == Segment::Type::line) {
        return canMergeLines(a.from, a.to, b.from, b.to, t);
    }
    // The order counts: b has to start where a ends.
    if (!within(b.from, a.to, t)) {
        return false;
    }
    if (coincide(a.from, a.to) || coincide(b.from, b.to)) {
        return false; // full circles
    }
    if (std::abs(a.radius - b.radius) >= t || !within(a.center, b.center, t)) {
        return false;
    }
    // Accepted before the test below, which would refuse both cases since these points lie on a: b
    // closing the circle at a's start, and b shorter than the tolerance.
    if (within(b.to, a.from, t) || within(b.to, a.to, t)) {
        return true;
    }
    // b must not run back over a.
    return !isNear(a, b.to, t, usualTolerance);
}

bool canMergeLines(Point2d aFrom, Point2d aTo, Point2d bFrom, Point2d bTo, double tolerance)
{
    // A second line that returns to the start of the first leaves no line over both to measure
    // against.
    if (!within(bFrom, aTo, tolerance) || coincide(aFrom, bTo)) {
        return false;
    }
    // The common end near the line over both, as Segment::isNear measures it.
    const SquaredLineDistance d = squaredDistanceFromLine(aFrom, bTo, aTo);
    // Compared without dividing, so a zero denominator refuses the merge. From (0, 0) over (1, 0)
    // to (2, 0.0001) the junction is 5e-5 off the line and passes; to (2, 0.001) it is 5e-4 off
    // and fails.
    return straightJunction * straightJunction * d.denominator > d.numerator;
}

// Takes only the end from b; for arcs a's centre is the proposal for the new fit.
Segment merged(const Segment &a, const Segment &b)
{
    if (a.type == Segment::Type::line) {
        return Segment(a.from, b.to);
    }
    return Segment(a.from, b.to, a.center, a.type);
}

Segment translated(const Segment &s, double dx, double dy)
{
    return mappedSegment(s, [&](Point2d p) { return add(p, dx, dy); }, s.type);
}

// Turns about the origin, counterclockwise for a positive angle in radians.
Segment rotated(const Segment &s, double angle)
{
    const double c = std::cos(angle);
    const double sn = std::sin(angle);
    return mappedSegment(
        s, [&](Point2d p) { return Point2d(p.x() * c - p.y() * sn, p.x() * sn + p.y() * c); }, s.type);
}

Segment transformed(const Segment &s, const CoordinateSystem<double, 2> &cs)
{
    Segment::Type type = s.type;
    // A negative determinant means a mirrored system, which reverses the turning sense; with the
    // old type the arc would cover the other part of its circle.
    if (determinant(cs.unitaryMatrix) < 0) {
        if (type == Segment::Type::arcCcw) {
            type = Segment::Type::arcCw;
        } else if (type == Segment::Type::arcCw) {
            type = Segment::Type::arcCcw;
        }
    }
    return mappedSegment(s, [&](Point2d p) { return mapToParent(cs, p); }, type);
}

std::optional<Segment> scaled(const Segment &s, double factor)
{
    const Point2d a(factor * s.from.x(), factor * s.from.y());
    const Point2d b(factor * s.to.x(), factor * s.to.y());
    // Distinct ends that fall together would turn an arc into a full circle, so nothing is
    // returned. Full circles have coinciding ends from the start and pass.
    if (!coincide(s.from, s.to) && coincide(a, b)) {
        return std::nullopt;
    }
    if (s.type == Segment::Type::line) {
        return Segment(a, b);
    }
    // The type holds for negative factors too, since they amount to a half turn and not a mirror
    // image.
    return Segment(a, b, Point2d(factor * s.center.x(), factor * s.center.y()), s.type);
}

} // namespace vngeo::d2
