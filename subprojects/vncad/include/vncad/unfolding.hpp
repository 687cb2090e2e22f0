#pragma once

// Unfolding one surface of a sheet: the flat outline of a surface-graph vertex (with its
// through-holes, pocket openings closed, countersinks shown as their through-hole), the
// unrolled bend zone of a surface-graph edge, and the outlines of the pockets and
// countersinkings on a flange.
//
// Results are 2-D in the x and y of a 3-D frame; without a frame a vertex's outline uses
// the face-use frame of its first face use. Pure functions of immutable inputs; they run
// on the caller's thread.

#include "vncad/bend.hpp"
#include "vncad/bendgraph.hpp"
#include "vncad/part.hpp"

#include "vngeo3d/d2/area.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace vncad::bendgraph {

// The bend graph of one surface of the part's sheet (upper when useUpperSurface): a
// flange per surface vertex that takes part in an accepted bend (or surface vertex 0
// alone when no bend is accepted), a bend per accepted surface edge. The empty graph
// with the default graph property for a part without a sheet or with an empty surface.
[[nodiscard]] BendGraph createBendGraph(const std::shared_ptr<const Part> &part, bool useUpperSurface);

// The bend of surface edge (a, b), which carries its edge block: measures, unrolled zone
// and the frames that place the zone on the flanges of a (lhs) and b (rhs).
// std::out_of_range when a or b has no flange in the map.
[[nodiscard]] Bend createBend(const vngeo::d3::graph::FaceGraph &graph, const BendRef &edge, const VertexMap &vertexOfSurfaceVertex,
                              double thickness);

// The outlines of the pockets and countersinkings that lie on surface vertex s of the
// chosen side, in the face-use frame of s's first face use.
[[nodiscard]] std::vector<ProjectedFeature> createFlangeFeatures(const Part &part, vngraph::Vertex s, bool useUpperSurface);

// The outline of surface vertex s of `graph` (a surface graph of the part's sheet): the
// union of its face uses' regions, holes that are pocket openings left out, and the
// ring of every countersink on this flange (on either side) added back. Empty for a
// vertex without face uses.
[[nodiscard]] vngeo::d2::Area flangeArea(vngraph::Vertex s, const vngeo::d3::graph::FaceGraph &graph, const Part &part,
                                         const std::optional<Frame> &frame);

// The bend zone of the edge unrolled with the bend's radius into the frame's x and y.
// Empty without a message for an edge without bend faces; empty with a warning without a
// frame, for bend lines that are not straight and parallel, and for a zone of one planar
// face.
[[nodiscard]] vngeo::d2::Area area(const BendRef &edge, const vngeo::d3::graph::FaceGraph &graph,
                                   const std::optional<Frame> &frame);

} // namespace vncad::bendgraph
