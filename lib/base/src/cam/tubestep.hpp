#pragma once

// The tube work step: the stock tubes of tube parts, and the nesting of the parts along
// them.

#include "cam/workstepcreation.hpp"
#include "cam/workstepinputs.hpp"

namespace zorv::cam {

template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::tube>(const WorkStep &step,
                                                               const std::optional<CreateWorkStepOptions> &options);

// The parts of the step nested along the stock tubes, and the layout assembly.
[[nodiscard]] WorkStepReply tubeNodeData(const WorkStep &step, const WorkStepUpdateInput<WorkStepType::tube> &input);

} // namespace zorv::cam
