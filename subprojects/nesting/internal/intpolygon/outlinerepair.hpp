#pragma once

// The discretisation of part outlines and the repair of integer rings under the names
// the integer polygon operations use.

#include "d2/contourdiscretization.hpp"
#include "d2/integercontour.hpp"
#include "d2/integerring.hpp"
#include "d2/ringsimplification.hpp"
#include "intpolygon/inttypes.hpp"

namespace vngeo::d2 {

// The counter-clockwise polygon as a simple polyline in its own direction, laid around it
// (shrink false) or inside it (true), within the tolerance of every arc.
[[nodiscard]] inline SampledOutline sampleOutline(const Polygon &polygon, bool shrink, double tolerance)
{
    return discretizeContour(polygon, shrink, tolerance);
}

} // namespace vngeo::d2
