#pragma once

// Boolean operations of integer rings and polygons on Boost.Polygon polygon sets, and the
// per-edge offset of one ring as a polygon set. The header exposes Boost.Polygon types;
// include it only where polygon sets are used.

#include "intpolygon/boostadapt.hpp"

#include <cstdint>
#include <vector>

namespace vngeo::d2 {

using PolygonSet = Internal::PolygonSet;

// A copy of the set minus (united with, intersected with) the ring, inserted with its own
// winding so that either orientation denotes the enclosed region.
[[nodiscard]] PolygonSet subtractRing(const PolygonSet &set, const IntegerRing &ring);
[[nodiscard]] PolygonSet uniteRing(const PolygonSet &set, const IntegerRing &ring);
[[nodiscard]] PolygonSet intersectRing(const PolygonSet &set, const IntegerRing &ring);
// A copy of the set minus the polygon (outer ring with its own winding, holes as holes).
[[nodiscard]] PolygonSet subtractPolygon(const PolygonSet &set, const IntegerPolygon &polygon);

// The ring united with its per-edge bands (subtract false), or the ring's region minus
// them (subtract true). distances[i] belongs to edge i; z is the zero reference of the
// band fallback (callers pass 0).
[[nodiscard]] PolygonSet offsetRingEdges(const std::int32_t &z, const IntegerRing &ring,
                                         const std::vector<std::int32_t> &distances, bool subtract);

} // namespace vngeo::d2
