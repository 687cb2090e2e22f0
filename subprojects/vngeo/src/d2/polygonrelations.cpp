#include "vngeo/d2/polygonrelations.hpp"

#include "d2/internal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vngeo::d2 {

using namespace Internal;

namespace {

using Flag = PolygonRelationFlag;

const PolygonRelation disjoint{};
const PolygonRelation crossing{Flag::overlapping};
const PolygonRelation firstInSecond{Flag::overlapping, Flag::firstWithinSecond};
const PolygonRelation secondInFirst{Flag::overlapping, Flag::secondWithinFirst};
const PolygonRelation sameRegion{Flag::overlapping, Flag::firstWithinSecond, Flag::secondWithinFirst};

// Tolerance of the walks and of the orderings that do not follow the caller's one.
constexpr double walkTolerance = 1e-4;
// Below this absolute signed area a contour has no orientation to choose an inside by.
constexpr double flatArea = 1e-4;

bool nearBoundary(const Polygon &polygon, Point2d p, double t)
{
    return std::any_of(polygon.path.begin(), polygon.path.end(), [&](const Segment &s) { return s.isNear(p, t); });
}

// The index of the first boundary segment near the point; the segment count when none is.
std::size_t firstNearSegment(const Path &path, Point2d p, double t)
{
    std::size_t i = 0;
    while (i < path.size() && !path[i].isNear(p, t)) {
        ++i;
    }
    return i;
}

// Orders points that lie on the polygon's boundary along it, from its first segment on.
struct PrecedesOnBoundary
{
    const Path &path;
    double tolerance;

    bool operator()(Point2d p, Point2d q) const
    {
        const std::size_t i = firstNearSegment(path, p, tolerance);
        const std::size_t j = firstNearSegment(path, q, tolerance);
        if (i != j) {
            return i < j;
        }
        return i < path.size() && precedesOnSegment(path[i], p, q, walkTolerance);
    }
};

// For every point, the point reached by walking along the closed path half the straight
// distance towards the next one (the last towards the first). Since the walk is never
// longer than the way along the path, each midpoint lies between its two points.
std::vector<Point2d> midpointsAlong(const Path &path, const std::vector<Point2d> &points, double t)
{
    const std::size_t n = points.size();
    std::vector<Point2d> midpoints;
    midpoints.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Point2d p = points[i];
        const Point2d next = points[(i + 1) % n];
        midpoints.push_back(moveAlongPath(path, true, p, 0.5 * std::sqrt(dist2(p, next)), t));
    }
    return midpoints;
}

// With every midpoint of `first`'s boundary on `second`'s boundary the two boundaries meet
// along stretches or at single points only; a vertex of `first` away from the first
// midpoint tells on which side of `second` the boundary runs.
bool liesWithinByVertices(const Polygon &first, const Polygon &second, Point2d m0, double t)
{
    for (const Segment &s : first.path) {
        if (dist2(s.from, m0) >= t * t) {
            return nearBoundary(second, s.from, t) || second.contains(s.from, t);
        }
    }
    if (first.path.size() > 1) {
        return true;
    }
    const Point2d p = moveAlongPath(first.path, false, m0, 0.5 * first.path.front().length, walkTolerance);
    return second.contains(p, t);
}

// The second polygon's side of `relation`: whether b lies within a, judged from b's
// boundary between the intersection points.
PolygonRelation secondSide(const Polygon &a, const Polygon &b, std::vector<Point2d> points, double t)
{
    std::stable_sort(points.begin(), points.end(), PrecedesOnBoundary{b.path, t});
    const auto midpoints = midpointsAlong(b.path, points, t);
    for (const Point2d &m : midpoints) {
        if (!nearBoundary(a, m, t)) {
            return a.contains(m, t) ? secondInFirst : disjoint;
        }
    }
    // b's boundary runs on a's boundary between all intersection points, for example
    // when b touches a at a single point: decide by b's vertices as for the first side.
    return liesWithinByVertices(b, a, midpoints.front(), t) ? secondInFirst : disjoint;
}

