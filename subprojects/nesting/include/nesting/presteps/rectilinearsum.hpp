#pragma once

// The rectilinear model of the no-fit precomputation: polygons whose edges are all
// axis-parallel, held in Boost.Polygon's compact form, their boxes, and their Minkowski
// sums and inner-fit rings. The sums run through the same reduced convolution, cycle walk
// and hole tests as the general model; the rectilinear twin differs in its test points
// (the middle of a corner rectangle) and in uniting the cycles in a 90-degree set.
//
// A compact ring of n coordinates has n vertices: vertex k is (c[k], c[k+1]) for even k
// and (c[k+1], c[k]) for odd k, indices modulo n. Exact integer arithmetic throughout;
// products of coordinate differences are taken in 64 bits.

#include "nesting/intpolygon/inttypes.hpp"
#include "nesting/intpolygon/rectilinear.hpp"

#include <cstdint>
#include <vector>

namespace vngeo::d2 {

using RectilinearPolygon = Polygon90;

struct RectilinearPolygonWithHoles
{
    RectilinearPolygon outer;
    std::vector<RectilinearPolygon> holes;

    [[nodiscard]] bool isEmpty() const { return outer.size() == 0 && holes.empty(); }
    friend bool operator==(const RectilinearPolygonWithHoles &, const RectilinearPolygonWithHoles &) = default;
};

// ---- records and boxes -----------------------------------------------------------------

// The inverted box for a ring without extents.
[[nodiscard]] IntBox rectilinearBox(const RectilinearPolygon &ring);
// The box of the outer ring; without one, the inverted box, or the whole plane when the
// polygon has holes.
[[nodiscard]] IntBox rectilinearPolygonBox(const RectilinearPolygonWithHoles &polygon);
// Takes the outer ring over (leaving the argument empty) and copies the holes of the range.
[[nodiscard]] RectilinearPolygonWithHoles makeRectilinearPolygonWithHoles(
    RectilinearPolygon &outer, std::vector<RectilinearPolygon>::const_iterator holesBegin,
    std::vector<RectilinearPolygon>::const_iterator holesEnd);
[[nodiscard]] RectilinearPolygonWithHoles copyRectilinearPolygonWithHoles(const RectilinearPolygonWithHoles &polygon);
// The ring covers no area.
[[nodiscard]] bool isEmptyRectilinear(const RectilinearPolygon &ring);
// The same ring traversed the other way, still starting with a horizontal edge.
void reverseRectilinearRing(RectilinearPolygon &ring);

// The corner points of a compact ring, without repeated points.
[[nodiscard]] IntegerRing rectilinearRingPoints(const RectilinearPolygon &ring);
// The compact ring of a ring of axis-parallel edges (collinear points removed first).
[[nodiscard]] RectilinearPolygon rectilinearRingOf(const IntegerRing &points);
[[nodiscard]] RectilinearPolygonWithHoles rectilinearPolygonOf(const Polygon90WithHoles &polygon);
[[nodiscard]] IntegerPolygon integerPolygonOf(const RectilinearPolygonWithHoles &polygon);

// ---- convolution, cycles and hole tests ------------------------------------------------------

// Every edge of one ring placed at the convex vertices of the other where its direction
// lies in the half-open cone of the vertex: by vertex of A, then of B, A's edge first.
[[nodiscard]] std::vector<IntegerSegment> rectilinearConvolution(const RectilinearPolygon &a,
                                                                 const RectilinearPolygon &b);
// The closed cycles of the segments split at their crossings, as compact rings.
[[nodiscard]] std::vector<RectilinearPolygon> rectilinearCycles(const std::vector<IntegerSegment> &segments);

// A point inside a counter-clockwise ring at the first left turn from `start` on: half
// way from the corner to the nearest vertex strictly inside the corner's rectangle, else
// the rectangle's centre (halves truncated toward zero).
[[nodiscard]] IntPoint cornerInteriorPoint(const RectilinearPolygon &ring, std::uint32_t start);
// cornerInteriorPoint from every vertex, sorted by x then y, without repeats.
[[nodiscard]] std::vector<IntPoint> ringInteriorPoints(const RectilinearPolygon &ring);
// Neither p nor its four grid neighbours touch a candidate other than those covering the
// same region as `candidate`.
[[nodiscard]] bool isClearOfOtherCandidates(const RectilinearPolygon &candidate,
                                            const std::vector<RectilinearPolygon> &candidates, const IntPoint &p);
[[nodiscard]] bool sameRectilinearRegion(const RectilinearPolygon &a, const RectilinearPolygon &b);
[[nodiscard]] bool sameRectilinearPolygonRegion(const RectilinearPolygonWithHoles &a,
                                                const RectilinearPolygonWithHoles &b);

// ---- sums ------------------------------------------------------------------------------------------

// The sum of two rings as the polygons the 90-degree set extracts. A counter-clockwise B
// is solid; a clockwise B is a hole, and the result the places s at which s - A lies in it.
[[nodiscard]] std::vector<RectilinearPolygonWithHoles> rectilinearMinkowskiSum(const RectilinearPolygon &a,
                                                                               const RectilinearPolygon &b);
// S minus the places at which X fits inside one of the hole rings; the first polygon left.
[[nodiscard]] RectilinearPolygonWithHoles cutOperandHoles(const RectilinearPolygonWithHoles &s,
                                                          const std::vector<RectilinearPolygon> &holes,
                                                          const RectilinearPolygonWithHoles &x);
// The sum with holes: holes of P large enough to take Q (else those of Q taking P) become
// holes of the sum. Empty when the outer rings have no sum.
[[nodiscard]] RectilinearPolygonWithHoles rectilinearMinkowskiSumWithHoles(const RectilinearPolygonWithHoles &p,
                                                                           const RectilinearPolygonWithHoles &q);
// The regions of translations of the part's reference point at which the part lies inside
// the region ring; empty when it fits nowhere.
[[nodiscard]] std::vector<RectilinearPolygon> rectilinearInnerFitRings(const RectilinearPolygon &region,
                                                                       const RectilinearPolygonWithHoles &part);

} // namespace vngeo::d2
