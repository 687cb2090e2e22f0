#pragma once

// The packaging work step: the parts of its sources packed into packages that are laid
// out side by side.

#include "cam/workstepcreation.hpp"
#include "cam/workstepinputs.hpp"

#include <vector>

namespace zorv::cam {

template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::packaging>(
    const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);

[[nodiscard]] WorkStepReply fillPackagingFromSources(const WorkStep &step, const std::vector<WorkStepSource> &sources,
                                                     const PackagingInput &input);

} // namespace zorv::cam
