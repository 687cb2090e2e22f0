#pragma once

// The flat representation of a sheet-metal part: its unfolded outline turned into the
// representation's frame, with its bend lines clipped to the outline, its bend zones,
// overlapping areas and engravings; and the flat part as a coloured 3-D model.

#include "zorvbase/cam/bendgraphfwd.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/vngeotypes.hpp"

#include <memory>
#include <optional>

namespace vngeo::d3 {
class Assembly;
} // namespace vngeo::d3

namespace zorv::cam {

// The representation of the part that the bend graph holds: its flat outline turned by
// rotationAngle (radians) or, without one, so that one of its straight edges of length 4 or
// more lies along x with the smallest axis-parallel box, wider than high (no turn without
// such an edge); pieces below 2.5 % of the largest contour dropped; one bend zone and one
// clipped bend line entry per bend in edge order; the overlapping areas of the flanges
// unless skipped (never for one flange); the pocket and countersink outlines as yellow
// engravings; the inverse of the turn as its coordinate system. The default
// representation for a graph that cannot be laid out flat (one without flanges included).
// std::bad_variant_access for valueless bend data; geometry errors pass on.
[[nodiscard]] TwoDimRepresentation twoDimRepresentationFromPart(const vncad::bendgraph::BendGraph &bendGraph,
                                                                std::optional<double> rotationAngle,
                                                                bool skipOverlappingAreas);
// The same of the deducted graph, from its flat pattern as the deduction graph keeps it.
[[nodiscard]] TwoDimRepresentation twoDimRepresentationFromPart(const vncad::bendgraph::DeductionBendGraph &deductionBendGraph,
                                                                std::optional<double> rotationAngle,
                                                                bool skipOverlappingAreas);
[[nodiscard]] TwoDimRepresentation defaultTwoDimRepresentationFromPart(const vncad::bendgraph::BendGraph &bendGraph,
                                                                       bool skipOverlappingAreas);

// The flat solid of the deducted graph's flat pattern: its outline swept from z = 0 down
// by the thickness, placed in the part's frame, coloured along +z. Computes the deducted
// graph on the calling thread when nobody has yet and rethrows its failure; null when the
// flat pattern cannot be derived.
[[nodiscard]] std::shared_ptr<const vngeo::d3::Assembly>
flatAssembly(const vncad::bendgraph::DeductionBendGraph &deductionBendGraph);

// A deep copy of the assembly whose B-rep faces are green (0.3, 0.6, 0.3) where their
// outward normal lies within about 0.26 degrees of the direction, grey (0.5, 0.5, 0.5)
// elsewhere. The root's B-rep is coloured, or, for a root without one, that of the first
// node below it in depth-first order that has one; without any the copy stays as it is.
[[nodiscard]] std::shared_ptr<const vngeo::d3::Assembly> colourFacesAlong(const vngeo::d3::Assembly &assembly,
                                                                          const vngeo::Vector<double, 3> &direction);

} // namespace zorv::cam
