#pragma once

// The tube-cutting work step: a tube part with its profile and its unrolled cutting
// drawing; its source is the stock tube it is cut from.

#include "cam/workstepcreation.hpp"

namespace zorv::cam {

template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::tubeCutting>(
    const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);

[[nodiscard]] SourceQueryResult tubeCuttingSourceQuery(const WorkStep &step);

} // namespace zorv::cam
