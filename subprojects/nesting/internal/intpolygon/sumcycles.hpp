#pragma once

// The shared core of the Minkowski sums of rings, general and rectilinear: the reduced
// convolution, its cycles and the point tests that decide which clockwise cycles are real
// holes. The two sums differ only in the test points they try inside a candidate and in
// the polygon set that unites the cycles.

#include "nesting/intpolygon/inttypes.hpp"

#include <vector>

namespace vngeo::d2::Internal {

// Test points inside a counter-clockwise ring, in the order they are tried.
using InteriorPointsOf = std::vector<IntPoint> (*)(const IntegerRing &counterClockwise);

struct SumCycles
{
    // The cycles that are not clockwise, in cycle order.
    std::vector<IntegerRing> regions;
    // The clockwise cycles confirmed by their test point.
    std::vector<IntegerRing> holes;
    // Orientation of the second operand: 1 sums regions, -1 finds the places inside a hole.
    int orientationB = 0;
};

// Both rings must have at least two points.
[[nodiscard]] SumCycles sumCycles(const IntegerRing &a, const IntegerRing &b, InteriorPointsOf interiorPoints);

} // namespace vngeo::d2::Internal