PolygonRelation circlesRelation(const Segment &a, const Segment &b, double t)
{
    const double d2 = dist2(a.center, b.center);
    const double ra = a.radius;
    const double rb = b.radius;
    if (sq(ra + rb) <= d2) {
        return disjoint;
    }
    if (sq(ra - rb) < d2 - t) {
        return crossing;
    }
    if (ra < rb - t) {
        return firstInSecond;
    }
    if (ra > rb + t) {
        return secondInFirst;
    }
    return sameRegion;
}

} // namespace

// ---- members of Polygon ---------------------------------------------------------------

bool Polygon::isNear(Point2d p, double tolerance, double closureTolerance) const
{
    if (isOutsideBoundingBox(*this, p, tolerance)) {
        return false;
    }
    return std::any_of(path.begin(), path.end(),
                       [&](const Segment &s) { return d2::isNear(s, p, tolerance, closureTolerance); });
}

Point2d Polygon::interiorPoint() const
{
    if (path.empty()) {
        return Point2d(0, 0);
    }
    std::size_t longest = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i].length > path[longest].length) {
            longest = i;
        }
    }
    const Segment &s = path[longest];
    const Point2d m = moveAlongPath(path, false, s.from, 0.5 * s.length, walkTolerance);
    // The tangent at m, of the piece of s that ends there (a line runs one way throughout,
    // which also holds when the walk did not leave its start).
    const Segment piece = split(s, m).first;
    const Point2d tangent = isArc(piece) ? endDirection(piece) : unit(s.from, s.to);
    const double a = signedArea();
    const bool counterClockwise = std::abs(a) >= flatArea && a >= 0;
    const Point2d normal = counterClockwise ? Point2d(-tangent.y(), tangent.x()) : Point2d(tangent.y(), -tangent.x());
    const double w = width();
    const double h = height();
    const double reach = 2 * (w > h ? w : h);
    const Segment ray(m, Point2d(m.x() + reach * normal.x(), m.y() + reach * normal.y()));
    std::optional<Point2d> kept;
    double keptDistance = std::numeric_limits<double>::infinity();
    for (const Segment &q : path) {
        if (!intersects(ray, q, false, false, walkTolerance)) {
            continue;
        }
        const auto points = intersections(ray, q, walkTolerance);
        for (const auto &p : {points.first, points.second}) {
            if (!p) {
                continue;
            }
            const double d = dist2(*p, m);
            if (d < coincidentSquared) {
                continue;
            }
            if (d < keptDistance) {
                keptDistance = d;
                kept = *p;
            }
        }
    }
    if (!kept) {
        // A contour without inside (flat or degenerate): the point on it is the best
        // there is.
        return m;
    }
    return midpoint(m, *kept);
}

// ---- free functions ------------------------------------------------------------------

bool areBoundingBoxesApart(const Polygon &a, const Polygon &b, double margin)
{
    const auto &ba = a.boundingBox();
    const auto &bb = b.boundingBox();
    return ba.lower.x() - bb.upper.x() >= margin || bb.lower.x() - ba.upper.x() >= margin
        || ba.lower.y() - bb.upper.y() >= margin || bb.lower.y() - ba.upper.y() >= margin;
}

bool isNear(const Segment &s, const Polygon &polygon, double tolerance, double closureTolerance)
{
    if (isOutsideBoundingBox(s, polygon, tolerance)) {
        return false;
    }
    return std::any_of(polygon.path.begin(), polygon.path.end(),
                       [&](const Segment &q) { return isNear(s, q, tolerance, closureTolerance); });
}

bool intersects(const Path &path, const Polygon &polygon, double tolerance, double closureTolerance)
{
    return std::any_of(path.begin(), path.end(),
                       [&](const Segment &s) { return isNear(s, polygon, tolerance, closureTolerance); });
}

