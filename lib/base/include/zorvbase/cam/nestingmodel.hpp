#pragma once

// The nestings of a nesting result shown in three and two dimensions: the placed parts as
// solids of the sheet thickness on their sheets, and a drawing of the sheets with their
// outlines, sheet counts and placed contours. Both lay the nestings out one above the other.

#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/scene.hpp"

#include <memory>

namespace vngeo::d3 {
class Assembly;
} // namespace vngeo::d3

namespace zorv::cam {

// A root with one sub-assembly per placed part (the multiplicity does not repeat a
// nesting), the last nesting at y offset 0 and each earlier one lifted by the outline
// heights below it plus 10 each. A placement's sub-assembly holds a copy of its part's
// body, extruded once per part from z = 0 down to -thickness; every node links to its
// parent. Throws VNexception for a part or boundary index outside the result.
[[nodiscard]] std::shared_ptr<vngeo::d3::Assembly> nestingAssembly(const NestingResult &result, double thickness);

// A part's contours in black; for a nesting each sheet outline in blue with its label
// "<multiplicity> x" at the outline's lower left corner and its placed contours in black,
// each nesting lifted by 1.25 times the outline heights below it. The label is drawn with
// width 1.0, everything else with `strokeWidth`. Throws VNexception for an index outside
// the result.
[[nodiscard]] vngeo::d2::Scene addNestingToScene(const TwoDimRepresentation &representation, double strokeWidth);

} // namespace zorv::cam
