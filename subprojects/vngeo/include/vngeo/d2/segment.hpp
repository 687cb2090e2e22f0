#pragma once

// Line and arc segments, the building block of every planar contour, and the
// operations on single segments: construction with the shared arc fit, measures,
// sampling, proximity and equality, intersection and distance, splitting, merging and
// mapping.
//
// Tolerances are absolute lengths compared in squared form and strictly: a point lies
// within t of another when their squared distance is below t squared. Two points
// coincide when their squared distance is below coincidentSquared; an arc whose ends
// coincide is a full circle.

#include "vngeo/vngeotypes.hpp"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vngeo::d2 {

// Squared distance below which two points are the same point (a distance of 1e-4).
inline constexpr double coincidentSquared = 1e-8;
// The tolerance that callers pass unless they have a reason for another one.
inline constexpr double usualTolerance = 1e-4;
// Spacing of the samples of a segment.
inline constexpr double sampleSpacing = 0.1;

// A straight line or a circular arc between two points. Never edited in place: every
// operation that changes geometry builds a new segment through a constructor, so that
// centre, radius and length always agree with the end points.
struct Segment
{
    enum class Type : std::int32_t {
        undefined = 0,
        line = 1,
        arcCcw = 2, // turns counter-clockwise from `from` to `to` (positive sweep)
        arcCw = 3,  // turns clockwise (negative sweep)
    };

    Point2d from;
    Point2d to;
    Point2d center; // (0, 0) for a line
    double radius = -1;
    double length = -1; // -1 only before a constructor has measured it
    Type type = Type::undefined;

    // The empty segment that stands for no segment.
    Segment() = default;
    // A line.
    Segment(Point2d from, Point2d to);
    Segment(double x1, double y1, double x2, double y2);
    // An arc of type arcCcw or arcCw; `center` is a proposal that the arc fit turns into
    // the final centre and radius.
    Segment(Point2d from, Point2d to, Point2d center, Type type);

    // The point lies within the tolerance of the segment (full circle when the ends
    // coincide).
    [[nodiscard]] bool isNear(Point2d p, double tolerance) const;
    // Near the segment and at least the tolerance away from both end points.
    [[nodiscard]] bool isNearInterior(Point2d p, double tolerance) const;
};

using SegmentType = Segment::Type;

// Equal unless one coordinate is less or greater than the other (NaN matches): the test
// by which joined keeps a segment's start.
[[nodiscard]] inline bool sameCoordinates(Point2d a, Point2d b)
{
    return !(a.x() < b.x()) && !(a.x() > b.x()) && !(a.y() < b.y()) && !(a.y() > b.y());
}

[[nodiscard]] constexpr bool isArc(const Segment &s)
{
    return s.type == Segment::Type::arcCcw || s.type == Segment::Type::arcCw;
}

// Up to two points; a single point is always `first`.
using IntersectionPoints = std::pair<std::optional<Point2d>, std::optional<Point2d>>;

// ---- construction, measures and sampling --------------------------------------------

// An arc of type arcCcw or arcCw on a circle whose centre and radius the caller knows,
// with ends that it put on that circle: the centre and radius are kept and the length
// measured, without the arc fit. Where an end lies off the circle by more than rounding,
// the arc is fitted as the constructor fits it.
[[nodiscard]] Segment arcOnCircle(Point2d from, Point2d to, Point2d center, double radius, Segment::Type type);
// Signed sweep of an arc in radians: (0, 2 pi] for arcCcw, [-2 pi, 0) for arcCw.
[[nodiscard]] double sweepAngle(const Segment &s);
// The intersection points of two circles, the first left of the direction c1 -> c2.
// Circles that miss or touch give the foot point twice.
[[nodiscard]] std::pair<Point2d, Point2d> circleIntersections(Point2d c1, double r1, Point2d c2, double r2);
[[nodiscard]] Box<double, 2> boundingBox(const Segment &s);
// count points, both ends included.
[[nodiscard]] std::vector<Point2d> equidistantPoints(const Segment &s, int count);
// Samples about 0.1 apart from `from`, the end point excluded.
[[nodiscard]] std::vector<Point2d> discretize(const Segment &s);
// The points with the least and the greatest projection on the unit direction.
[[nodiscard]] std::pair<Point2d, Point2d> extremePoints(const Segment &s, Point2d direction);
// Whether the arc next to that end point runs above it (greater y).
[[nodiscard]] bool isArcAboveStart(const Segment &s, double tolerance);
[[nodiscard]] bool isArcAboveEnd(const Segment &s, double tolerance);
// Unit tangent at the start.
[[nodiscard]] Point2d startDirection(const Segment &s);
// The segment as the source text of a constructor call; empty for undefined segments.
[[nodiscard]] std::string toConstructorString(const Segment &s);

