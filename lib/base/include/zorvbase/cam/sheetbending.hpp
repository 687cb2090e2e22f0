#pragma once

// The sheet-bending work step: a bent sheet-metal part with its bend graph, its deduction
// bend graph and its flat representation; its source is the cutting of its flat part.

#include "zorvbase/cam/bendgraphfwd.hpp"
#include "zorvbase/cam/workstepcreation.hpp"

#include <cstdint>
#include <memory>

namespace vngeo::d3 {
class Assembly;
} // namespace vngeo::d3

namespace vncad {
class Sheet;
} // namespace vncad

namespace zorv::cam {

// The indicator codes of sheet-bending steps (their positions in indicatorNames).
namespace bend {
inline constexpr std::int32_t undefinedError = 0;
inline constexpr std::int32_t multipleOuterContours = 1;
inline constexpr std::int32_t contourInBend = 2;
inline constexpr std::int32_t invalidBend = 3;
inline constexpr std::int32_t undetectedFeatures = 4;
} // namespace bend

template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::sheetBending>(
    const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);
template <>
[[nodiscard]] SourceQueryResult createSources<WorkStepType::sheetBending>(const WorkStep &step);

// A copy of the graph (with its own graph property) behind a deduction bend graph whose
// deductions are computed by the first reader.
[[nodiscard]] std::shared_ptr<vncad::bendgraph::DeductionBendGraph>
makeDeductionBendGraph(const vncad::bendgraph::BendGraph &graph, bool bendCorrection);

// The bend deductions chosen for the step's bends applied to its bend zones: a new flat
// representation and coloured assembly. Throws zorv::cam::Exception for a bend that has a
// width but no zone.
[[nodiscard]] WorkStepReply applyBendDeductions(const WorkStep &step);

// A copy of the input assembly whose first part B-rep shows the sheet's sides: the upper
// surface green with teal bends, the lower one grey (the other way round when flipped).
[[nodiscard]] std::shared_ptr<vngeo::d3::Assembly>
coloredSheetAssembly(const vngeo::d3::Assembly &inputAssembly, const vncad::Sheet &sheet, bool flipSide);

// The inner radius a bend of the angle (radians) gets in a die of the opening width: the
// die's own radius, unless the opening is too narrow for it.
[[nodiscard]] double resultingInnerRadius(double innerRadius, double bendAngle, double openingWidth);

} // namespace zorv::cam
