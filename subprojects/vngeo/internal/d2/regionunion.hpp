#pragma once

// The union of planar regions without a boolean library: all boundary segments are cut
// at their crossings into the pieces of one arrangement, the pieces that have the union
// on one side only are kept, and they are walked into outer loops and holes.

#include "vngeo/d2/innerouterpolygon.hpp"

#include <vector>

namespace vngeo::d2 {

// The regions of the union of the regions. Regions whose outer loop encloses less than
// 1e-4 are left out; every loop of the union is kept, however small. Exact in its
// decisions for lines: which side of a line a point lies on is decided without rounding
// error, and points of the arrangement move only where they lie within 1e-9 (relative to
// the largest coordinate) of each other or of another edge; where lines touch circles or
// circles touch each other, as offsets do, within 1e-7 of the largest radius. Regions
// whose coordinates exceed eight times their extent are united about a local origin, the
// largest coordinate measured from it, and points within 64 units in the last place of
// the coordinates as given merge there too; the result is moved back. An arc
// piece shorter than 2e-4 is its chord. Loops that touch at a point stay apart.
[[nodiscard]] std::vector<InnerOuterPolygon> uniteRegions(const std::vector<InnerOuterPolygon> &regions);

// The regions of the union of the path's segment buffers (segmentBuffers) at the
// distance d > 0: uniteRegions of them. For a path of lines the union's boundary is found
// from the lines at the distance beside the segments and the circles around their ends
// alone, which gives the same loops exactly where no two boundary points lie nearer than
// the loop extraction's snapping distance of 1e-3, and within that distance elsewhere.
// Loops that are strips narrower than the coincidence distance (Internal::narrowStrip)
// are left out; where a found loop would cross itself the buffers are united instead.
[[nodiscard]] std::vector<InnerOuterPolygon> uniteSegmentBuffers(const Path &path, double d);

// Regions from loops: counter-clockwise loops are outer loops, of nested ones only the
// outermost survives; clockwise loops are holes, of nested ones only the innermost
// survives; equal loops count once. Every hole goes to the first region whose outer loop
// it overlaps; a hole that overlaps none is dropped. One region per outer loop, in the
// order in which the outer loops were kept.
[[nodiscard]] std::vector<InnerOuterPolygon> assembleRegions(const std::vector<Polygon> &loops);

} // namespace vngeo::d2
