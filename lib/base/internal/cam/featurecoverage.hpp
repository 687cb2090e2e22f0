#pragma once

// Which faces of a part the features that a flat-part step can make cover: sheets,
// circular tubes and pockets on the surface the step works from. Protrusions, beads,
// countersinks and pockets of the other surface need another process. `useUpperSurface`
// is true for the sheet's upper surface.

#include "zorvbase/graph/worksteptype.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vncad {
class Part;
} // namespace vncad

namespace zorv::cam {

// The B-rep faces (ascending, each once) that no handled feature claims; every face for a
// part without features. std::bad_variant_access for a valueless feature.
[[nodiscard]] std::vector<std::uint32_t> unassignedFaceDescriptors(const vncad::Part &part, bool useUpperSurface);

// Whether every feature is handled (true without features); stops at the first one that
// is not, so a valueless feature after it goes unseen.
[[nodiscard]] bool hasOnlySurfaceFeatures(const vncad::Part &part, bool useUpperSurface);

// Whether a part's sheet area ratio (vncad::Part::sheetAreaRatio) says that its features
// cover its whole surface. The ratio sums face areas in another order than the total, so
// a fully covered part may score just below 1.
inline constexpr double fullSheetAreaTolerance = 1e-9;
[[nodiscard]] inline bool isFullSheetAreaRatio(double ratio)
{
    return ratio >= 1.0 - fullSheetAreaTolerance;
}

// Why a flat-part step does not take the part unless forced to: each of its two rules
// that fails, by name, with what made it fail: "sheet area ratio 1" with the share of the
// surface that the features cover and the faces of no feature; "only sheet, tube and
// pocket features" with the kind and faces of the first other feature. Nothing when both
// hold.
[[nodiscard]] std::optional<std::string> surfaceFeatureRuleFailure(const vncad::Part &part, bool useUpperSurface);

// One line of the log: the work-step type that the rule refused and the rule's failure.
void logRuleFailure(WorkStepType type, const std::string &failure);

// Why a flat-part step refuses a solid in which the detection found no sheet (a machined,
// cast or moulded part, a fastener).
inline constexpr const char *noSheetFound =
    "no sheet (opposite faces a constant thickness apart) was found in its solid";

} // namespace zorv::cam
