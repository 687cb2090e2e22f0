#pragma once

// The flat layout of a bend graph: where every flange and bend lies in the flat pattern,
// the flat outline, the regions where flanges cover each other, the flat pattern as a
// bend graph of one flange, and the tolerance comparison of bend graphs.
//
// Flange 0 is the root of the layout and keeps its own frame. A 2-D frame maps a local
// point p to origin + p.x x + p.y y; A after B is written compose(A, B). Pure functions;
// nothing is cached.

#include "vncad/bendgraph.hpp"

#include <map>
#include <optional>

namespace vncad::bendgraph {

using Frame2 = vngeo::CoordinateSystem<double, 2>;

// Orders bends as unordered pairs of flanges: by the smaller end, then the larger.
struct BendKeyLess
{
    bool operator()(const Edge &a, const Edge &b) const;
};

// Placements found depth first from flange 0, walking each flange's bends in their
// stored order; the first path that reaches a flange fixes it. A bend that closes a
// cycle and a flange that flange 0 does not reach get none. vncad::Exception for a graph
// without flanges or a bend whose sides do not name its flanges.
struct FlatPatternPlacement
{
    explicit FlatPatternPlacement(const BendGraph &graph);

    // Flange frame -> flat pattern.
    std::map<Vertex, Frame2> flangePlacements;
    // Bend frame -> flat pattern.
    std::map<Edge, Frame2, BendKeyLess> bendPlacements;
};

// The frame with the given origin and axes.
[[nodiscard]] Frame2 makeFrame(const vngeo::Vector2d &origin, const vngeo::Vector2d &x, const vngeo::Vector2d &y);
[[nodiscard]] Frame2 compose(const Frame2 &outer, const Frame2 &inner);
// The inverse of a frame with orthonormal axes.
[[nodiscard]] Frame2 rigidInverse(const Frame2 &frame);
// The side of the bend on flange w; vncad::Exception when neither side names it.
[[nodiscard]] const VertexBendData &sideOf(const Bend &bend, Vertex w);

// The union of every placed flange and bend zone; nothing when a boolean fails.
// std::out_of_range for a flange or bend without placement.
[[nodiscard]] std::optional<vngeo::d2::Area> unfoldedArea(const BendGraph &graph, const FlatPatternPlacement &placement);
// The union over flange pairs of their placed intersections; bend zones take no part.
// A pair whose intersection fails is skipped; a failed union keeps what was found
// before, with a warning. `boxPrefilter`: pairs whose boxes do not meet are not
// intersected (the same result, fewer booleans).
[[nodiscard]] vngeo::d2::Area overlappingAreas(const BendGraph &graph, bool boxPrefilter = true);
// The flat pattern as one flange with every flange's projected features placed; part
// and 3-D frame kept, vertex maps left out. Nothing when the outline fails.
[[nodiscard]] std::optional<BendGraph> deriveBendGraph(const BendGraph &graph);

// Same counts, flange areas within 1e-4, and every bend (u, v) of the first found between
// u and v in the second with equal data and the same frames on both flanges (origins
// and x axes); the flat width correction and the y axes are not compared.
[[nodiscard]] bool isEqual(const BendGraph &a, const BendGraph &b);
// Angles and outer radii within 1e-4, bend zones equal within 1e-4.
[[nodiscard]] bool isEqual(const BendDataStandard &a, const BendDataStandard &b);

// The thickness of the sheet of the graph's part; vncad::Exception without a part,
// std::bad_variant_access when the part has no sheet.
[[nodiscard]] double thickness(const BendGraph &graph);

} // namespace vncad::bendgraph
