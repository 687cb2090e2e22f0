#pragma once

// The entry points of the work steps: creation, update, source query and fill of a
// vertex's work step, each dispatched by work-step type, and the detection of the CAD part
// of a vertex's input assembly. Pure functions; exceptions of the steps pass through.

#include "cam/workstep.hpp"
#include "cam/workstepinputs.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace zorv::cam {

[[nodiscard]] WorkStepReply createWorkStep(const WorkStep &step, WorkStepType target,
                                           const std::optional<CreateWorkStepOptions> &options);

template <WorkStepType T>
[[nodiscard]] WorkStepReply updateWorkStep(const WorkStep &step);
template <WorkStepType T>
[[nodiscard]] WorkStepReply updateWorkStep(const WorkStep &step, const WorkStepUpdateInput<T> &input);

[[nodiscard]] SourceQueryResult createSources(const WorkStep &step);

[[nodiscard]] WorkStepReply fillWorkStepFromSources(const WorkStep &step, const std::vector<WorkStepSource> &sources,
                                                    const FillInput &input);

[[nodiscard]] std::shared_ptr<const vncad::Part> detectPart(const vngeo::d3::Assembly &inputAssembly,
                                                            const std::vector<WorkStepType> &candidates);
[[nodiscard]] std::shared_ptr<const vncad::Part> detectPart(const vngeo::d3::Assembly &inputAssembly);

} // namespace zorv::cam
