#pragma once

// The flat representation of a sheet-metal part: its unfolded outline turned into the
// representation's frame, with its bend lines clipped to the outline, its bend zones,
// overlapping areas and engravings; and the flat part as a coloured 3-D model.

#include "cam/bendgraphfwd.hpp"
#include "cam/twodimrep.hpp"

#include <vngeotypes.hpp>

#include <memory>
#include <optional>

namespace vngeo::d3 {
class Assembly;
} // namespace vngeo::d3

namespace zorv::cam {

// rotationAngle in radians; without it the outline is turned so that its bounding box is
// smallest.
[[nodiscard]] TwoDimRepresentation twoDimRepresentationFromPart(const vncad::bendgraph::BendGraph &bendGraph,
                                                                std::optional<double> rotationAngle,
                                                                bool skipOverlappingAreas);
[[nodiscard]] TwoDimRepresentation defaultTwoDimRepresentationFromPart(const vncad::bendgraph::BendGraph &bendGraph,
                                                                       bool skipOverlappingAreas);

// The flat solid of the step's flat pattern, coloured along +z; null when the flat pattern
// cannot be derived.
[[nodiscard]] std::shared_ptr<const vngeo::d3::Assembly>
flatAssembly(const vncad::bendgraph::DeductionBendGraph &deductionBendGraph);

// A copy of the assembly whose faces are coloured by their orientation to the direction.
[[nodiscard]] std::shared_ptr<const vngeo::d3::Assembly> colourFacesAlong(const vngeo::d3::Assembly &assembly,
                                                                          const vngeo::Vector<double, 3> &direction);

} // namespace zorv::cam
