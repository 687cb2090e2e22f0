/*
 * Builds paths of lines and arcs: rows of zigzag teeth along a segment or a whole path, and short
 * connections between two points with given directions. The path form of zigzagged calls the
 * segment form for one segment after another and hands on a side flag, so the teeth keep
 * alternating across segment borders. arcConnection gathers up to four candidates, two that turn
 * the same way at both ends and two that turn opposite ways, and returns the shortest.
 */
#include "d2/pathbuilders.hpp"

#include "d2/internal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// Flanks whose directions have a cross product below this are parallel.
constexpr double parallelFlanks = 1e-6;
// Points closer than 0.4 are joined by a straight line.
constexpr double shortConnectionSquared = 0.16000000000000003;
// Below this the quadratic of the touching-arcs radius degenerates to a linear one.
constexpr double degenerateQuadratic = 1.0000000000000002e-10;

Point2d turned(Point2d d, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return Point2d(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
}

Point2d along(Point2d p, Point2d d, double k)
{
    return Point2d(p.x() + k * d.x(), p.y() + k * d.y());
}

// Intersection of the line through p along u with the line through q along v.
Point2d meet(Point2d p, Point2d u, Point2d q, Point2d v)
{
    // The divisor is zero for parallel directions, so u and v must not be parallel; k counts in
    // lengths of u.
    const double k = crossOf(q.x() - p.x(), q.y() - p.y(), v.x(), v.y()) / crossOf(u.x(), u.y(), v.x(), v.y());
    return along(p, u, k);
}

// The foot of the perpendicular from z on the segment a-b, clamped to it.
Point2d footOnSegment(Point2d z, Point2d a, Point2d b)
{
    const double ux = b.x() - a.x();
    const double uy = b.y() - a.y();
    const double u2 = ux * ux + uy * uy;
    if (u2 == 0) {
        return a;
    }
    const double k = std::clamp(((z.x() - a.x()) * ux + (z.y() - a.y()) * uy) / u2, 0.0, 1.0);
    return Point2d(a.x() + k * ux, a.y() + k * uy);
}

Point2d leftOf(Point2d d)
{
    return Point2d(-d.y(), d.x());
}

Point2d rightOf(Point2d d)
{
    return Point2d(d.y(), -d.x());
}

double pathLength(const Path &path)
{
    double sum = 0;
    for (const Segment &s : path) {
        sum += s.length;
    }
    return sum;
}

// Start arc to the tangent, the tangent, end arc from it; pieces below m left out.
Path viaTangent(Point2d p0, Point2d c0, Segment::Type startType, Point2d ta, Point2d tb, Point2d p1, Point2d c1,
                Segment::Type endType, double m)
{
    Path path;
    const double m2 = m * m;
    // When an arc is left out, its tangent point goes unused and the straight piece starts or ends
    // at the path's own end point, so no gap opens there.
    const Point2d a = dist2(p0, ta) < m2 ? p0 : ta;
    const Point2d b = dist2(p1, tb) < m2 ? p1 : tb;
    if (dist2(p0, ta) >= m2) {
        path.emplace_back(p0, ta, c0, startType);
    }
    if (dist2(a, b) >= m2) {
        path.emplace_back(a, b);
    }
    if (dist2(p1, tb) >= m2) {
        path.emplace_back(tb, p1, c1, endType);
    }
    return path;
}

} // namespace

