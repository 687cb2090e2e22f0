#pragma once

// Hand-built bend graphs for the tests of bend graphs, their stored form, deduction and
// flat layout. Every flange and bend zone is an axis-parallel rectangle; frames are
// written out, so expected flat positions follow from them by hand.

#include "vncad/bendgraph.hpp"

#include "vngeo3d/d2/area.hpp"

#include <memory>

namespace bendgraphtest {

// A part of an empty B-rep whose only feature is a sheet of thickness t.
std::shared_ptr<const vncad::Part> sheetPart(double thickness);

vngeo::d2::Area rectangle(double x0, double y0, double x1, double y1);
// The frame at (ox, oy) turned by the angle.
vngeo::CoordinateSystem<double, 2> frame(double ox, double oy, double angle);

// An L of two flanges and one bend of inner radius r and angle phi (> 0), as unfolding
// gives it. Flange 0: [-40, 0] x [0, length]; the bend's frame is flange 0's frame, its
// zone [0, r phi] x [0, length]; flange 1 [0, 30] x [0, length] in its own frame, whose
// origin lies on its bend line with x pointing away from the bend, so the bend's rhs
// frame is the shift by -r phi along x.
struct LGraph
{
    double radius = 2;
    double thickness = 1;
    double angle = 1.5707963267948966;
    double length = 50;
    double correction = 0;
};
vncad::bendgraph::BendGraph lGraph(const LGraph &l);

// Flange 0 [0, 100] x [0, 100] with two bends of inner radius r and angle pi / 2 at
// its right edge (to flange 1) and its top edge (to flange 2). Both zones run past the
// corner by their width, so that they overlap in the square
// [100, 100 + w] x [100, 100 + w], w = r pi / 2. Both bends have flange 0 on their lhs;
// flanges 1 and 2 start at their bend lines, as in lGraph.
vncad::bendgraph::BendGraph cornerGraph(double radius, double thickness, double correction);

} // namespace bendgraphtest
