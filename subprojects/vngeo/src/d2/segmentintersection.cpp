#include "vngeo/d2/segment.hpp"

#include "d2/internal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// A raw cross product of the chords below this counts as parallel lines.
constexpr double parallelCross = 1e-6;
// An infinite line that passes farther than sqrt(r^2 + this) from the centre cannot
// meet the circle; absolute, independent of the tolerance.
constexpr double lineCircleSlack = 0.1;
// Line parameters a little outside [0, 1] are still tried against the tolerance.
constexpr double parameterSlack = 1e-5;
// Radial test lines reach this many radii beyond their point.
constexpr double farReach = 20000;

bool near(const Segment &s, Point2d p, double t)
{
    return isNear(s, p, t, usualTolerance);
}

// At least t away from both ends of s and near s.
bool nearAwayFromEnds(const Segment &s, Point2d p, double t)
{
    return !within(p, s.from, t) && !within(p, s.to, t) && near(s, p, t);
}

bool lineRule(const Segment &a, const Segment &b, bool e1, bool e2, double t)
{
    const double ax = a.to.x() - a.from.x();
    const double ay = a.to.y() - a.from.y();
    const double bx = b.to.x() - b.from.x();
    const double by = b.to.y() - b.from.y();
    const double c = crossOf(ax, ay, bx, by);
    if (std::abs(c) < parallelCross) {
        if (e1 || e2) {
            return nearAwayFromEnds(a, b.from, t) || nearAwayFromEnds(a, b.to, t) || nearAwayFromEnds(b, a.from, t)
                || b.isNearInterior(a.to, t);
        }
        return near(a, b.from, t) || near(a, b.to, t) || near(b, a.from, t) || near(b, a.to, t);
    }
    const Point2d x = lineIntersection(a, b);
    if (e1 && (within(x, a.from, t) || within(x, a.to, t))) {
        return false;
    }
    if (e2 && (within(x, b.from, t) || within(x, b.to, t))) {
        return false;
    }
    return near(a, x, t) && near(b, x, t);
}

bool arcLineRule(const Segment &arc, bool e1, const Segment &line, bool e2, double t)
{
    const auto [p1, p2] = lineArcIntersections(arc, line, t);
    auto counts = [&](const std::optional<Point2d> &p) {
        return p && (!e1 || arc.isNearInterior(*p, t)) && (!e2 || line.isNearInterior(*p, t));
    };
    return counts(p1) || counts(p2);
}

bool arcRule(const Segment &a, const Segment &b, bool e1, bool e2, double t)
{
    const double v = dist2(a.center, b.center);
    const double ra = a.radius;
    const double rb = b.radius;
    if (v >= sq(t + ra + rb)) {
        return false;
    }
    if (v > sq(ra + rb - t)) {
        // The circles touch from outside within t: only end points count.
        if (e1 && e2) {
            return false;
        }
        if (e1) {
            return a.isNearInterior(b.from, t) || a.isNearInterior(b.to, t);
        }
        if (e2) {
            return b.isNearInterior(a.from, t) || b.isNearInterior(a.to, t);
        }
        return near(a, b.from, t) || near(a, b.to, t);
    }
    if (sq(ra - rb) > v) {
        return false; // one circle inside the other
    }
    const bool sameCentre = v < t * t;
    // Each arc must enter the disc of the other's circle. Arcs around one centre need no
    // such test: it would ask whether the shared centre lies on the arc, which depends on
    // where the arc happens to start, not on whether the arcs meet.
    if (!sameCentre
        && (!isNear(a, b.center, e1 ? rb : rb + t, t) || !isNear(b, a.center, e2 ? ra : ra + t, t))) {
        return false;
    }
    if (sameCentre) {
        if (e1 || e2) {
            return nearAwayFromEnds(a, b.from, t) || nearAwayFromEnds(a, b.to, t) || nearAwayFromEnds(b, a.from, t)
                || nearAwayFromEnds(b, a.to, t);
        }
        return near(a, b.from, t) || near(a, b.to, t) || near(b, a.from, t) || near(b, a.to, t);
    }
    const auto [plus, minus] = circleIntersections(a.center, ra, b.center, rb);
    auto counts = [&](Point2d p) {
        const bool onA = e1 ? a.isNearInterior(p, t) : near(a, p, t);
        const bool onB = e2 ? b.isNearInterior(p, t) : near(b, p, t);
        return onA && onB;
    };
    return counts(plus) || counts(minus);
}

void addCandidate(IntersectionPoints &result, Point2d p, double t)
{
    if (!result.first) {
        result.first = p;
    } else if (!result.second && !within(p, *result.first, t)) {
        result.second = p;
    }
}

