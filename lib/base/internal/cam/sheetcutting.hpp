#pragma once

// The sheet-cutting work step: a flat part cut from a sheet, from a drawing, from an
// existing flat pattern or from a 3-D part; its source is the sheet it is cut from.

#include "zorvbase/cam/bendgraphfwd.hpp"
#include "zorvbase/cam/workstepcreation.hpp"

#include "vngeo/vngeotypes.hpp"

namespace zorv::cam {

template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::sheetCutting>(
    const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);
// One sheet of the step's thickness (0 when the step has none).
template <>
[[nodiscard]] SourceQueryResult createSources<WorkStepType::sheetCutting>(const WorkStep &step);

// The contours (normally oriented again) and the engraving segments of the representation
// mapped by the frame; everything else, overlapping areas included, is left behind.
[[nodiscard]] TwoDimRepresentation transformedTwoDimRepresentation(const TwoDimRepresentation &representation,
                                                                   const vngeo::CoordinateSystem<double, 2> &frame);

// Whether the flanges with the bends between them form one connected piece; a graph
// without flanges has none.
[[nodiscard]] bool hasOneComponent(const vncad::bendgraph::BendGraph &bendGraph);

} // namespace zorv::cam