bool isNear(const Polygon &a, const Polygon &b, double tolerance, double closureTolerance)
{
    if (areBoundingBoxesApart(a, b, tolerance)) {
        return false;
    }
    return std::any_of(a.path.begin(), a.path.end(),
                       [&](const Segment &s) { return isNear(s, b, tolerance, closureTolerance); });
}

bool intersects(const Segment &s, const Polygon &polygon, bool excludeEnds, double tolerance)
{
    if (isOutsideBoundingBox(s, polygon, tolerance)) {
        return false;
    }
    return std::any_of(polygon.path.begin(), polygon.path.end(),
                       [&](const Segment &q) { return intersects(s, q, excludeEnds, false, tolerance); });
}

bool intersects(const Segment &s, const Polygon &polygon, double tolerance)
{
    return intersects(s, polygon, false, tolerance);
}

bool intersects(const Polygon &a, const Polygon &b, double tolerance)
{
    if (areBoundingBoxesApart(a, b, tolerance)) {
        return false;
    }
    for (const Segment &s : a.path) {
        if (isOutsideBoundingBox(s, b, tolerance)) {
            continue;
        }
        for (const Segment &q : b.path) {
            if (intersects(s, q, false, false, tolerance)) {
                return true;
            }
        }
    }
    return false;
}

bool overlaps(const Segment &s, const Polygon &polygon, double tolerance)
{
    if (polygon.contains(s.from, tolerance) || polygon.contains(s.to, tolerance)) {
        return true;
    }
    if (isOutsideBoundingBox(s, polygon, tolerance)) {
        return false;
    }
    return std::any_of(polygon.path.begin(), polygon.path.end(),
                       [&](const Segment &q) { return intersects(s, q, false, false, tolerance); });
}

bool overlaps(const Path &path, const Polygon &polygon, double tolerance)
{
    return std::any_of(path.begin(), path.end(), [&](const Segment &s) { return overlaps(s, polygon, tolerance); });
}

bool isRayFree(const Polygon &polygon, Point2d direction, Point2d origin)
{
    if (polygon.path.empty()) {
        return true; // nothing to meet (and no box to measure the ray by)
    }
    const double reach = polygon.width() + polygon.height();
    const Segment ray(origin, Point2d(origin.x() + reach * direction.x(), origin.y() + reach * direction.y()));
    if (isOutsideBoundingBox(ray, polygon, walkTolerance)) {
        return true;
    }
    return std::none_of(polygon.path.begin(), polygon.path.end(),
                        [&](const Segment &q) { return intersects(ray, q, true, false, walkTolerance); });
}

bool isWithin(const Polygon &inner, const Polygon &outer, bool acceptBoundary, double tolerance)
{
    if (areBoundingBoxesApart(inner, outer, tolerance)) {
        return false;
    }
    for (const Point2d &s : inner.samplePoints().first) {
        if (acceptBoundary && nearBoundary(outer, s, tolerance)) {
            continue;
        }
        if (!outer.contains(s, tolerance)) {
            return false;
        }
    }
    return true;
}

std::vector<Point2d> intersections(const Path &a, const Path &b, double tolerance)
{
    const double t = tolerance;
    std::vector<Point2d> result;
    std::vector<Point2d> found;
    for (const Segment &sa : a) {
        found.clear();
        auto addNew = [&](Point2d p) {
            if (std::none_of(found.begin(), found.end(), [&](Point2d q) { return within(q, p, t); })) {
                found.push_back(p);
            }
        };
        for (const Segment &sb : b) {
            const auto points = intersections(sa, sb, t);
            if (points.first) {
                addNew(*points.first);
                if (points.second) {
                    addNew(*points.second);
                }
            }
        }
        std::erase_if(found, [&](Point2d p) {
            return std::any_of(result.begin(), result.end(), [&](Point2d q) { return within(q, p, t); });
        });
        std::stable_sort(found.begin(), found.end(),
                         [&](Point2d p, Point2d q) { return precedesOnSegment(sa, p, q, walkTolerance); });
        result.insert(result.end(), found.begin(), found.end());
    }
    return result;
}

