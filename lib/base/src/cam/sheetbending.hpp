#pragma once

// The sheet-bending work step: a bent sheet-metal part with its bend graph, its deduction
// bend graph and its flat representation; its source is the cutting of its flat part.

#include "cam/workstepcreation.hpp"

namespace zorv::cam {

template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::sheetBending>(
    const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);
template <>
[[nodiscard]] SourceQueryResult createSources<WorkStepType::sheetBending>(const WorkStep &step);

// The bend deductions chosen for the step's bends applied to its bend zones: a new flat
// representation and coloured assembly.
[[nodiscard]] WorkStepReply applyBendDeductions(const WorkStep &step);

} // namespace zorv::cam
