#pragma once

// The joining work step: an assembly put together from parts. Its sources are the
// distinct parts, each made once and counted as often as it occurs; the joined assembly
// places every processed part wherever it occurs; the default joining sequence joins all
// occurrences of one part per step.

#include "cam/joiningsequence.hpp"
#include "zorvbase/cam/workstep.hpp"
#include "zorvbase/cam/workstepcreation.hpp"

#include <memory>
#include <vector>

namespace vngeo::d3 {
class Assembly;
} // namespace vngeo::d3

namespace zorv::cam {

// Accepted for a step of type undefined, joining or userDefinedBase whose input assembly,
// below its single children, has at least two sub-assemblies; the step becomes a joining
// step with empty data. Otherwise status 0 and the step unchanged. The options are not
// read.
template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::joining>(const WorkStep &workStep,
                                                                  const std::optional<CreateWorkStepOptions> &options);

// One source per group of isomorphic sub-assemblies: a default step whose input is a copy
// of the group's first member at the origin, and the members themselves as its instances.
// Status 0 without sources for fewer than two sub-assemblies.
[[nodiscard]] SourceQueryResult joiningSourceQuery(const WorkStep &workStep);

// vngeo::d3::groupIsomorphic: the group of the last assembly first.
[[nodiscard]] std::vector<std::vector<std::shared_ptr<const vngeo::d3::Assembly>>>
groupIsomorphicAssemblies(std::vector<std::shared_ptr<const vngeo::d3::Assembly>> assemblies);

// The joined assembly: a copy of each source's processed assembly at every instance,
// placed by the instance's world coordinate system. Status 0 with the indicator
// undefinedError for no sources; sources without a processed part are skipped.
[[nodiscard]] WorkStepReply fillJoiningFromSources(const WorkStep &workStep,
                                                   const std::vector<WorkStepSource> &sources);

// One step per source with a processed part, holding its placed copies (none for a source
// without instances).
[[nodiscard]] std::vector<joining::JoiningStep> defaultJoining(const std::vector<WorkStepSource> &sources);

} // namespace zorv::cam