IntersectionPoints lineLineIntersections(const Segment &a, const Segment &b, double t)
{
    const bool fa1 = near(b, a.from, t);
    const bool fa2 = near(b, a.to, t);
    const bool fb1 = near(a, b.from, t);
    const bool fb2 = near(a, b.to, t);
    if (areNearlyParallel(a, b) && (fa1 || fa2 || fb1 || fb2)) {
        const double ax = a.to.x() - a.from.x();
        const double ay = a.to.y() - a.from.y();
        const double bx = b.to.x() - b.from.x();
        const double by = b.to.y() - b.from.y();
        const double na = std::sqrt(ax * ax + ay * ay);
        const double nb = std::sqrt(bx * bx + by * by);
        const double s = ax * bx + ay * by >= 0 ? 1.0 : -1.0;
        const double wx = ax / na + s * bx / nb;
        const double wy = ay / na + s * by / nb;
        struct Candidate
        {
            Point2d p;
            bool flagged;
            double key;
        };
        Candidate c[4] = {{a.from, fa1, 0}, {a.to, fa2, 0}, {b.from, fb1, 0}, {b.to, fb2, 0}};
        for (auto &candidate : c) {
            candidate.key = candidate.p.x() * wx + candidate.p.y() * wy;
        }
        // Stable insertion sort: equal keys keep their order.
        for (int i = 1; i < 4; ++i) {
            for (int j = i; j > 0 && c[j].key < c[j - 1].key; --j) {
                std::swap(c[j], c[j - 1]);
            }
        }
        const Candidate &m1 = c[1];
        const Candidate &m2 = c[2];
        if (!m1.flagged) {
            return {m2.p, std::nullopt};
        }
        if (!m2.flagged) {
            return {m1.p, std::nullopt};
        }
        if (within(m1.p, m2.p, t)) {
            return {m1.p, std::nullopt};
        }
        return {m1.p, m2.p};
    }
    if (intersects(a, b, false, false, t)) {
        return {lineIntersection(a, b), std::nullopt};
    }
    return {};
}

IntersectionPoints arcArcIntersections(const Segment &a, const Segment &b, double t, bool exchanged)
{
    IntersectionPoints result;
    if (intersects(a, b, false, false, t)) {
        if (within(a.center, b.center, t)) {
            // Both arcs lie on one circle.
            if (near(a, b.from, t) || near(b, a.to, t) || near(b, a.from, t) || near(a, b.to, t)) {
                if (!b.isNearInterior(a.from, t) && !b.isNearInterior(a.to, t)) {
                    const bool fromNear = near(a, b.from, t);
                    if (fromNear && near(a, b.to, t)) {
                        result = {b.from, b.to};
                    } else {
                        result.first = fromNear ? b.from : b.to;
                    }
                } else if (!a.isNearInterior(b.from, t) && !a.isNearInterior(b.to, t)) {
                    if (!exchanged) {
                        return arcArcIntersections(b, a, t, true);
                    }
                } else {
                    result = {b.isNearInterior(a.from, t) ? a.from : a.to, a.isNearInterior(b.from, t) ? b.from : b.to};
                }
            }
        } else {
            const auto [plus, minus] = circleIntersections(a.center, a.radius, b.center, b.radius);
            const bool plusOnBoth = near(a, plus, t) && near(b, plus, t);
            const bool minusOnBoth = near(a, minus, t) && near(b, minus, t);
            if (plusOnBoth) {
                result.first = plus;
                if (minusOnBoth && !within(minus, plus, t)) {
                    result.second = minus;
                }
            } else if (minusOnBoth) {
                result.first = minus;
            }
        }
    }
    // End points of either arc that lie on the other.
    const std::pair<Point2d, const Segment *> ends[4] = {{a.from, &b}, {a.to, &b}, {b.from, &a}, {b.to, &a}};
    for (const auto &[p, other] : ends) {
        if (result.second) {
            break;
        }
        if (result.first && within(p, *result.first, t)) {
            continue;
        }
        if (near(*other, p, t)) {
            addCandidate(result, p, t);
        }
    }
    return result;
}

Segment lineTo(Point2d from, Point2d to)
{
    return Segment(from, to);
}

Point2d beyond(Point2d p, Point2d center, double radius)
{
    return Point2d(p.x() + farReach * radius * (p.x() - center.x()), p.y() + farReach * radius * (p.y() - center.y()));
}

// The least squared distance from an end of either segment to the other segment.
double endToSegmentSquared(const Segment &a, const Segment &b, double t)
{
    return std::min({squaredDistance(b, a.from, t), squaredDistance(b, a.to, t), squaredDistance(a, b.from, t),
                     squaredDistance(a, b.to, t)});
}

