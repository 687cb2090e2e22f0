#pragma once

// Minkowski sums and offsets of integer polygons: the reduced convolution of two rings,
// its cycles, the hole tests of the sum, the sum of two polygons with holes, the growth
// of a polygon by per-edge distances or by a square, and scaling about the origin.
//
// The sum keeps a hole wherever a hole of one operand is large enough to take the other
// operand. No operation reports an error: one without a result gives the empty polygon.

#include "nesting/intpolygon/inttypes.hpp"

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace vngeo::d2 {

// ---- reduced convolution -------------------------------------------------------------

// The candidate boundary segments of A + B: an edge of one ring placed at a vertex of the
// other where its direction lies in that ring's turning cone.
[[nodiscard]] std::vector<IntegerSegment> convolutionSegments(const IntegerRing &a, const IntegerRing &b);
// The closed cycles of the segments, split at their crossings.
[[nodiscard]] std::vector<IntegerRing> convolutionCycles(const std::vector<IntegerSegment> &segments);

// ---- sums of rings -----------------------------------------------------------------------

// The sum of the regions of A and a counter-clockwise B with its true holes; for a
// clockwise B (a hole ring) the places s at which s - A lies inside B.
[[nodiscard]] std::vector<IntegerPolygon> minkowskiSumRings(const IntegerRing &a, const IntegerRing &b);

// The ring, inserted with its own winding, covers nothing.
[[nodiscard]] bool enclosesNoArea(const IntegerRing &ring);
// No ring of the candidates other than those equal to p contains or touches (x, y) or one
// of its four grid neighbours.
[[nodiscard]] bool isFreeTestPoint(const IntegerRing &p, const std::vector<IntegerRing> &candidates, std::int32_t x,
                                   std::int32_t y);
// The two cover the same region, whatever their vertex order or start point.
[[nodiscard]] bool ringsEqual(const IntegerRing &a, const IntegerRing &b);
[[nodiscard]] bool polygonsEqual(const IntegerPolygon &a, const IntegerPolygon &b);
// The sum minus the places at which the other operand fits inside one of the clockwise
// hole rings; the first polygon of what remains, cleaned.
[[nodiscard]] IntegerPolygon subtractHoleRegions(const IntegerPolygon &sum, const std::vector<IntegerRing> &holes,
                                                 const IntegerPolygon &other);

// ---- sums and offsets of polygons ------------------------------------------------------------

[[nodiscard]] IntegerPolygon minkowskiSum(const IntegerPolygon &a, const IntegerPolygon &b);

// Every coordinate multiplied by the factor and truncated toward zero (saturated to the
// 32-bit range), in place.
void scalePolygon(IntegerPolygon &polygon, double factor);

// Per-edge distances of a polygon: entry i of a ring's vector belongs to its edge i. A
// distance of 0 or less leaves the edge where it is.
struct EdgeOffsets
{
    std::vector<std::int32_t> outer;
    std::vector<std::vector<std::int32_t>> holes;
};

// Per-edge distances, or one half-width by which the polygon grows as its Minkowski sum
// with an axis-parallel square.
using PolygonOffset = std::variant<EdgeOffsets, std::int32_t>;

// The polygon grown by the offset, every ring made simple and cleaned. Throws
// std::bad_variant_access for a variant without a value. z is the zero reference of the
// band fallback of the per-edge offset (callers pass 0).
[[nodiscard]] IntegerPolygon offsetPolygon(const std::int32_t &z, const IntegerPolygon &polygon,
                                           const PolygonOffset &offset);

// Every edge moved outward by its own distance: the outer ring grows, the holes shrink.
// The holes of the result are the shrunk input holes (in input order), then the holes
// that the growth of the outer ring encloses.
[[nodiscard]] IntegerPolygon offsetPolygonByEdges(const std::int32_t &z, const IntegerPolygon &polygon,
                                                  const EdgeOffsets &offsets);
// The outer ring grown: the piece of largest doubled signed area.
[[nodiscard]] IntegerPolygon growRingByEdges(const std::int32_t &z, const IntegerRing &ring,
                                             const std::vector<std::int32_t> &distances);
// The region of a hole shrunk: one clockwise ring per remaining piece.
[[nodiscard]] std::vector<IntegerRing> shrinkHoleByEdges(const std::int32_t &z, const IntegerRing &hole,
                                                         const std::vector<std::int32_t> &distances);

} // namespace vngeo::d2
