#pragma once

// The entry points of the work steps: creation, update, source query and fill of a
// vertex's work step, each dispatched by work-step type, and the detection of the CAD part
// of a vertex's input assembly. Pure functions; exceptions of the steps pass through.

#include "zorvbase/cam/workstep.hpp"
#include "zorvbase/cam/workstepcreation.hpp"
#include "zorvbase/cam/workstepinputs.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorv::cam {

// The step of the target type made from `step`, by the creator of that type. Target
// undefined, or a value outside the enumeration, gives the default reply.
[[nodiscard]] WorkStepReply createWorkStep(const WorkStep &step, WorkStepType target,
                                           const std::optional<CreateWorkStepOptions> &options);

// A sheet stays a sheet and a user-defined step stays one: status 1 and the step unchanged
// when it already has the type, else the default reply. No other type becomes one of them.
template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::sheet>(const WorkStep &step,
                                                                const std::optional<CreateWorkStepOptions> &options);
template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::userDefined>(
    const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);

// The updates of the types that have one; each passes its arguments on and returns the
// reply unchanged. Sheet bending applies the bend deductions its data holds.
template <WorkStepType T>
[[nodiscard]] WorkStepReply updateWorkStep(const WorkStep &step);
template <WorkStepType T>
[[nodiscard]] WorkStepReply updateWorkStep(const WorkStep &step, const WorkStepUpdateInput<T> &input);
template <>
[[nodiscard]] WorkStepReply updateWorkStep<WorkStepType::sheetBending>(const WorkStep &step);
template <>
[[nodiscard]] WorkStepReply updateWorkStep<WorkStepType::sheet>(const WorkStep &step,
                                                                const WorkStepUpdateInput<WorkStepType::sheet> &input);
template <>
[[nodiscard]] WorkStepReply updateWorkStep<WorkStepType::tube>(const WorkStep &step,
                                                               const WorkStepUpdateInput<WorkStepType::tube> &input);

// The sources the step needs. Raw material (sheet, userDefinedBase, tube) needs none and
// answers status 1; userDefined, packaging and transform take the sources the user
// connected and answer status 0, as do undefined steps.
[[nodiscard]] SourceQueryResult createSources(const WorkStep &step);

// The step completed from its sources (in the order of the vertex's incoming arcs) and the
// fill input of its type.
[[nodiscard]] WorkStepReply fillWorkStepFromSources(const WorkStep &step, const std::vector<WorkStepSource> &sources,
                                                    const FillInput &input);

// The part read from the solid below the assembly's single children: its sheet-metal
// reading, and with tubeCutting among the candidates also its tube reading, whichever
// covers more of the solid's surface. Nothing unless sheetCutting, tubeCutting or
// sheetBending is a candidate. std::bad_weak_ptr when the assembly is not held by a shared
// pointer. The second form takes every type as a candidate.
[[nodiscard]] std::shared_ptr<const vncad::Part> detectPart(const vngeo::d3::Assembly &inputAssembly,
                                                            const std::vector<WorkStepType> &candidates);
[[nodiscard]] std::shared_ptr<const vncad::Part> detectPart(const vngeo::d3::Assembly &inputAssembly);
// The same; a solid the detection cannot read is named in the log by `partName` (the name
// the caller knows the part by), or by the solid's nearest name in its tree when that is
// empty, and why it cannot be read goes to `failure` where given.
[[nodiscard]] std::shared_ptr<const vncad::Part> detectPart(const vngeo::d3::Assembly &inputAssembly,
                                                            const std::vector<WorkStepType> &candidates,
                                                            const std::string &partName,
                                                            std::string *failure = nullptr);

} // namespace zorv::cam
