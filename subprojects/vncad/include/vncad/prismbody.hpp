#pragma once

// Whether a sheet is a bent profile extruded along its bends, and in which direction:
// callers take a sheet as a prism body when its straight bend lines form one group of
// parallel edges, extruded along the last edge of that group.

#include "vncad/sheet.hpp"

#include "vngeo/vngeotypes.hpp"

#include <vector>

namespace vncad {

// The B-rep edges of the bend lines of the upper surface graph's bends (those with an
// opposite bend on the lower side and a straight line on their second side), in edge
// order, grouped: an edge joins the first group holding an edge parallel to it. Empty
// without such bends.
[[nodiscard]] std::vector<std::vector<vngeo::d3::EdgeDescriptor>> prismBodyProfile(const Sheet &sheet);
// The unit tangent of the edge at its middle.
[[nodiscard]] vngeo::Vector<double, 3> prismBodyDirection(const Sheet &sheet, vngeo::d3::EdgeDescriptor edge);

} // namespace vncad
