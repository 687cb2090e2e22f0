#pragma once

// Whether two kit B-reps, or two of their faces or edges, describe the same geometry:
// exactly (the same curve and surface data, ranges and points, entity by entity in the
// kit's order) or within a distance tolerance (sampled points closer than it, the
// entities matched as unordered collections). Every outcome is true or false.

#include "brepkit/brepkit.hpp"
#include "brepkit/solid.hpp"

namespace vngeo::d3 {

// Exactly the same curve data and parameter range.
[[nodiscard]] bool areKitEdgesIdentical(const brepkit::Edge &a, const brepkit::Edge &b);
// The same surface and, edge use by edge use in loop order, the same orientation,
// curve data and range.
[[nodiscard]] bool areKitFacesIdentical(const brepkit::Face &a, const brepkit::Face &b);
// The same structure, then vertex by vertex the same points, edge by edge identical
// edges, face by face identical faces.
[[nodiscard]] bool areKitBrepsIdentical(const brepkit::Solid &a, const brepkit::Solid &b);

// 32 samples over each edge's range (its far end not sampled), both walked in the
// direction of a's use, pairwise closer than the tolerance.
[[nodiscard]] bool edgeUsesMatch(const brepkit::EdgeUse &a, const brepkit::EdgeUse &b, double tolerance);
// Parameter boxes with corners closer than the tolerance, surfaces closer than it on a
// grid over the boxes' overlap (about 1024 cells, or cells of the tolerance's size), and
// edge uses that match as an unordered collection.
[[nodiscard]] bool facesMatch(const brepkit::Face &a, const brepkit::Face &b, double tolerance);
// The same structure, then vertices (closer than the tolerance), all edge uses
// (edgeUsesMatch) and faces (facesMatch), each matched as an unordered collection.
[[nodiscard]] bool areKitBrepsEqual(const brepkit::Solid &a, const brepkit::Solid &b, double tolerance);

} // namespace vngeo::d3
