#pragma once

// The sheet-cutting work step: a flat part cut from a sheet, from a drawing, from an
// existing flat pattern or from a 3-D part; its source is the sheet it is cut from.

#include "cam/workstepcreation.hpp"

namespace zorv::cam {

template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::sheetCutting>(
    const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);
template <>
[[nodiscard]] SourceQueryResult createSources<WorkStepType::sheetCutting>(const WorkStep &step);

} // namespace zorv::cam
