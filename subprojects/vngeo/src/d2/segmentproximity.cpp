#include "vngeo/d2/segment.hpp"

#include "d2/internal.hpp"

#include <cmath>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// cos^2 of about 15.18 degrees: the widest angle between chords that still counts as
// parallel.
constexpr double nearlyParallelCosSquared = 0.9314189814506112;

// Inside the ring of half-width t around the arc's circle (strictly).
bool inRing(const Segment &s, Point2d p, double t)
{
    const double m = dist2(p, s.center);
    if (m >= sq(t + s.radius)) {
        return false;
    }
    if (s.radius > t && m <= sq(s.radius - t)) {
        return false;
    }
    return true;
}

// Whether p, seen from the centre, lies in the angular range that the arc sweeps, by the
// angles of the three points.
bool inAngularRangeByAngles(const Segment &s, Point2d p)
{
    const double a0 = angleOf(s.from, s.center);
    double end = angleOf(s.to, s.center);
    if (a0 > end) {
        end += twoPi;
    }
    double ap = angleOf(p, s.center);
    if (a0 > ap) {
        ap += twoPi;
    }
    return s.type == Segment::Type::arcCcw ? ap <= end : ap >= end;
}

} // namespace

// inAngularRangeByAngles by the signs of cross products, where none of the three
// directions lies so near another's line that the sign could differ from the angles'
// order; the angles decide the rest (and every value that is not finite).
bool Internal::inAngularRange(const Segment &s, Point2d p)
{
    const double ux = s.from.x() - s.center.x();
    const double uy = s.from.y() - s.center.y();
    const double vx = s.to.x() - s.center.x();
    const double vy = s.to.y() - s.center.y();
    const double wx = p.x() - s.center.x();
    const double wy = p.y() - s.center.y();
    // Squared lengths and crosses: a sine below 1e-12 is not clear.
    const double u = ux * ux + uy * uy;
    const double v = vx * vx + vy * vy;
    const double w = wx * wx + wy * wy;
    constexpr double clear = 1e-24;
    const double uw = crossOf(ux, uy, wx, wy);
    const double wv = crossOf(wx, wy, vx, vy);
    const double uv = crossOf(ux, uy, vx, vy);
    if (!(uw * uw > clear * u * w) || !(wv * wv > clear * w * v)) {
        return inAngularRangeByAngles(s, p);
    }
    bool withinCcw = false;
    if (uv * uv > clear * u * v) {
        // Counter-clockwise from `from`: within a sweep below a half turn p lies left of
        // both ends' directions; beyond a half turn it lies outside only if right of both.
        withinCcw = uv > 0 ? uw > 0 && wv > 0 : uw > 0 || wv > 0;
    } else if (ux * vx + uy * vy < 0 && (uw > 0) == (wv > 0)) {
        // A half turn (a buffer's cap): the side of the line through the ends.
        withinCcw = uw > 0;
    } else {
        return inAngularRangeByAngles(s, p);
    }
    return s.type == Segment::Type::arcCcw ? withinCcw : !withinCcw;
}

namespace {

bool pointNear(const Segment &s, Point2d p, double t, double closureSquared)
{
    if (s.type == Segment::Type::line) {
        const SquaredLineDistance d = squaredDistanceFromLine(s, p);
        return t * t * d.denominator > d.numerator;
    }
    if (!isArc(s)) {
        return false;
    }
    if (!inRing(s, p, t)) {
        return false;
    }
    if (dist2(s.from, s.to) < closureSquared) {
        return true;
    }
    if (within(p, s.from, t) || within(p, s.to, t)) {
        return true;
    }
    return Internal::inAngularRange(s, p);
}

bool anySampleNear(const Segment &sampled, const Segment &other, double t, double ct)
{
    for (const Point2d &p : discretize(sampled)) {
        if (isNear(other, p, t, ct)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isNear(const Segment &s, Point2d p, double tolerance, double closureTolerance)
{
    return pointNear(s, p, tolerance, closureTolerance * closureTolerance);
}

bool Segment::isNear(Point2d p, double tolerance) const
{
    return pointNear(*this, p, tolerance, coincidentSquared);
}

bool Segment::isNearInterior(Point2d p, double tolerance) const
{
    const double t = tolerance;
    if (within(p, from, t) || within(p, to, t)) {
        return false;
    }
    if (type == Type::line) {
        const SquaredLineDistance d = squaredDistanceFromLine(*this, p);
        return d.between && t * t * d.denominator > d.numerator;
    }
    if (!isArc(*this)) {
        return false;
    }
    if (!inRing(*this, p, t)) {
        return false;
    }
    if (coincide(from, to)) {
        return true;
    }
    return Internal::inAngularRange(*this, p);
}

bool isNear(const Segment &a, const Segment &b, double tolerance, double closureTolerance)
{
    const double t = tolerance;
    const double ct = closureTolerance;
    const bool aLine = a.type == Segment::Type::line;
    const bool bLine = b.type == Segment::Type::line;
    if (aLine && bLine) {
        return isNear(a, b.from, t, ct) || isNear(a, b.to, t, ct) || isNear(b, a.from, t, ct)
            || isNear(b, a.to, t, ct);
    }
    if (aLine) {
        return anySampleNear(b, a, t, ct);
    }
    if (isArc(a) && isArc(b)) {
        if (dist2(a.center, b.center) >= sq(t + a.radius + b.radius)) {
            return false;
        }
        return anySampleNear(a, b, t, ct);
    }
    if (bLine) {
        return anySampleNear(a, b, t, ct);
    }
    return false;
}

bool areNearlyParallel(const Segment &a, const Segment &b)
{
    const double ax = a.to.x() - a.from.x();
    const double ay = a.to.y() - a.from.y();
    const double bx = b.to.x() - b.from.x();
    const double by = b.to.y() - b.from.y();
    const double d = ax * bx + ay * by;
    return d * d >= (ax * ax + ay * ay) * (bx * bx + by * by) * nearlyParallelCosSquared;
}

bool isEqual(const Segment &a, const Segment &b, double tolerance)
{
    if (a.type != b.type) {
        return false;
    }
    if (!within(a.from, b.from, tolerance) || !within(a.to, b.to, tolerance)) {
        return false;
    }
    return !isArc(a) || within(a.center, b.center, tolerance);
}

bool isEqual(const Segment &a, const Segment &b, double dx, double dy, double tolerance)
{
    if (a.type != b.type) {
        return false;
    }
    if (!within(add(a.from, dx, dy), b.from, tolerance) || !within(add(a.to, dx, dy), b.to, tolerance)) {
        return false;
    }
    return !isArc(a) || within(add(a.center, dx, dy), b.center, tolerance * a.radius);
}

} // namespace vngeo::d2
