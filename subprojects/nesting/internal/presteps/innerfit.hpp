#pragma once

// Inner-fit rings of the general model: the translations of a part's reference point at
// which the part lies inside the boundary ring. They are the holes of the Minkowski sum
// of the boundary's outline (the ring with itself reversed as its only hole) and the part
// reflected through the origin.

#include "nesting/intpolygon/inttypes.hpp"

#include <vector>

namespace vngeo::d2 {

// Takes the outer ring over (leaving the argument empty) and copies the holes of the range.
[[nodiscard]] IntegerPolygon makePolygonWithHoles(IntegerRing &outer, std::vector<IntegerRing>::const_iterator holesBegin,
                                                  std::vector<IntegerRing>::const_iterator holesEnd);
// One ring per inner-fit region, in the order of the sum's holes, each reversed and cleaned
// of collinear points; empty when the part fits nowhere.
[[nodiscard]] std::vector<IntegerRing> innerFitRings(const IntegerRing &boundary, const IntegerPolygon &part);

} // namespace vngeo::d2
