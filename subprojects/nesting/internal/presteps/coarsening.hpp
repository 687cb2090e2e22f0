#pragma once

// Conservative coarsening of integer polygons: every ring reduced to a few vertices while
// its region only grows (shrink false: no-fit polygons, part outlines) or only shrinks
// (shrink true: inner-fit regions). Holes go the opposite way to their polygon. The new
// vertices are input vertices, fourth corners of rectangles spanned by two edges, and
// meeting points of two edge lines rounded onto the permitted side.
//
// areaLimit bounds doubled areas (an inlet or a clockwise ring up to it is removed) and
// chordLimit squared lengths (the mouth of an inlet); the rectilinear form ignores both.
// Products of coordinate differences are taken in 64 bits.

#include "nesting/intpolygon/inttypes.hpp"
#include "nesting/presteps/rectilinearsum.hpp"

#include <cstdint>

namespace vngeo::d2 {

[[nodiscard]] RectilinearPolygonWithHoles coarsenPolygonWithHoles(const RectilinearPolygonWithHoles &polygon,
                                                                  std::int64_t areaLimit, bool shrink,
                                                                  std::uint64_t maxVertices, double chordLimit);
[[nodiscard]] IntegerPolygon coarsenPolygonWithHoles(const IntegerPolygon &polygon, std::int64_t areaLimit, bool shrink,
                                                     std::uint64_t maxVertices, double chordLimit);
// Inlets closed, then vertices reduced. A clockwise ring of doubled area at most
// areaLimit vanishes (the empty ring).
[[nodiscard]] IntegerRing coarsenRing(const IntegerRing &ring, std::int64_t areaLimit, bool shrink,
                                      std::uint64_t maxVertices, double chordLimit);

// Corner flips, cheapest rectangle first, down to max(maxVertices, 4) vertices; a flip
// whose rectangle holds another vertex (borders included) is refused.
[[nodiscard]] RectilinearPolygon coarsenRectilinearRing(const RectilinearPolygon &ring, bool clockwise, bool shrink,
                                                        std::uint64_t maxVertices);
// Replaces inlets (the stretch between two close vertices lying on the permitted side of
// their chord, not crossed by another edge, of doubled area at most areaLimit) by their
// chord.
[[nodiscard]] IntegerRing closeInlets(const IntegerRing &ring, std::int64_t areaLimit, bool clockwise, bool shrink,
                                      double chordLimit);
// Removes the cheapest permitted vertex (or, when growing, replaces an edge by the meeting
// point of its neighbours' lines) until at most max(maxVertices, 3) vertices are left.
[[nodiscard]] IntegerRing reduceRingVertices(const IntegerRing &ring, bool clockwise, bool shrink,
                                             std::uint64_t maxVertices);

// The checks of the inlet closing: the chord from a to b is properly crossed by the edge
// (touching does not count); the point lies on the closed segment.
[[nodiscard]] bool chordCrossesEdge(const IntegerSegment &chord, const IntegerSegment &edge);
[[nodiscard]] bool segmentContainsPoint(const IntegerSegment &segment, const IntPoint &point);

// The reduced outlines that the preprocessing stores with a part: at most 16 vertices a
// ring, enclosing the part polygon; s is the integer scale factor.
[[nodiscard]] IntegerPolygon simplifiedPartPolygon(const IntegerPolygon &polygon, double s);
[[nodiscard]] RectilinearPolygonWithHoles simplifiedPartPolygon90(const IntegerPolygon &polygon, double s);

// The limits every caller derives from the integer scale factor s.
[[nodiscard]] std::int64_t coarseningAreaLimit(double s);
[[nodiscard]] double coarseningChordLimit(double s);
inline constexpr std::uint64_t coarseningMaxVertices = 16;

} // namespace vngeo::d2
