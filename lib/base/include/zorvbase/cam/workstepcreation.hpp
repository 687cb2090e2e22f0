#pragma once

// The creator of each work-step type: from the vertex's current work step and the
// creation options, a reply whose status says whether a step of the type was made; and
// the source query of the types whose vertices need sources. Each type defines its own
// specializations in its own unit.

#include "zorvbase/cam/workstep.hpp"

#include <optional>

namespace zorv::cam {

template <WorkStepType T>
[[nodiscard]] WorkStepReply createWorkStep(const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);

template <WorkStepType T>
[[nodiscard]] SourceQueryResult createSources(const WorkStep &step);

} // namespace zorv::cam
