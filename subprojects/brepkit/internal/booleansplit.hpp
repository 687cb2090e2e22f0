#pragma once

// The planar boolean with its boundaries split one way only; tests compare the ways.
//  - every boundary edge an argument of its own in Open CASCADE's fuse, as the boolean
//    does when the other ways fail;
//  - the fuse with one argument per operand, as the boolean does where the crossings
//    are not clear;
//  - the crossings of lines and arcs from the curves, an error where they are not clear;
//  - the boolean as it is for regions with arcs (and for plain regions that touch): the
//    crossings where they are clear, else the fuse by operand, else each edge alone.

#include "brepkit/brepkit.hpp"

namespace brepkit::Internal {

[[nodiscard]] Result<Brep> booleanSplittingEachEdge(const Brep &a, const Brep &b, BooleanOperation operation);
[[nodiscard]] Result<Brep> booleanSplittingByOperand(const Brep &a, const Brep &b, BooleanOperation operation);
[[nodiscard]] Result<Brep> booleanSplittingAtCrossings(const Brep &a, const Brep &b, BooleanOperation operation);
[[nodiscard]] Result<Brep> booleanOfCurves(const Brep &a, const Brep &b, BooleanOperation operation);

} // namespace brepkit::Internal
