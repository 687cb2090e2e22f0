#pragma once

// Meshes built by hand for the tests of meshes and their exports, and solids that hold
// them.

#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/polybrep.hpp"

#include <memory>

namespace brepkit {
class Solid;
}

namespace meshtest {

// The cube [0, size]^3 with every face a grid of n x n squares, two triangles each,
// turning counter-clockwise seen from outside; faces 0 to 5 are -z, +z, -y, +y, -x, +x.
// Grid points on the cube's edges are shared, and the 12 edges are polylines of n + 1
// vertices from corner to corner. Face lists and box are built.
[[nodiscard]] vngeo::d3::PolyBrep gridCube(unsigned n, double size);

// A flat w x h grid of points one step apart in z = 0, all triangles on face 0 facing
// +z, no polylines.
[[nodiscard]] vngeo::d3::PolyBrep flatGrid(unsigned w, unsigned h, double step);

// A new solid of the kit's solid that holds the mesh as its own; its face colours can
// still be set.
[[nodiscard]] std::shared_ptr<vngeo::d3::Brep> holding(const brepkit::Solid &solid, vngeo::d3::PolyBrep mesh);
// The same over a unit box: 6 faces, 12 edges, grey faces.
[[nodiscard]] std::shared_ptr<vngeo::d3::Brep> boxHolding(vngeo::d3::PolyBrep mesh);

} // namespace meshtest
