/*
 * Builds line and arc segments, measures them, samples them as points and prints them. An arc is
 * stored redundantly, with ends, centre, radius and length, so the constructor passes the given
 * centre through a fit that makes them agree before the length is taken. Arc ends that coincide
 * stand for a full circle, and the code that works with sweeps tests for that first, because the
 * angles alone would give no sweep. Sampling goes from discretize through a count derived from the
 * length to a shared routine that appends evenly spaced points and can leave out the end.
 */
#include "vngeo/d2/segment.hpp"

#include "d2/internal.hpp"

#include <cmath>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// More samples than this cannot be held; longer segments are no real geometry.
constexpr double maxSampleCount = 1e8;

// The arc fit shared by every operation that makes an arc: turns a proposed centre into
// a centre and radius that put both ends on the circle, then measures the length.
void fitArc(Segment &s, Point2d proposal)
{
    const double c2 = dist2(s.from, s.to);
    // Coinciding ends put no limit on the centre, so the proposal is kept as it is and the radius
    // follows from it.
    if (c2 < coincidentSquared) {
        s.center = proposal;
        s.radius = std::sqrt(dist2(s.from, proposal));
    } else {
        // The radius is the mean of both distances. Ends (0, 0) and (14, 0) with proposal (5, 12)
        // are 13 and 15 away, so r = 14 and the centre moves to about (7, 12.12).
        const double r = (std::sqrt(dist2(s.from, proposal)) + std::sqrt(dist2(s.to, proposal))) / 2;
        // Twice r cannot be less than the chord by the triangle inequality, so apart from rounding
        // this holds when the proposal lies on the chord. Ends (0, 0) and (10, 0) with proposal
        // (3, 0) give r = 5 and the centre (5, 0).
        if (c2 >= 4 * r * r) {
            // The chord is at least a diameter: half circle on the chord.
            s.center = midpoint(s.from, s.to);
            s.radius = std::sqrt(c2) / 2;
        } else {
            s.radius = r;
            // Circles of radius r around both ends cross at the two possible centres, one on each
            // side of the chord. The one nearer the proposal keeps the arc on the intended side; a
            // tie goes to the left one.
            const auto [left, right] = circleIntersections(s.from, r, s.to, r);
            s.center = dist2(right, proposal) < dist2(left, proposal) ? right : left;
        }
    }
    // Has to come last: sweepAngle reads the fitted centre as well as the ends and the type.
    s.length = s.radius * std::abs(sweepAngle(s));
}

} // namespace

// Lines have no circle, so center and radius hold mere fillers. Equal ends are accepted and give
// length 0.
Segment::Segment(Point2d from, Point2d to)
    : from(from)
    , to(to)
    , center(0, 0)
    , radius(-1)
    , length(std::sqrt(dist2(from, to)))
    , type(Type::line)
{
}

Segment::Segment(double x1, double y1, double x2, double y2)
    : Segment(Point2d(x1, y1), Point2d(x2, y2))
{
}

// The type must be set before the fit, which needs the turning sense for the length. The stored
// centre can differ from the one given here.
Segment::Segment(Point2d from, Point2d to, Point2d center, Type type)
    : from(from)
    , to(to)
    , type(type)
{
    fitArc(*this, center);
}

// Keeps the given centre and radius exactly when both ends already lie on that circle; otherwise
// the fitting constructor decides. Use it to cut arcs from a known circle without the centre
// drifting.
Segment arcOnCircle(Point2d from, Point2d to, Point2d center, double radius, Segment::Type type)
{
    // Squared distances within a few units of rounding of the radius's square.
    const double r2 = radius * radius;
    // The slack grows with the circle: radius 1000 allows 1e-6 on the squared distance.
    const double slack = 1e-12 * r2;
    // Written as a negation so that a NaN radius goes to the fit too, like zero and negative ones.
    if (!(radius > 0) || std::abs(dist2(from, center) - r2) > slack || std::abs(dist2(to, center) - r2) > slack) {
        return Segment(from, to, center, type);
    }
    Segment s;
    s.from = from;
    s.to = to;
    s.center = center;
    s.radius = radius;
    s.type = type;
    if (coincide(from, to)) {
        s.length = radius * twoPi;
        return s;
    }
    // The angle between the ends' directions from the centre, as one arc tangent.
    const double fx = from.x() - center.x(), fy = from.y() - center.y();
    const double tx = to.x() - center.x(), ty = to.y() - center.y();
    // Cross and dot product give the signed angle between -pi and pi in one step, without
    // subtracting two rounded angles.
    double a = std::atan2(fx * ty - fy * tx, fx * tx + fy * ty);
    // Brings the angle to the sign of the turning sense. From (1, 0) to (0, -1) around the origin
    // a is -pi/2: clockwise keeps it, counterclockwise makes it 3 pi/2.
    if (type == Segment::Type::arcCcw ? a <= 0 : a >= 0) {
        a += type == Segment::Type::arcCcw ? twoPi : -twoPi;
    }
    s.length = radius * std::abs(a);
    return s;
}