PolygonRelation relation(const Polygon &a, const Polygon &b, double tolerance)
{
    const double t = tolerance;
    if (a.path.empty()) {
        return b.path.empty() ? PolygonRelation{Flag::firstWithinSecond, Flag::secondWithinFirst}
                              : PolygonRelation{Flag::firstWithinSecond};
    }
    if (b.path.empty()) {
        return PolygonRelation{Flag::secondWithinFirst};
    }
    if (areBoundingBoxesApart(a, b, t)) {
        return disjoint;
    }
    if (a.path.size() == 1 && b.path.size() == 1) {
        return circlesRelation(a.path.front(), b.path.front(), t);
    }
    if (a.path.size() == b.path.size()) {
        if (isCyclicallyEqual(a.path, b.path, t) || isCyclicallyEqual(a.path, reversed(Path(b.path)), t)) {
            return sameRegion;
        }
    }

    const std::vector<Point2d> points = intersections(a.path, b.path, t);
    if (points.empty()) {
        if (b.contains(a.path.front().from, walkTolerance)) {
            return firstInSecond;
        }
        if (a.contains(b.path.front().from, walkTolerance)) {
            return secondInFirst;
        }
        return disjoint;
    }

    const auto midpoints = midpointsAlong(a.path, points, t);
    const auto offB = [&](Point2d m) { return !nearBoundary(b, m, t); };
    const auto firstOff = std::find_if(midpoints.begin(), midpoints.end(), offB);
    if (firstOff != midpoints.end()) {
        const bool inside = b.contains(*firstOff, walkTolerance);
        for (auto it = firstOff; it != midpoints.end(); ++it) {
            if (offB(*it) && b.contains(*it, t) != inside) {
                return crossing; // a's boundary runs both inside and outside b
            }
        }
        if (inside) {
            return firstInSecond;
        }
    } else if (liesWithinByVertices(a, b, midpoints.front(), t)) {
        return firstInSecond;
    }
    return secondSide(a, b, points, t);
}

bool overlaps(const Polygon &a, const Polygon &b, double tolerance)
{
    return relation(a, b, tolerance).contains(Flag::overlapping);
}

bool overlaps(const InnerOuterPolygon &a, const InnerOuterPolygon &b, double tolerance)
{
    const PolygonRelation r = relation(a.outerPolygon, b.outerPolygon, tolerance);
    if (!r.contains(Flag::overlapping)) {
        return false;
    }
    const bool aInB = r.contains(Flag::firstWithinSecond);
    const bool bInA = r.contains(Flag::secondWithinFirst);
    if (aInB == bInA) {
        return true; // the same outer region, or crossing outer contours
    }
    // The inner region overlaps the material unless it lies in a hole of the outer one.
    const Polygon &inner = aInB ? a.outerPolygon : b.outerPolygon;
    const auto &holes = aInB ? b.innerPolygons : a.innerPolygons;
    for (const Polygon &hole : holes) {
        const PolygonRelation r2 = relation(inner, hole, tolerance);
        if (r2.contains(Flag::firstWithinSecond)) {
            return false;
        }
        if (r2.contains(Flag::overlapping)) {
            return true;
        }
    }
    return true;
}

bool isWithin(const Polygon &polygon, const InnerOuterPolygon &region, double tolerance)
{
    if (!relation(polygon, region.outerPolygon, tolerance).contains(Flag::firstWithinSecond)) {
        return false;
    }
    return std::none_of(region.innerPolygons.begin(), region.innerPolygons.end(), [&](const Polygon &hole) {
        return relation(hole, polygon, tolerance).contains(Flag::overlapping);
    });
}

} // namespace vngeo::d2
