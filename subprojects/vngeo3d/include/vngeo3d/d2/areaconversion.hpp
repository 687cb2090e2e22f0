#pragma once

// Conversion between the two region types: InnerOuterPolygon (segments) and Area (the
// geometry kit's B-rep).

#include "vngeo3d/d2/area.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"

#include <vector>

namespace vngeo::d2 {

// The region bounded by the outer polygon with the inner polygons as holes; the
// orientation of the polygons plays no role. Corners of different rings nearer to each
// other than the kit's tolerance become one point, at their mean.
[[nodiscard]] Area createArea(const InnerOuterPolygon &region);
// All regions in one Area; nested or overlapping input is nested by the kit's loop
// finder (a loop inside an odd number of loops is a hole).
[[nodiscard]] Area createArea(const std::vector<InnerOuterPolygon> &regions);

// One region per face whose outer loop gives a polygon (see loopToPolygon in
// d2/areakit.hpp for the parameters); each polygon follows its loop's traversal, no
// orientation is imposed. A loop that merging within mergeTolerance would leave with
// fewer than three lines (a sliver thinner than that) keeps its corners; a loop of fewer
// than three lines as it stands, or without area, gives no polygon. A face whose outer
// loop gives no polygon is logged and left out.
[[nodiscard]] std::vector<InnerOuterPolygon> innerOuterPolygons(const Area &area, double minLength,
                                                                double chordTolerance, double mergeTolerance);

} // namespace vngeo::d2
