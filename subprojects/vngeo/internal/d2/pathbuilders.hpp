#pragma once

// Generators that turn a few numbers into chains of lines and arcs.

#include "vngeo/d2/path.hpp"

#include <vector>

namespace vngeo::d2 {

// The segment replaced by teeth of the given pitch and height with arc tips of the given
// radius, alternating sides. `rightSide` says on which side of the travel direction the
// first tooth lies and keeps its last value for the next call.
[[nodiscard]] std::vector<Segment> zigzagged(const Segment &s, bool &rightSide, double pitch, double height,
                                             double tipRadius);
// Every segment zig-zagged, the alternation running on across segments.
[[nodiscard]] std::vector<Segment> zigzagged(const Path &path, double pitch, double height, double tipRadius);

// The shortest chain of arc, line and arc (or of two arcs) that leaves p0 along the unit
// direction d0 and reaches p1 along d1, turning with the radius; pieces shorter than
// minLength are left out.
[[nodiscard]] Path arcConnection(Point2d p0, Point2d d0, Point2d p1, Point2d d1, double radius, double minLength);

} // namespace vngeo::d2
