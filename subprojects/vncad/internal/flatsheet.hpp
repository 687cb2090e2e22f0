#pragma once

// The solid of a sheet-metal part in its flat state: the unfolded outline extruded by the
// thickness, with the part's pockets and countersinks cut out where they lie in the flat
// pattern. The given sheet side lies at z = 0 and the material fills z from -t to 0.

#include "vncad/bendgraph.hpp"

#include <map>
#include <memory>
#include <vector>

namespace vngeo::d3 {
class Brep;
}

namespace vncad::bendgraph {

// Where a bend graph lies flat: its unfolded outline, and per flange the frame that maps
// the flange's own coordinates into the flat pattern.
struct FlatLayout
{
    vngeo::d2::Area outline;
    std::map<Vertex, vngeo::CoordinateSystem<double, 2>> flangePlacements;
};

// `sheetSide`: 1 when the graph was unfolded from the sheet's upper surface, 0 from the
// lower one. `featureIndices` name pockets and countersinkings in the part's feature
// list; other kinds are ignored. A feature on the other side is found on its flange
// through the opposite surface vertex. Null when the outline gives no contour. Throws
// std::out_of_range for a feature whose flange has no placement, vncad::Exception for one
// that has no flange or a countersinking without dimensions.
[[nodiscard]] std::shared_ptr<const vngeo::d3::Brep> flatSheetBrep(const BendGraph &graph, const FlatLayout &layout,
                                                                   int sheetSide, const std::vector<int> &featureIndices);
// The same for the graph's own flat pattern: its placements from flange 0 and their
// unfolded outline. Null when that outline fails.
[[nodiscard]] std::shared_ptr<const vngeo::d3::Brep> flatSheetBrep(const BendGraph &graph, int sheetSide,
                                                                   const std::vector<int> &featureIndices);

} // namespace vncad::bendgraph
