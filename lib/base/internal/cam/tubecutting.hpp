#pragma once

// The tube-cutting work step: a tube part with its profile and its unrolled cutting
// drawing; its source is the stock tube it is cut from.

#include "zorvbase/cam/workstepcreation.hpp"

namespace vncad {
class Part;
} // namespace vncad

namespace zorv::cam {

namespace tubeCutting {
// A sheet part whose sheet is prismatic along its bend axis and closes around it with four
// bends of a quarter turn (within 0.01 rad), or a part whose first feature is a circular
// tube.
[[nodiscard]] bool isCuttableTube(const vncad::Part &part);
// Whether the unrolled tube is as wide as the profile's outer contour is long: within
// 1e-4 of the perimeter above a perimeter of 1, within 1e-4 below.
[[nodiscard]] bool unrolledWidthMatches(double width, double perimeter);
} // namespace tubeCutting

// Exceptions of the unrolling and of the circular tube's cylinder fit pass through.
template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::tubeCutting>(
    const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);

// One source of type tube, the part's input assembly turned so that the tube axis runs
// along x; status 0 without a cuttable tube.
[[nodiscard]] SourceQueryResult tubeCuttingSourceQuery(const WorkStep &step);

} // namespace zorv::cam