std::ostream &operator<<(std::ostream &stream, Segment::Type type);
std::ostream &operator<<(std::ostream &stream, const Segment &s);

// ---- proximity and comparison ---------------------------------------------------------

// closureTolerance decides when an arc counts as a full circle.
[[nodiscard]] bool isNear(const Segment &s, Point2d p, double tolerance, double closureTolerance);
[[nodiscard]] bool isNear(const Segment &a, const Segment &b, double tolerance, double closureTolerance);
// The chords are parallel or antiparallel within about 15.18 degrees.
[[nodiscard]] bool areNearlyParallel(const Segment &a, const Segment &b);
[[nodiscard]] bool isEqual(const Segment &a, const Segment &b, double tolerance);
// a moved by (dx, dy) equals b; the centre tolerance scales with a's radius.
[[nodiscard]] bool isEqual(const Segment &a, const Segment &b, double dx, double dy, double tolerance);

// ---- intersection and distance ------------------------------------------------------------

[[nodiscard]] IntersectionPoints lineArcIntersections(const Segment &arc, const Segment &line, double tolerance);
// excludeEnds1 (excludeEnds2): a contact within the tolerance of an end point of the
// first (second) segment does not count.
[[nodiscard]] bool intersects(const Segment &a, const Segment &b, bool excludeEnds1, bool excludeEnds2,
                              double tolerance);
// Overlapping segments give the ends of their overlap.
[[nodiscard]] IntersectionPoints intersections(const Segment &a, const Segment &b, double tolerance);
// The intersection of the infinite lines; callers exclude parallel lines.
[[nodiscard]] Point2d lineIntersection(const Segment &a, const Segment &b);
[[nodiscard]] double squaredDistance(const Segment &s, Point2d p, double tolerance);
// The least distance between points of the two segments: 0 when they cross, touch or
// overlap within the tolerance.
[[nodiscard]] double distance(const Segment &a, const Segment &b, double tolerance);

// Whether the horizontal ray from (p.x - t, p.y) towards +x crosses the segment. A start
// vertex on the ray counts, an end vertex on the ray does not (it is the next
// segment's start).
[[nodiscard]] bool crossesHorizontalRay(const Segment &s, Point2d p, double tolerance);
// Four common tangents of two circles as eight points (tangent k from point 2k on circle
// 1 to point 2k+1 on circle 2): outer left, outer right, inner left-to-right, inner
// right-to-left. Points not computed stay (0, 0).
[[nodiscard]] std::array<Point2d, 8> commonTangents(Point2d c1, double r1, Point2d c2, double r2,
                                                    double tolerance);

// ---- splitting, merging and mapping -------------------------------------------------------------

// (s.from to p, p to s.to).
[[nodiscard]] std::pair<Segment, Segment> split(const Segment &s, Point2d p);
// Whether b, following a, continues it so that `merged` may join them.
[[nodiscard]] bool canMerge(const Segment &a, const Segment &b, double tolerance);
// What canMerge answers for the line from aFrom to aTo followed by the line from bFrom to
// bTo, without making the segments.
[[nodiscard]] bool canMergeLines(Point2d aFrom, Point2d aTo, Point2d bFrom, Point2d bTo, double tolerance);
// From a.from to b.to; checks nothing.
[[nodiscard]] Segment merged(const Segment &a, const Segment &b);
[[nodiscard]] Segment translated(const Segment &s, double dx, double dy);
// About the origin, counter-clockwise for positive angles.
[[nodiscard]] Segment rotated(const Segment &s, double angle);
// Into the parent frame of cs; a mirror turns arcCcw into arcCw and back.
[[nodiscard]] Segment transformed(const Segment &s, const CoordinateSystem<double, 2> &cs);
// About the origin; absent when a proper segment collapses.
[[nodiscard]] std::optional<Segment> scaled(const Segment &s, double factor);

} // namespace vngeo::d2

namespace vngeo {
std::ostream &operator<<(std::ostream &stream, const Point<double, 2> &p);
} // namespace vngeo
