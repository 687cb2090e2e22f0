#pragma once

// Elementary queries and clean-up of integer rings: edges, orientation, boxes, areas,
// directed rounding of vertices onto the integer grid, removal of redundant points,
// loop search, simplicity, interior points and collinearity.
//
// Products of coordinate differences are taken in 64-bit arithmetic. Within the integer
// scale of a nesting (the larger side of the boundary spans about 23170 units) they give
// the same answers as 32-bit products, and outside it they stay exact.

#include "vngeo/d2/integerring.hpp"
#include "nesting/intpolygon/inttypes.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace vnnest::api {
struct GlobalSettings;
} // namespace vnnest::api

namespace vngeo::d2 {

class Polygon;

// sqrt(2^29): the larger side of the boundary spans at most this many integer units.
inline constexpr double integerScaleSpan = 23170.47500592079;
// Scaled coordinates this close to an integer are that integer: the residue of rotations
// by right angles and of decimal scales, far below the grid's unit.
inline constexpr double gridSnapTolerance = 1e-7;
// 2^29: no integer coordinate of a part or of the boundary lies farther than this from
// the grid's origin. Sums and differences of a few of them (Minkowski sums, inner-fit
// regions, no-fit polygons placed at a position) then stay far from the ends of the
// 32-bit range, which Boost.Polygon's scanline cannot take. Parts are put onto the grid
// about their own origin, so only a boundary drawn far from the origin comes near it.
inline constexpr double gridReach = 536870912.0;

// ---- integer scale and directed rounding -------------------------------------------

// The largest whole number at most integerScaleSpan / maxSide (below one, the largest
// unit fraction): whole lengths stay whole on the grid, so that a part that fits a sheet
// or its neighbours exactly still does after the directed rounding.
[[nodiscard]] double integerScaleForSide(double maxSide);
// integerScaleForSide of max(width, height) of the boundary polygon of the settings.
[[nodiscard]] double integerScaleFactor(const vnnest::api::GlobalSettings &settings);
[[nodiscard]] double integerScaleFactor(const Polygon &boundary);

// The vertex (x, y) scaled by e and rounded along its normal: out of the area the ring
// encloses when shrink is false, into it when shrink is true. `positive` tells that the
// ring runs counter-clockwise. Scaled coordinates within gridSnapTolerance of an integer
// stay that integer; there is no other rounding to the nearest integer. A neighbour equal to the vertex leaves the normal undefined and
// both coordinates round down.
[[nodiscard]] IntPoint roundVertex(double x, double y, double e, double previousX, double previousY, double nextX,
                                   double nextY, bool positive, bool shrink);

// ---- elementary queries --------------------------------------------------------------

// Outer ring plus every hole with its own orientation.
[[nodiscard]] std::int64_t doubledSignedArea(const IntegerPolygon &polygon);
// 1, -1 or 0 (fewer than three points, or zero area).
[[nodiscard]] int ringOrientation(const IntegerRing &ring);
// The inverted box (INT32_MAX.., INT32_MIN..) for an empty ring.
[[nodiscard]] IntBox ringBoundingBox(const IntegerRing &ring);
// The box of the outer ring. An empty outer ring gives the inverted box without holes and
// the whole 32-bit plane with holes.
[[nodiscard]] IntBox integerBoundingBox(const IntegerPolygon &polygon);

// p = (x, y) lies on the line through a and b (or equals one of them); every point when
// a equals b.
[[nodiscard]] bool isCollinearOrEndpoint(const IntPoint &a, std::int32_t x, std::int32_t y, const IntPoint &b);

// ---- clean-up --------------------------------------------------------------------------

// Drops repeated points, whole collinear runs and spikes; rings of at most three points
// come back unchanged.
[[nodiscard]] IntegerRing removeCollinearPoints(const IntegerRing &ring);
// removeCollinearPoints on the outer ring and on every hole; no hole is dropped.
[[nodiscard]] IntegerPolygon simplifyPolygonWithHoles(const IntegerPolygon &polygon);
// The loop of smaller absolute area at the first repeated point q (first later occurrence
// r): (q, r) when it is the stretch q .. r - 1, (r, q) when it runs from r over the end
// of the ring up to q - 1. (size, size) when no point repeats.
[[nodiscard]] std::pair<std::size_t, std::size_t> findLoopToCut(const IntegerRing &ring);
// The coordinate list of Boost.Polygon's 90-degree form of a rectilinear ring: x of point
// 0, y of point 1, x of point 2, ...; rotated by one point first when the first edge is
// not horizontal. Nothing is checked.
[[nodiscard]] std::vector<std::int32_t> compactRectilinearCoordinates(const IntegerRing &ring);

// ---- simplicity and interior points ------------------------------------------------------

// A grid point strictly inside a counter-clockwise ring near the first convex corner at
// or after `start`: half way from the corner to the nearest ring vertex inside the
// corner's triangle, else the middle of the triangle's third side.
[[nodiscard]] IntPoint interiorPointNearVertex(const IntegerRing &ring, std::uint32_t start);
// interiorPointNearVertex from every start, sorted by x then y, without repeats.
[[nodiscard]] std::vector<IntPoint> interiorPointCandidates(const IntegerRing &ring);

} // namespace vngeo::d2
