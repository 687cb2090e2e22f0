#pragma once

// The bend steps of a part: chains of flanges whose bends all show as corners of one
// profile when seen along the bend lines, largest first, without steps that another
// step covers.

#include "measure/measurementstep.hpp"

#include <memory>
#include <vector>

namespace vncad {

using MeasurementSteps = std::vector<std::unique_ptr<MeasurementStep>>;

[[nodiscard]] MeasurementSteps computeMeasurementSteps(const MeasurementFaceGraph &graph);
[[nodiscard]] MeasurementSteps extendMeasurementPath(const MeasurementFaceGraph &graph,
                                                     const std::vector<vngraph::Vertex> &path);
[[nodiscard]] std::unique_ptr<MeasurementStep> makeMeasurementStep(const MeasurementFaceGraph &graph,
                                                                   MeasurementEdgeFilter edges,
                                                                   MeasurementVertexFilter vertices);
[[nodiscard]] std::size_t stepVertexCount(const MeasurementStep &step);
// Every vertex of b is a vertex of a.
[[nodiscard]] bool coversStep(const MeasurementStep &a, const MeasurementStep &b);

} // namespace vncad
