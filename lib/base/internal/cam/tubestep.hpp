#pragma once

// The tube work step: the stock tubes of tube parts, and the nesting of the parts along
// them.

#include "zorvbase/cam/workstepcreation.hpp"
#include "zorvbase/cam/workstepinputs.hpp"

#include "vngeo/vngeotypes.hpp"

#include <utility>

namespace vngeo::d2 {
struct Segment;
} // namespace vngeo::d2

namespace zorv::cam {

// Status 1 for a step that already is a tube step, else 0; the step unchanged either way.
template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::tube>(const WorkStep &step,
                                                               const std::optional<CreateWorkStepOptions> &options);

// The part of the step nested along stock tubes of the given length (the tubes run along
// the x axis of the part's parent frame), and the layout assembly of all tubes with their
// parts. Always status 1; a part that does not fit leaves the step without nesting and
// without assembly. The part is kept as the step's input assembly, so that each pass
// nests the part and not the previous layout. Throws std::bad_variant_access when the
// step's data is not a tube step's.
[[nodiscard]] WorkStepReply tubeNodeData(const WorkStep &step, const WorkStepUpdateInput<WorkStepType::tube> &input);

// Whether the segment, taken from end point to end point, runs parallel to neither of the
// two directions (within a cosine of 0.99999). False for a zero segment or direction.
[[nodiscard]] bool isObliqueToAxes(const std::pair<vngeo::Vector2d, vngeo::Vector2d> &axes,
                                   const vngeo::d2::Segment &segment);

} // namespace zorv::cam
