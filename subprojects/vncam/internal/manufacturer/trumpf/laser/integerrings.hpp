#pragma once

// Rings of whole-millimetre points for the travel planning of a sheet program: the ring
// point nearest to a position, convex hulls of rings, and the Minkowski sum of integer
// polygon sets by convolution of their edges (the unmerged pieces, for callers that merge
// them when they read the set). Rings are vngeo's integer rings: open, edge i from point i
// to point i + 1; a ring whose last point repeats the first is read as closed by it.

#include "vngeo/d2/integertypes.hpp"

#include <cstdint>
#include <vector>

namespace boost::polygon {
template <typename T>
class point_data;
template <typename T>
class polygon_set_data;
} // namespace boost::polygon

namespace vncam::manufacturer::trumpf::laser {

using IntegerPolygonSet = boost::polygon::polygon_set_data<std::int32_t>;
using IntegerSetPoint = boost::polygon::point_data<std::int32_t>;

// Where a point lies against a closed ring (the edge from the last point back to the first
// included).
enum class RingLocation : std::uint8_t { outside, boundary, inside };
[[nodiscard]] RingLocation locateInRing(const vngeo::d2::IntegerRing &ring, vngeo::d2::IntPoint p);

// The point on whole millimetres, halves rounded away from zero.
[[nodiscard]] vngeo::d2::IntPoint roundedPoint(double x, double y);

// A point on the ring near (x, y), on whole millimetres: (x, y) truncated towards zero,
// then the first nearest edge (the closing edge too), then a bisection of that edge on
// the integer grid. A ring of one point gives that point; an empty ring (0, 0).
[[nodiscard]] vngeo::d2::IntPoint nearestRingPoint(const vngeo::d2::IntegerRing &ring, double x, double y);

// Counter-clockwise, open (the first point not repeated), at least one point unless the
// ring is empty.
[[nodiscard]] vngeo::d2::IntegerRing convexHullOfRing(const vngeo::d2::IntegerRing &ring);
// The hull of all points of all rings, in the form of convexHullOfRing; empty for none.
[[nodiscard]] vngeo::d2::IntegerRing convexHullOfRings(const std::vector<vngeo::d2::IntegerRing> &rings);

// result = the pieces whose union is the Minkowski sum of a and b: one quadrilateral per
// pair of edges (holes included) and each polygon moved by the other's first point.
// Coordinate sums must stay within 32 bits.
void minkowskiSum(IntegerPolygonSet &result, const IntegerPolygonSet &a, const IntegerPolygonSet &b);
// Inserts the quadrilateral of every pair of edges of the two point sequences.
void convolvePointSequences(IntegerPolygonSet &result, const IntegerSetPoint *sBegin, const IntegerSetPoint *sEnd,
                            const IntegerSetPoint *tBegin, const IntegerSetPoint *tEnd);

} // namespace vncam::manufacturer::trumpf::laser
