#pragma once

// Sampling of curved outlines into points and the repair of integer rings that are not
// simple: the helpers that the conversion of geometry polygons into integer rings and the
// growth of part polygons rely on.

#include "d2/integerring.hpp"
#include "d2/ringsimplification.hpp"
#include "intpolygon/inttypes.hpp"

namespace vngeo::d2 {

class Polygon;

// The smallest sampling tolerance that the refinement of crossing samples goes down to.
inline constexpr double smallestSampleTolerance = 1.0 / 64.0;

// The boundary of the polygon as points in its own direction, each with the position entry
// of the segment it lies on. Continuing segments are merged first; arcs are sampled so that
// no chord strays further than the tolerance from the arc, and sampled again with half the
// tolerance (not below smallestSampleTolerance) while the sample ring crosses itself. A
// sample ring that still crosses itself gives the empty outline when shrink is true and is
// kept as it is otherwise, for the integer ring repair. An empty polygon gives the empty
// outline.
[[nodiscard]] SampledOutline sampleOutline(const Polygon &polygon, bool shrink, double tolerance);

} // namespace vngeo::d2
