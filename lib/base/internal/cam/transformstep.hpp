#pragma once

// The work steps that do no manufacturing computation of their own: userDefinedBase
// starts a chain and produces what it starts from; userDefined and transform take over
// the result of their one source, transform then applies its commands to the assembly.

#include "zorvbase/cam/workstepcreation.hpp"

#include <vector>

namespace zorv::cam {

// Not made on a sheet or tube step; otherwise the step's assembly becomes its input
// assembly (the same shared object), its flat representation is dropped and its data is
// the type's.
template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::userDefinedBase>(
    const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);
// The step as one of `type` with that type's initial data, made only on a userDefined,
// packaging or transform step (the default reply otherwise): the creation of the steps
// that follow such a step.
[[nodiscard]] WorkStepReply retypeStepWithoutComputation(const WorkStep &step, WorkStepType type);
// Made only on a userDefined, packaging or transform step, with an empty command list.
template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::transform>(
    const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);

// One source: its work step as a userDefined step. None: status 0 and the step unchanged.
// Several: status 2 and an empty userDefined step.
[[nodiscard]] WorkStepReply fillUserDefinedFromSources(const WorkStep &step, const std::vector<WorkStepSource> &sources);
// Exactly one source: its geometry and bend graphs with the step's own commands applied to
// the assembly in order (std::bad_variant_access when the step's data is not a transform's).
// Otherwise status 0, the transform's undefinedError and the step unchanged.
[[nodiscard]] WorkStepReply fillTransformFromSources(const WorkStep &step, const std::vector<WorkStepSource> &sources);

} // namespace zorv::cam
