#pragma once

// How points, segments, paths, polygons and polygons with holes lie relative to each
// other: proximity of boundaries, crossings, overlap of regions, containment, and the
// ordered intersection points of two paths. Predicates never throw and report nothing;
// each one puts a cheap box reject first and stops at the first hit.

#include "vngeo/d2/innerouterpolygon.hpp"

#include "vnstd/vnflagset.hpp"

#include <cstdint>
#include <vector>

namespace vngeo::d2 {

enum class PolygonRelationFlag : std::uint32_t {
    overlapping = 0,       // the two regions share interior
    firstWithinSecond = 1, // the first polygon lies within the second
    secondWithinFirst = 2, // the second polygon lies within the first
};

// The answer of `relation` as a bit set: 0 disjoint (also when the boundaries only touch
// from outside), 1 crossing, 3 first within second, 5 second within first, 7 the same
// region; for empty polygons the within bits without the overlap bit (2, 4, 6).
using PolygonRelation = VNflagSet<PolygonRelationFlag>;

// The boxes are at least `margin` apart on some side.
[[nodiscard]] bool areBoundingBoxesApart(const Polygon &a, const Polygon &b, double margin);

// ---- proximity (the segment-pair test of near boundaries) ---------------------------

[[nodiscard]] bool isNear(const Segment &s, const Polygon &polygon, double tolerance, double closureTolerance);
// Some segment of the path comes within the tolerance of the polygon's boundary. Two
// segments that cross far from each other's ends are not near: this is no crossing test.
[[nodiscard]] bool intersects(const Path &path, const Polygon &polygon, double tolerance, double closureTolerance);
[[nodiscard]] bool isNear(const Polygon &a, const Polygon &b, double tolerance, double closureTolerance);

// ---- crossings and contacts of boundaries -------------------------------------------

// excludeEnds: a contact at the segment's own end points does not count.
[[nodiscard]] bool intersects(const Segment &s, const Polygon &polygon, bool excludeEnds, double tolerance);
[[nodiscard]] bool intersects(const Segment &s, const Polygon &polygon, double tolerance);
[[nodiscard]] bool intersects(const Polygon &a, const Polygon &b, double tolerance);

// ---- regions --------------------------------------------------------------------------

// An end point lies inside the polygon or the segment meets its boundary.
[[nodiscard]] bool overlaps(const Segment &s, const Polygon &polygon, double tolerance);
[[nodiscard]] bool overlaps(const Path &path, const Polygon &polygon, double tolerance);
// The ray from `origin` along the unit `direction`, long enough to leave the polygon's
// box, meets no boundary segment (a contact at the ray's own ends does not count).
[[nodiscard]] bool isRayFree(const Polygon &polygon, Point2d direction, Point2d origin);
// Every sample point of `inner` lies inside `outer`; with acceptBoundary, samples on the
// boundary of `outer` pass too.
[[nodiscard]] bool isWithin(const Polygon &inner, const Polygon &outer, bool acceptBoundary, double tolerance);

// Where two paths meet: segment by segment of `a`, each point once, ordered along `a`.
[[nodiscard]] std::vector<Point2d> intersections(const Path &a, const Path &b, double tolerance);

[[nodiscard]] PolygonRelation relation(const Polygon &a, const Polygon &b, double tolerance);
// The regions share interior (the `overlapping` bit of `relation`).
[[nodiscard]] bool overlaps(const Polygon &a, const Polygon &b, double tolerance);
// The material of two polygons with holes overlaps: a region lying in a hole of the
// other does not.
[[nodiscard]] bool overlaps(const InnerOuterPolygon &a, const InnerOuterPolygon &b, double tolerance);
// The polygon lies within the outer contour and meets none of the holes.
[[nodiscard]] bool isWithin(const Polygon &polygon, const InnerOuterPolygon &region, double tolerance);

} // namespace vngeo::d2
