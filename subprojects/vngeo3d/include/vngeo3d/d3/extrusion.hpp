#pragma once

// Solids of flat parts: a planar region swept along a vector, and the assembly of one
// part made from its contour with holes and its sheet thickness.

#include "vngeo3d/d2/area.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/vngeotypes.hpp"

#include <memory>
#include <string>

namespace vngeo::d3 {

class Assembly;
class Brep;

// The faces of the area swept along the vector into one B-rep (a closed solid per
// face). An empty area, or a sweep the kit cannot make (a zero vector), gives a B-rep
// without faces. Errors of building the topology pass on as VNexception.
[[nodiscard]] std::shared_ptr<const Brep> extrudeArea(const d2::Area &area, const Vector<double, 3> &vector);

// A new root assembly named `name` whose B-rep is the region swept by (0, 0, -thickness):
// from the region's plane z = 0 down to z = -thickness. Throws VNexception when that
// gives no solid: a region without area, or a thickness the kit cannot sweep by (not
// finite, within the region's tolerance of 0, or longer than the kit's longest sweep).
[[nodiscard]] std::shared_ptr<Assembly> assemblyFromIop(const d2::InnerOuterPolygon &region, const std::string &name,
                                                        double thickness);

} // namespace vngeo::d3