// Segments that do not meet are closest either at an end of one of them or at a pair of
// interior points joined by a common normal. For a line and an arc that normal runs
// through the centre perpendicular to the line; for two arcs along the line of centres.
double arcLineDistance(const Segment &c, const Segment &l, double t)
{
    double best = endToSegmentSquared(c, l, t);
    const double ux = l.to.x() - l.from.x();
    const double uy = l.to.y() - l.from.y();
    const double u2 = ux * ux + uy * uy;
    if (u2 > 0) {
        const double length = std::sqrt(u2);
        const Point2d normal(-uy / length, ux / length);
        for (const double side : {1.0, -1.0}) {
            const Point2d p(c.center.x() + side * c.radius * normal.x(), c.center.y() + side * c.radius * normal.y());
            const double k = (p.x() - l.from.x()) * ux + (p.y() - l.from.y()) * uy;
            if (k > 0 && k < u2 && near(c, p, t)) {
                best = std::min(best, sq((p.x() - l.from.x()) * normal.x() + (p.y() - l.from.y()) * normal.y()));
            }
        }
    }
    return std::sqrt(best);
}

double arcArcDistance(const Segment &a, const Segment &b, double t)
{
    double best = endToSegmentSquared(a, b, t);
    // Around one centre the closest points of arcs that do not meet include an end.
    if (!within(a.center, b.center, t)) {
        const Point2d u = unit(a.center, b.center);
        for (const double sideA : {1.0, -1.0}) {
            const Point2d pa(a.center.x() + sideA * a.radius * u.x(), a.center.y() + sideA * a.radius * u.y());
            if (!near(a, pa, t)) {
                continue;
            }
            for (const double sideB : {1.0, -1.0}) {
                const Point2d pb(b.center.x() + sideB * b.radius * u.x(), b.center.y() + sideB * b.radius * u.y());
                if (near(b, pb, t)) {
                    best = std::min(best, dist2(pa, pb));
                }
            }
        }
    }
    return std::sqrt(best);
}

// Every contact that the rules below accept lies within the tolerance of both segments,
// so segments whose boxes (an arc's whole circle) are farther apart than that cannot
// meet. The margin of twice the tolerance absorbs rounding; comparisons with NaN keep
// the pair for the full test.
bool areReachBoxesApart(const Segment &a, const Segment &b, double t)
{
    struct Reach
    {
        double minX, minY, maxX, maxY;
    };
    auto reach = [](const Segment &s) {
        if (isArc(s)) {
            const double r = std::abs(s.radius);
            return Reach{s.center.x() - r, s.center.y() - r, s.center.x() + r, s.center.y() + r};
        }
        return Reach{std::min(s.from.x(), s.to.x()), std::min(s.from.y(), s.to.y()), std::max(s.from.x(), s.to.x()),
                     std::max(s.from.y(), s.to.y())};
    };
    const Reach ra = reach(a);
    const Reach rb = reach(b);
    const double m = 2 * std::abs(t);
    return ra.maxX + m < rb.minX || rb.maxX + m < ra.minX || ra.maxY + m < rb.minY || rb.maxY + m < ra.minY;
}

} // namespace

Point2d lineIntersection(const Segment &a, const Segment &b)
{
    const double ax = a.to.x() - a.from.x();
    const double ay = a.to.y() - a.from.y();
    const double bx = b.to.x() - b.from.x();
    const double by = b.to.y() - b.from.y();
    const double s = crossOf(ax, ay, a.from.x() - b.from.x(), a.from.y() - b.from.y()) / crossOf(ax, ay, bx, by);
    return Point2d(b.from.x() + s * bx, b.from.y() + s * by);
}

IntersectionPoints lineArcIntersections(const Segment &arc, const Segment &line, double tolerance)
{
    const Point2d a = line.from;
    const Point2d c = arc.center;
    const double r = arc.radius;
    const double ex = line.to.x() - a.x();
    const double ey = line.to.y() - a.y();
    const double g = ex * ex + ey * ey;
    const double h = ex * (a.y() - c.y()) - ey * (a.x() - c.x());
    const double d = r * r * g - h * h;
    if (d < -lineCircleSlack * g) {
        return {};
    }
    const double q = (c.x() - a.x()) * ex + (c.y() - a.y()) * ey;
    const double s = std::sqrt(std::max(d, 0.0));
    std::optional<Point2d> accepted[2];
    const double parameters[2] = {(q - s) / g, (q + s) / g};
    for (int i = 0; i < 2; ++i) {
        const double u = parameters[i];
        if (!(u > -parameterSlack && u < 1 + parameterSlack)) {
            continue;
        }
        const Point2d p(a.x() + u * ex, a.y() + u * ey);
        if (isNear(arc, p, tolerance, usualTolerance) && isNear(line, p, tolerance, usualTolerance)) {
            accepted[i] = p;
        }
    }
    if (accepted[0] && accepted[1]) {
        if (!within(*accepted[0], *accepted[1], tolerance)) {
            return {accepted[0], accepted[1]};
        }
        return {accepted[1], std::nullopt};
    }
    return {accepted[0] ? accepted[0] : accepted[1], std::nullopt};
}

