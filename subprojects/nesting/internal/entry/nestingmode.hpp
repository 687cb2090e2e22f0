#pragma once

// The choice of how one nesting call is served: circle packing when the boundary is an
// axis-parallel rectangle and every part is round, a direct placement when one instance
// of one part that is not round is wanted there, and the genetic nesting otherwise.

#include "nesting/api/nestingrecords.hpp"

#include <vector>

namespace vngeo::d2 {
class Polygon;
}

namespace vnnest {

enum class NestingMode : int {
    Circles = 0,
    General = 1,
    SinglePart = 2,
};

// The smallest circle around an outline; radius 0 for an outline without one.
struct PartCircle
{
    vngeo::Point2d centre;
    double radius = 0;
};
[[nodiscard]] PartCircle partCircle(const vngeo::d2::Polygon &outline);

// The polygon is the four sides of its own bounding box, from the same corner.
[[nodiscard]] bool isAxisParallelRectangle(const vngeo::d2::Polygon &polygon);
// The outer outline is a circle, or its smallest enclosing circle has at most 1.2 times
// its area. Holes do not count.
[[nodiscard]] bool isRoundPart(const api::PreprocessedIop &part);
// Reads the records in order and stops at the first part that is not round.
[[nodiscard]] NestingMode nestingMode(const std::vector<api::PreprocessedIop> &parts,
                                      const api::GlobalSettings &settings);

} // namespace vnnest