// Signed result: positive for counterclockwise arcs, negative for clockwise ones, a whole turn
// when the ends coincide.
double sweepAngle(const Segment &s)
{
    if (coincide(s.from, s.to)) {
        return s.type == Segment::Type::arcCcw ? twoPi : -twoPi;
    }
    // The difference can jump where the angle wraps: from 170 to -170 degrees it is -340, which a
    // counterclockwise arc corrects to 20 and a clockwise one keeps.
    double a = angleOf(s.to, s.center) - angleOf(s.from, s.center);
    if (s.type == Segment::Type::arcCcw) {
        if (a <= 0) {
            a += twoPi;
        }
    } else if (s.type == Segment::Type::arcCw) {
        if (a >= 0) {
            a -= twoPi;
        }
    }
    return a;
}

// Finds the foot of the common chord on the line of centres, then steps k times the perpendicular
// to each side. Centres (0, 0) and (6, 0) with radii 5 give h = 36, foot (3, 0), k = 2/3 and the
// points (3, 4) and (3, -4). The first point is left of the direction from c1 to c2, which fitArc
// relies on for its names.
std::pair<Point2d, Point2d> circleIntersections(Point2d c1, double r1, Point2d c2, double r2)
{
    const double d2 = dist2(c1, c2);
    if (d2 == 0) {
        return {c1, c1}; // no defined answer for one centre; callers never pass it
    }
    const double h = r1 * r1 + d2 - r2 * r2;
    const double fx = c1.x() + (c2.x() - c1.x()) * h / (2 * d2);
    const double fy = c1.y() + (c2.y() - c1.y()) * h / (2 * d2);
    // Circles that do not meet make the root's argument negative; it is clamped to 0 and both
    // results are the foot itself. Callers must find out for themselves whether the circles meet.
    const double k = std::sqrt(std::max(0.0, 4 * d2 * r1 * r1 - h * h)) / (2 * d2);
    const double px = c1.y() - c2.y();
    const double py = c2.x() - c1.x();
    return {Point2d(fx + k * px, fy + k * py), Point2d(fx - k * px, fy - k * py)};
}

Box<double, 2> boundingBox(const Segment &s)
{
    Box<double, 2> box = boxOf(s.from, s.to);
    if (!isArc(s)) {
        return box;
    }
    const Point2d c = s.center;
    const double r = s.radius;
    // A full circle is handled here because its start and end directions agree: the span below
    // would be 0 and no axis point would count.
    if (coincide(s.from, s.to)) {
        box.lower = Point2d(c.x() - r, c.y() - r);
        box.upper = Point2d(c.x() + r, c.y() + r);
        return box;
    }
    // Axis directions as atan2 gives them: +x, +y, -x, -y.
    static constexpr double axisAngles[4] = {0.0, std::numbers::pi / 2, std::numbers::pi, -std::numbers::pi / 2};
    const double a0 = angleOf(s.from, c);
    const double a1 = angleOf(s.to, c);
    const bool ccw = s.type == Segment::Type::arcCcw;
    // Angle travelled from the start to the given direction in the arc's own sense, brought into
    // [0, 2 pi).
    auto offsetFromStart = [&](double angle) {
        double o = ccw ? angle - a0 : a0 - angle;
        while (o < 0) {
            o += twoPi;
        }
        while (o >= twoPi) {
            o -= twoPi;
        }
        return o;
    };
    // Same start and end direction with distinct ends: nothing is swept in between.
    const double span = offsetFromStart(a1);
    for (int k = 0; k < 4; ++k) {
        const double o = offsetFromStart(axisAngles[k]);
        // An arc reaches beyond its ends only where it crosses an axis direction. Counterclockwise
        // from 45 to 135 degrees the span is 90: +y at offset 45 counts, +x at offset 315 does
        // not. Offsets 0 and span are the ends, already in the box.
        if (o > 0 && o < span) {
            const double ax = k == 0 ? 1.0 : (k == 2 ? -1.0 : 0.0);
            const double ay = k == 1 ? 1.0 : (k == 3 ? -1.0 : 0.0);
            box = extended(box, Point2d(c.x() + r * ax, c.y() + r * ay));
        }
    }
    return box;
}