// Divides s into equal pieces at least pitch long and puts one tooth on each. rightSide gives the
// side of the first tooth and is flipped after each one, so the caller gets back the side for the
// next segment; a segment returned whole leaves it unchanged.
std::vector<Segment> zigzagged(const Segment &s, bool &rightSide, double pitch, double height, double tipRadius)
{
    const auto k = static_cast<long long>(s.length / pitch);
    // A line needs one full pitch, an arc three. With length 25 and pitch 10 a line gets two
    // pieces of 12.5, while an arc comes back as it is.
    if (s.type == Segment::Type::line ? k < 1 : (!isArc(s) || k < 3)) {
        return {s};
    }
    const double pieces = std::trunc(s.length / pitch);
    const double l = s.length / pieces;
    const auto q = equidistantPoints(s, static_cast<int>(pieces + 0.2) + 1);
    // Capping the tip radius at half a piece also keeps the asin argument from exceeding 1. A
    // height below c leaves b at 0, and the tooth then rises by c.
    const double c = std::min(0.5 * l, tipRadius);
    const double b = std::max(height, c) - c;
    const double alpha = std::asin(c / std::sqrt(l * l / 4 + b * b));
    const double beta = std::atan(2 * b / l);
    // Angle between flank and chord: beta points from the piece's start to the tip centre, alpha
    // from there to the tangent of the tip circle. With l 10, height 4 and radius 1, c is 1 and b
    // is 3, so beta is about 31, alpha 10 and gamma 41 degrees.
    const double gamma = alpha + beta;
    const Point2d d = startDirection(s);
    const double turnPerPiece = isArc(s) ? sweepAngle(s) / pieces : 0;
    std::vector<Segment> teeth;
    teeth.reserve(static_cast<std::size_t>(3 * pieces));
    for (std::size_t i = 0; i + 1 < q.size(); ++i) {
        const Point2d qi = q[i];
        const Point2d qn = q[i + 1];
        // On an arc the chord of piece i is turned from the start direction by i and a half piece
        // turns; on a line v stays 0.
        const double v = (static_cast<double>(i) + 0.5) * turnPerPiece;
        const double theta1 = rightSide ? v - gamma : v + gamma;
        const double theta2 = rightSide ? v + gamma : v - gamma;
        const Segment::Type tipType = rightSide ? Segment::Type::arcCcw : Segment::Type::arcCw;
        const Point2d u1 = turned(d, theta1);
        const Point2d u2 = turned(d, theta2);
        if (c == 0) {
            const Point2d apex = meet(qi, u1, qn, u2);
            teeth.emplace_back(qi, apex);
            teeth.emplace_back(apex, qn);
        } else {
            Point2d t1;
            Point2d t2;
            Point2d tipCenter;
            // With c at half a piece gamma is 90 degrees and the flanks do not meet, so meet would
            // divide by almost zero. The tip is then a half circle that starts b away from the
            // chord.
            if (std::abs(crossOf(u1.x(), u1.y(), u2.x(), u2.y())) < parallelFlanks) {
                t1 = along(qi, u1, b);
                t2 = along(qn, u2, -b);
                tipCenter = midpoint(t1, t2);
            } else {
                const Point2d apex = meet(qi, u1, qn, u2);
                const Point2d m = midpoint(qi, qn);
                // A circle of radius c touches both flanks when its centre is c / sin(half the
                // apex angle) from the apex; that sine is half the chord over the flank length.
                const double reach = 2 * c * std::sqrt(dist2(apex, qi)) / std::sqrt(dist2(qn, qi));
                tipCenter = along(apex, unit(apex, m), reach);
                t1 = footOnSegment(tipCenter, qi, apex);
                t2 = footOnSegment(tipCenter, qn, apex);
            }
            if (dist2(t1, qi) >= coincidentSquared) {
                teeth.emplace_back(qi, t1);
            }
            teeth.emplace_back(t1, t2, tipCenter, tipType);
            if (dist2(qn, t2) >= coincidentSquared) {
                teeth.emplace_back(t2, qn);
            }
        }
        rightSide = !rightSide;
    }
    return teeth;
}

std::vector<Segment> zigzagged(const Path &path, double pitch, double height, double tipRadius)
{
    bool rightSide = true;
    std::vector<Segment> result;
    for (const Segment &s : path) {
        const auto block = zigzagged(s, rightSide, pitch, height, tipRadius);
        result.reserve(result.size() + block.size());
        result.insert(result.end(), block.begin(), block.end());
    }
    return result;
}