bool intersects(const Segment &a, const Segment &b, bool excludeEnds1, bool excludeEnds2, double tolerance)
{
    const bool known = (a.type == Segment::Type::line || isArc(a)) && (b.type == Segment::Type::line || isArc(b));
    if (known && areReachBoxesApart(a, b, tolerance)) {
        return false;
    }
    return Internal::intersectsUnfiltered(a, b, excludeEnds1, excludeEnds2, tolerance);
}

bool Internal::intersectsUnfiltered(const Segment &a, const Segment &b, bool excludeEnds1, bool excludeEnds2,
                                    double tolerance)
{
    const bool aLine = a.type == Segment::Type::line;
    const bool bLine = b.type == Segment::Type::line;
    if (aLine && bLine) {
        return lineRule(a, b, excludeEnds1, excludeEnds2, tolerance);
    }
    if (aLine && isArc(b)) {
        return arcLineRule(b, excludeEnds2, a, excludeEnds1, tolerance);
    }
    if (bLine && isArc(a)) {
        return arcLineRule(a, excludeEnds1, b, excludeEnds2, tolerance);
    }
    if (aLine || bLine) {
        return false; // an undefined segment against a line
    }
    return arcRule(a, b, excludeEnds1, excludeEnds2, tolerance);
}

IntersectionPoints intersections(const Segment &a, const Segment &b, double tolerance)
{
    const double d0 = dist2(a.from, b.from);
    const bool aLine = a.type == Segment::Type::line;
    const bool bLine = b.type == Segment::Type::line;
    if (isArc(a) && isArc(b)) {
        if (d0 > 4 * sq(a.radius + b.radius)) {
            return {};
        }
        return arcArcIntersections(a, b, tolerance, false);
    }
    if (isArc(a) && bLine) {
        if (d0 > sq(2 * a.radius + b.length)) {
            return {};
        }
        return lineArcIntersections(a, b, tolerance);
    }
    if (aLine && isArc(b)) {
        if (d0 > sq(2 * b.radius + a.length)) {
            return {};
        }
        return lineArcIntersections(b, a, tolerance);
    }
    if (aLine && bLine) {
        if (d0 > sq(a.length + b.length)) {
            return {};
        }
        return lineLineIntersections(a, b, tolerance);
    }
    return {};
}

double squaredDistance(const Segment &s, Point2d p, double tolerance)
{
    if (s.type == Segment::Type::line) {
        const SquaredLineDistance d = squaredDistanceFromLine(s, p);
        return d.numerator / d.denominator;
    }
    const double h = dist2(p, s.center);
    if (h < tolerance * tolerance) {
        return s.radius * s.radius;
    }
    // The nearest point is on the circle where the direction from the centre to p lies in
    // the arc's sweep, and an end otherwise. The sweep is told in coordinates relative to the
    // centre, so that an arc far from the origin decides as it does near it; a ray from the
    // centre through p, reaching far beyond the circle, still counts p's direction within the
    // tolerance of an end.
    if (Internal::inAngularRange(s, p)) {
        return sq(std::sqrt(h) - s.radius);
    }
    const Segment ray = lineTo(s.center, beyond(p, s.center, s.radius));
    if (intersects(ray, s, false, false, tolerance)) {
        return sq(std::sqrt(h) - s.radius);
    }
    return std::min(dist2(p, s.from), dist2(p, s.to));
}

double distance(const Segment &a, const Segment &b, double tolerance)
{
    const double t = tolerance;
    // The gap measures below look only at end points and radial lines; they cannot see
    // a contact in the interior of both segments.
    if (intersects(a, b, false, false, t)) {
        return 0;
    }
    const bool aLine = a.type == Segment::Type::line;
    const bool bLine = b.type == Segment::Type::line;
    if (aLine && bLine) {
        return std::sqrt(endToSegmentSquared(a, b, t));
    }
    if (aLine) {
        return arcLineDistance(b, a, t);
    }
    if (bLine) {
        return arcLineDistance(a, b, t);
    }
    return arcArcDistance(a, b, t);
}

} // namespace vngeo::d2