// The count includes the end even when withEnd is false: count 5 on a line from x = 0 to 8 gives
// 0, 2, 4, 6, and 8 only with the end. Points already in the vector stay.
void Internal::appendEquidistantPoints(const Segment &s, int count, bool withEnd, std::vector<Point2d> &points)
{
    if (count <= 0) {
        return;
    }
    points.push_back(s.from);
    if (count == 1) {
        return;
    }
    const double steps = count - 1;
    if (s.type == Segment::Type::line) {
        for (int k = 1; k < count - 1; ++k) {
            points.emplace_back(s.from.x() + k * (s.to.x() - s.from.x()) / steps,
                                s.from.y() + k * (s.to.y() - s.from.y()) / steps);
        }
    } else {
        const ArcSweep sweep = arcSweep(s);
        for (int k = 1; k < count - 1; ++k) {
            points.push_back(arcSamplePoint(s, sweep, k, steps));
        }
    }
    // The end is pushed as stored, not computed, so it carries no rounding.
    if (withEnd) {
        points.push_back(s.to);
    }
}

// Unlike sweepAngle, total is positive for both senses and the direction is kept apart in sense.
Internal::ArcSweep Internal::arcSweep(const Segment &arc)
{
    ArcSweep sweep;
    sweep.start = angleOf(arc.from, arc.center);
    sweep.total = twoPi;
    if (!coincide(arc.from, arc.to)) {
        const double a1 = angleOf(arc.to, arc.center);
        sweep.total = arc.type == Segment::Type::arcCcw ? a1 - sweep.start : sweep.start - a1;
        if (sweep.total <= 0) {
            sweep.total += twoPi;
        }
    }
    sweep.sense = arc.type == Segment::Type::arcCcw ? 1.0 : -1.0;
    return sweep;
}

std::vector<Point2d> equidistantPoints(const Segment &s, int count)
{
    std::vector<Point2d> points;
    // Clamped first, since a negative count would turn into a huge size.
    points.reserve(static_cast<std::size_t>(std::max(count, 0)));
    Internal::appendEquidistantPoints(s, count, true, points);
    return points;
}

double Internal::sampleMeasure(const Segment &s)
{
    double n = 2;
    if (s.type == Segment::Type::line) {
        // One step more than whole spacings fit, so no step exceeds the spacing. At a spacing of
        // 0.1, length 1.05 gives 10 + 2 = 12 points and 11 steps.
        n = std::floor(s.length / sampleSpacing) + 2;
    } else {
        const double q = sampleSpacing / 2 / s.radius;
        // A larger q means a chord longer than the diameter, for which asin has no value; n then
        // stays 2.
        if (q <= 1) {
            // The number of chords of length 0.1 that fit the arc, plus 2.
            n = std::floor(0.5 * s.length / (s.radius * std::asin(q))) + 2;
        }
    }
    if (!(n >= 2)) {
        n = 2; // negative, NaN or tiny measures: the start point alone
    }
    return n;
}

int Internal::sampleCount(const Segment &s)
{
    const double n = sampleMeasure(s);
    // Tested while still a double, because converting a value beyond the range of int is
    // undefined.
    if (n > maxSampleCount) {
        throw std::length_error("vngeo::d2::discretize: segment too long to sample");
    }
    return static_cast<int>(n);
}

void Internal::appendDiscretized(const Segment &s, std::vector<Point2d> &points)
{
    if (s.type == Segment::Type::undefined) {
        points.push_back(s.from);
        return;
    }
    // Leaves out the end point, so that joined segments appended one after another give each
    // junction once.
    appendEquidistantPoints(s, sampleCount(s), false, points);
}

std::vector<Point2d> discretize(const Segment &s)
{
    std::vector<Point2d> points;
    Internal::appendDiscretized(s, points);
    return points;
}

