#pragma once

// The outline of a group of placed part instances that the nestor treats as one part:
// the convex hull of all instance outlines, so that the space between the instances
// belongs to the group, with every instance's holes as its holes.

#include "nesting/api/nestingrecords.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"

#include <vector>

namespace vnnest {

// Placements map each instance of parts[partIndex] into the group's coordinates. The
// outer contour runs counter-clockwise; holes are kept as mapped, neither merged nor
// clipped. No placements: the empty outline.
[[nodiscard]] vngeo::d2::InnerOuterPolygon clusterOutline(const std::vector<api::PreprocessedIop> &parts,
                                                          const std::vector<api::NestedPart> &placements);

} // namespace vnnest
