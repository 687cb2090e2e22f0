#pragma once

// Planar regions bounded by straight segments only, as plain point rings, and their
// booleans. Drawings, spline approximations and nesting outlines are such regions; for
// them a boolean needs no curve geometry at all, and Open CASCADE's topology is built only
// when someone asks for it.
//
// The conventions of the rings are those of PlainRegion in brepkit.hpp.

#include "brepkit/brepkit.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace brepkit::Internal {

// The point rings of the public header (PlainPoint, PlainRegion) under their inner names.
using brepkit::PlainPoint;
using brepkit::PlainRegion;

// The boolean of two plain regions, exact in its decisions: every orientation test
// that the result depends on is evaluated without rounding error, crossing points are
// the only new (rounded) coordinates, and every crossing is passed by exactly one result
// loop (two for the symmetric difference), so the result's loops always close.
//
// Where a vertex of one lies on the other's boundary or nearer to it than `nearDistance`,
// the operands are first taken onto each other (see meetingBoolean in plainloops.hpp);
// absent where that leaves something that exact signs cannot decide: there the tolerant
// general boolean decides what touches. Consecutive segments on one line (unit
// directions within 1e-12) become one where no other ring passes their common point.
[[nodiscard]] std::optional<PlainRegion> plainBoolean(const PlainRegion &a, const PlainRegion &b,
                                                      BooleanOperation operation, double nearDistance);

} // namespace brepkit::Internal