std::pair<Point2d, Point2d> extremePoints(const Segment &s, Point2d direction)
{
    std::vector<Point2d> candidates{s.from, s.to};
    if (isArc(s)) {
        const Point2d c = s.center;
        // The test line runs along the direction through the centre and must pass the circle on
        // both sides, so direction should have about unit length.
        const double reach = 2 * s.radius;
        const Segment diameter(Point2d(c.x() - reach * direction.x(), c.y() - reach * direction.y()),
                               Point2d(c.x() + reach * direction.x(), c.y() + reach * direction.y()));
        const auto [p1, p2] = lineArcIntersections(s, diameter, usualTolerance);
        if (p1) {
            candidates.push_back(*p1);
        }
        if (p2) {
            candidates.push_back(*p2);
        }
    }
    auto projection = [&](Point2d p) { return p.x() * direction.x() + p.y() * direction.y(); };
    Point2d lowest = candidates.front();
    Point2d highest = candidates.front();
    for (const Point2d &p : candidates) {
        // On equal projections the lowest point is the first candidate and the highest the last
        // one.
        if (projection(p) < projection(lowest)) {
            lowest = p;
        }
        if (projection(p) >= projection(highest)) {
            highest = p;
        }
    }
    return {lowest, highest};
}

bool isArcAboveStart(const Segment &s, double tolerance)
{
    // Directly above or below the centre the tangent is horizontal, so the arc bends toward the
    // centre and its side decides.
    if (std::abs(s.from.x() - s.center.x()) < tolerance) {
        return s.center.y() > s.from.y();
    }
    // Elsewhere the tangent decides: counterclockwise travel goes up to the right of the centre,
    // clockwise travel to the left.
    if (s.type == Segment::Type::arcCcw) {
        return s.from.x() > s.center.x();
    }
    return s.from.x() < s.center.x() && s.type == Segment::Type::arcCw;
}

bool isArcAboveEnd(const Segment &s, double tolerance)
{
    if (std::abs(s.to.x() - s.center.x()) < tolerance) {
        return s.center.y() > s.to.y();
    }
    // Looks back from the end, so the sides are swapped against isArcAboveStart: an arc that
    // arrives going down comes from above.
    if (s.type == Segment::Type::arcCcw) {
        return s.to.x() < s.center.x();
    }
    return s.to.x() > s.center.x() && s.type == Segment::Type::arcCw;
}

Point2d startDirection(const Segment &s)
{
    if (s.type == Segment::Type::line) {
        return unit(s.from, s.to);
    }
    // The radius direction turned a quarter in the arc's sense: w = (1, 0) gives (0, 1)
    // counterclockwise and (0, -1) clockwise.
    const Point2d w = unit(s.center, s.from);
    if (s.type == Segment::Type::arcCcw) {
        return Point2d(-w.y(), w.x());
    }
    return Point2d(w.y(), -w.x());
}

std::string toConstructorString(const Segment &s)
{
    if (s.type == Segment::Type::undefined) {
        return {};
    }
    std::ostringstream out;
    // More than the 17 digits that bring a double back exactly. The radius is not written, as the
    // constructor derives it from the centre.
    out.precision(20);
    out << "vngeo::d2::Segment(vngeo::Point2d(" << s.from.x() << ", " << s.from.y() << ")";
    out << ", vngeo::Point2d(" << s.to.x() << ", " << s.to.y() << ")";
    if (isArc(s)) {
        out << ", vngeo::Point2d(" << s.center.x() << ", " << s.center.y() << ")";
        out << ", vngeo::d2::Segment::Type::" << (s.type == Segment::Type::arcCcw ? "arcCcw" : "arcCw");
    }
    out << ")";
    return out.str();
}

std::ostream &operator<<(std::ostream &stream, Segment::Type type)
{
    switch (type) {
    case Segment::Type::undefined:
        return stream << "UNDEF";
    case Segment::Type::line:
        return stream << "Line";
    case Segment::Type::arcCcw:
        return stream << "Arc (CCW)";
    case Segment::Type::arcCw:
        return stream << "Arc (CW)";
    }
    return stream;
}

std::ostream &operator<<(std::ostream &stream, const Segment &s)
{
    stream << s.type << " ";
    switch (s.type) {
    case Segment::Type::undefined:
        stream << "undefined";
        break;
    case Segment::Type::line:
        stream << "from " << s.from << " to " << s.to;
        break;
    case Segment::Type::arcCcw:
    case Segment::Type::arcCw:
        stream << "from " << s.from << " to " << s.to << " with radius " << s.radius << " and center " << s.center;
        break;
    }
    return stream;
}

} // namespace vngeo::d2

namespace vngeo {

std::ostream &operator<<(std::ostream &stream, const Point<double, 2> &p)
{
    return stream << "(" << p.x() << ", " << p.y() << ")";
}

} // namespace vngeo
