#pragma once

// The nesting of a sheet vertex: its parts nested on the sheet, as its flat
// representation and a three-dimensional model of the nested sheets.

#include "zorvbase/cam/workstep.hpp"
#include "zorvbase/cam/workstepinputs.hpp"

namespace zorv::cam {

[[nodiscard]] WorkStepReply createTwoDimRepresentation(const WorkStep &step,
                                                       const WorkStepUpdateInput<WorkStepType::sheet> &input);

} // namespace zorv::cam
