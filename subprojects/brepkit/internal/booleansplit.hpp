#pragma once

// The planar boolean with every boundary edge split as an argument of its own, as the
// boolean does when splitting by operand fails; tests compare the two.

#include "brepkit.hpp"

namespace brepkit::Internal {

[[nodiscard]] Result<Brep> booleanSplittingEachEdge(const Brep &a, const Brep &b, BooleanOperation operation);

} // namespace brepkit::Internal
