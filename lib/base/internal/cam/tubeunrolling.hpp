#pragma once

// Unrolling a tube part into the plane: the developed tube surface with the tube axis
// along x and the circumference along y, turned into its layered cutting drawing
// (tubecuttinglayers.hpp). A rectangular tube is a sheet-metal part whose sheet closes
// around its bend axis: its surface graphs are cut open at one bend and the part is
// unfolded like an open sheet-metal part. A circular tube brings its developed contour.
// Everything built on the way belongs to the call; the part stays unchanged.

#include "vngeo/d2/layered.hpp"
#include "vngeo/vngeotypes.hpp"
#include "vngeo3d/d3/facegraph.hpp"

#include <optional>

namespace vncad {
class Part;
} // namespace vncad

namespace zorv::cam::tubeCutting {

// The rotation (origin zero) that turns the unit direction onto +x; the identity for a
// direction parallel to the x axis within a squared cosine of 0.9999800001, also for -x.
[[nodiscard]] vngeo::CoordinateSystem<double, 3> rotationOntoXAxis(const vngeo::Vector<double, 3> &direction);

// A copy of the graph in which every edge that would close a cycle ends at a new, empty
// vertex instead. The edges are copied in their list order, turned so that the first
// edge leaving `start` (else the first one reaching it) comes first.
[[nodiscard]] vngeo::d3::graph::FaceGraph openSurfaceGraph(const vngeo::d3::graph::FaceGraph &graph,
                                                           vngraph::Vertex start);

// `start` is a vertex of the upper surface graph; the tube is cut open where the last
// bend of the cycle meets it. std::bad_optional_access when the lower surface graph has
// no vertex opposite it.
[[nodiscard]] std::optional<vngeo::d2::Layered> unrollRectangularTube(const vncad::Part &part, vngraph::Vertex start);
[[nodiscard]] std::optional<vngeo::d2::Layered> unrollCircularTube(const vncad::Part &part);

} // namespace zorv::cam::tubeCutting