// Leaves p0 along d0 and arrives at p1 along d1, both of which must have length 1 for the circles
// to pass through the end points. Ends closer than 0.4 are joined without regard to direction, or
// give an empty path when closer than minLength.
Path arcConnection(Point2d p0, Point2d d0, Point2d p1, Point2d d1, double radius, double minLength)
{
    const double r = radius;
    const double m = minLength;
    const double m2 = m * m;
    if (dist2(p0, p1) < shortConnectionSquared) {
        if (dist2(p0, p1) < m2) {
            return {};
        }
        return {Segment(p0, p1)};
    }
    std::vector<Path> candidates;
    constexpr auto ccw = Segment::Type::arcCcw;
    constexpr auto cw = Segment::Type::arcCw;

    // Both turns the same way: the outer tangent of two circles of radius r.
    auto sameSide = [&](Point2d n0, Point2d n1, Segment::Type type, int first, int second) {
        const Point2d c0 = along(p0, n0, r);
        const Point2d c1 = along(p1, n1, r);
        if (dist2(c0, c1) < m2) {
            candidates.push_back({Segment(p0, p1, c0, type)});
            return;
        }
        const auto tangents = commonTangents(c0, r, c1, r, m);
        candidates.push_back(viaTangent(p0, c0, type, tangents[first], tangents[second], p1, c1, type, m));
    };
    // The index pairs pick the tangent that fits the turning sense, so they depend on the order in
    // which commonTangents returns its points.
    sameSide(leftOf(d0), leftOf(d1), ccw, 2, 3);
    sameSide(rightOf(d0), rightOf(d1), cw, 0, 1);

    // Opposite turns: the inner tangent, or two touching arcs when the circles are close.
    auto oppositeSides = [&](Point2d n0, Segment::Type startType, Point2d n1, Segment::Type endType, int first,
                             int second) {
        const Point2d c0 = along(p0, n0, r);
        const Point2d c1 = along(p1, n1, r);
        if (dist2(c0, c1) > 4 * sq(r + m)) {
            const auto tangents = commonTangents(c0, r, c1, r, m);
            candidates.push_back(
                viaTangent(p0, c0, startType, tangents[first], tangents[second], p1, c1, endType, m));
            return;
        }
        // The largest rho with |(p0 + rho n0) - (p1 + rho n1)| = 2 rho.
        const double dx = p0.x() - p1.x();
        const double dy = p0.y() - p1.y();
        const double ex = n0.x() - n1.x();
        const double ey = n0.y() - n1.y();
        // Squaring the equation gives u * rho * rho + 2 * k * rho + delta2 = 0. For equal
        // directions the normals are opposite, u is 0 and the linear form applies: from (0, 0) to
        // (2, 2), both along x and turning left first, k is -4 and delta2 is 8, so rho is 1 and
        // the arcs touch at (1, 1).
        const double u = ex * ex + ey * ey - 4;
        const double k = dx * ex + dy * ey;
        const double delta2 = dx * dx + dy * dy;
        double rho = 0;
        if (u * u >= degenerateQuadratic) {
            const double discriminant = k * k - u * delta2;
            if (discriminant < 0) {
                return;
            }
            const double root = std::sqrt(discriminant);
            rho = std::max((-k + root) / u, (-k - root) / u);
        } else {
            if (k == 0) {
                return;
            }
            rho = -delta2 / (2 * k);
        }
        // This also drops negative solutions, whose centres would lie on the wrong side. rho is
        // solved without r, so these arcs can have a different radius from the one requested.
        if (rho <= m) {
            return;
        }
        const Point2d c0t = along(p0, n0, rho);
        const Point2d c1t = along(p1, n1, rho);
        const Point2d o = midpoint(c0t, c1t);
        const bool startLong = dist2(p0, o) >= m2;
        const bool endLong = dist2(p1, o) >= m2;
        if (startLong && endLong) {
            candidates.push_back({Segment(p0, o, c0t, startType), Segment(o, p1, c1t, endType)});
        } else if (startLong) {
            // The end arc would be shorter than m, so the start arc is led on to p1 around its own
            // centre.
            candidates.push_back({Segment(p0, p1, c0t, startType)});
        } else if (endLong) {
            candidates.push_back({Segment(p0, p1, c1t, endType)});
        }
    };
    oppositeSides(leftOf(d0), ccw, rightOf(d1), cw, 6, 7);
    oppositeSides(rightOf(d0), cw, leftOf(d1), ccw, 4, 5);

    const Path *best = nullptr;
    double bestLength = std::numeric_limits<double>::infinity();
    for (const Path &candidate : candidates) {
        // An empty candidate has length 0 and would otherwise win.
        if (candidate.empty()) {
            continue;
        }
        const double l = pathLength(candidate);
        if (!best || l < bestLength) {
            best = &candidate;
            bestLength = l;
        }
    }
    if (!best) {
        return {Segment(p0, p1)};
    }
    return *best;
}

} // namespace vngeo::d2
