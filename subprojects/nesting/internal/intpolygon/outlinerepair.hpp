#pragma once

// The discretisation of part outlines and the repair of integer rings under the names
// the integer polygon operations use.

#include "vngeo/d2/contourdiscretization.hpp"
#include "nesting/intpolygon/inttypes.hpp"
#include "vngeo/d2/integercontour.hpp"
#include "vngeo/d2/integerring.hpp"
#include "vngeo/d2/ringsimplification.hpp"

namespace vngeo::d2 {

// The counter-clockwise polygon as a simple polyline in its own direction, laid around it
// (shrink false) or inside it (true), within the tolerance of every arc.
[[nodiscard]] inline SampledOutline sampleOutline(const Polygon &polygon, bool shrink, double tolerance)
{
    return discretizeContour(polygon, shrink, tolerance);
}

} // namespace vngeo::d2
