#pragma once

// The creator of each work-step type: from the vertex's current work step and the
// creation options, a reply whose status says whether a step of the type was made. Each
// type defines its own specialization in its own unit.

#include "cam/workstep.hpp"

#include <optional>

namespace zorv::cam {

template <WorkStepType T>
[[nodiscard]] WorkStepReply createWorkStep(const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);

} // namespace zorv::cam
