#pragma once

// Small helpers shared by the .cpp files of the 2-D geometry; not part of the interface.

#include "vngeo/d2/path.hpp"
#include "vngeo/d2/segment.hpp"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

namespace vngeo::d2::Internal {

// How often each lazily computed polygon value has been computed in this process; lets
// tests check that a value is computed once however many threads ask for it.
struct PolygonComputations
{
    std::atomic<std::uint64_t> samplePoints{0};
    std::atomic<std::uint64_t> reducedSamples{0};
    std::atomic<std::uint64_t> points{0};
    std::atomic<std::uint64_t> boundingBox{0};
    std::atomic<std::uint64_t> centroid{0};
    std::atomic<std::uint64_t> isCircle{0};
    std::atomic<std::uint64_t> signedArea{0};
};
extern PolygonComputations polygonComputations;

// Hash of exact coordinates, for sets and maps of points compared with ==: -0 and +0 are
// the same coordinate.
struct ExactPointHash
{
    std::size_t operator()(Point2d p) const noexcept
    {
        auto bits = [](double v) {
            if (v == 0) {
                v = 0;
            }
            std::uint64_t b;
            std::memcpy(&b, &v, sizeof b);
            return b;
        };
        const std::uint64_t h = bits(p.x()) * 0x9E3779B97F4A7C15ull ^ bits(p.y());
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

inline constexpr double twoPi = 2 * std::numbers::pi;

inline double sq(double v)
{
    return v * v;
}

inline double dist2(Point2d a, Point2d b)
{
    return sq(a.x() - b.x()) + sq(a.y() - b.y());
}

// |a - b| < t, on squared values.
inline bool within(Point2d a, Point2d b, double t)
{
    return dist2(a, b) < t * t;
}

inline bool coincide(Point2d a, Point2d b)
{
    return dist2(a, b) < coincidentSquared;
}

inline double crossOf(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// The squared distance of p from a line segment as numerator / denominator, so that a
// comparison needs no division: where p projects between the ends (`between`), the
// squared cross product of p - from and to - from over the squared length; else the
// squared distance from the end it projects beyond, over 1.
struct SquaredLineDistance
{
    double numerator = 0;
    double denominator = 1;
    bool between = false;
};

inline SquaredLineDistance squaredDistanceFromLine(Point2d from, Point2d to, Point2d p)
{
    const double ux = to.x() - from.x();
    const double uy = to.y() - from.y();
    const double wx = p.x() - from.x();
    const double wy = p.y() - from.y();
    const double k = ux * wx + uy * wy;
    const double u2 = ux * ux + uy * uy;
    if (k <= 0) {
        return {dist2(p, from), 1, false};
    }
    if (k >= u2) {
        return {dist2(p, to), 1, false};
    }
    return {sq(crossOf(wx, wy, ux, uy)), u2, true};
}

inline SquaredLineDistance squaredDistanceFromLine(const Segment &line, Point2d p)
{
    return squaredDistanceFromLine(line.from, line.to, p);
}

inline Point2d add(Point2d p, double dx, double dy)
{
    return Point2d(p.x() + dx, p.y() + dy);
}

inline double angleOf(Point2d p, Point2d center)
{
    return std::atan2(p.y() - center.y(), p.x() - center.x());
}

inline Point2d rotatedAbout(Point2d p, Point2d center, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double x = p.x() - center.x();
    const double y = p.y() - center.y();
    return Point2d(center.x() + x * c - y * s, center.y() + x * s + y * c);
}

inline Point2d unit(Point2d from, Point2d to)
{
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    const double n = std::sqrt(dx * dx + dy * dy);
    return Point2d(dx / n, dy / n);
}

// The segment with the same geometry kind rebuilt between new ends: the line
// constructor for a line, otherwise the arc fit with the old centre as proposal.
inline Segment rebuilt(const Segment &s, Point2d from, Point2d to)
{
    if (s.type == Segment::Type::line) {
        return Segment(from, to);
    }
    return Segment(from, to, s.center, s.type);
}

// Same centre and radius, ends swapped, turning sense reversed.
inline Segment reversedSegment(Segment s)
{
    std::swap(s.from, s.to);
    if (s.type == Segment::Type::arcCcw) {
        s.type = Segment::Type::arcCw;
    } else if (s.type == Segment::Type::arcCw) {
        s.type = Segment::Type::arcCcw;
    }
    return s;
}

// The number of equidistant points, both ends included, that `discretize` spreads over a
// line or an arc; it returns all but the last. Throws std::length_error for segments too
// long to sample.
int sampleCount(const Segment &s);
// The same count as a number, at least 2, also beyond what can be held: for measures that
// need the samples' spacing, not the samples.
double sampleMeasure(const Segment &s);
// equidistantPoints appended to `points`, without the segment's end unless `withEnd`.
void appendEquidistantPoints(const Segment &s, int count, bool withEnd, std::vector<Point2d> &points);

// The angles over which an arc's equidistant points spread: from the start's direction
// about the center, `total` (a whole turn where the ends meet) in the arc's sense (1
// counter-clockwise, -1 clockwise).
struct ArcSweep
{
    double start = 0;
    double total = 0;
    double sense = 1;
};
ArcSweep arcSweep(const Segment &arc);

// Point k (0 < k < steps) of the arc's equidistant points that are steps apart in angle,
// as appendEquidistantPoints makes it.
inline Point2d arcSamplePoint(const Segment &arc, const ArcSweep &sweep, int k, double steps)
{
    const double a = sweep.start + k * sweep.sense * sweep.total / steps;
    return Point2d(arc.center.x() + arc.radius * std::cos(a), arc.center.y() + arc.radius * std::sin(a));
}
// discretize appended to `points`.
void appendDiscretized(const Segment &s, std::vector<Point2d> &points);

// `intersects` without its first rejection of segments whose boxes lie apart; kept
// apart so that tests can check that the rejection never changes an answer.
bool intersectsUnfiltered(const Segment &a, const Segment &b, bool excludeEnds1, bool excludeEnds2,
                          double tolerance);

// Unit tangent at the end.
inline Point2d endDirection(const Segment &s)
{
    if (s.type == Segment::Type::line) {
        return unit(s.from, s.to);
    }
    const Point2d r = unit(s.center, s.to);
    if (s.type == Segment::Type::arcCcw) {
        return Point2d(-r.y(), r.x());
    }
    return Point2d(r.y(), -r.x());
}

// ---- work about a local origin ------------------------------------------------------

// Rounding margins that scale with the coordinates' magnitude (1e-9 of it, say) are far
// coarser than the rounding of the coordinates themselves where the geometry is small
// beside its distance from the origin: 1e8 out they reach 0.1, the spacing of doubles
// there 1.5e-8. Geometry whose largest coordinate exceeds this many times its reach (its
// box's diagonal and the distance it is grown by) is worked on about a local origin and
// moved back.
inline constexpr double farFromOrigin = 8;

// The path moved by (dx, dy), each segment keeping its radius and length: far from the
// origin an arc fitted again to its moved ends and centre would have its centre rounded
// by the spacing of the coordinates there, which bends a short arc by far more.
[[nodiscard]] Path movedBy(const Path &path, double dx, double dy);

// `box` grown to hold `other`.
void growBox(Box2d &box, const Box2d &other);

// Whether p, seen from the arc's centre, lies in the angular range the arc sweeps (its
// ends included), told in coordinates relative to the centre.
[[nodiscard]] bool inAngularRange(const Segment &s, Point2d p);

// The spacing of doubles at the largest coordinate of the box.
[[nodiscard]] double coordinateSpacing(const Box2d &box);

// The local origin for geometry in the box grown by the distance: the box's middle,
// rounded to a multiple of the spacing of doubles at the box's largest coordinate, so
// that the move there rounds none of the far coordinates and the move back rounds a
// result only to the spacing that holds where it lies; nothing where the box is empty,
// not finite or not far from the origin.
[[nodiscard]] std::optional<Point2d> localOrigin(const Box2d &box, double distance);

} // namespace vngeo::d2::Internal
