#pragma once

// An L-bracket of 2 mm sheet as library parts of older CAD programs draw it: bent sharp
// inside, the outer corner rounded with a radius smaller than the thickness, three holes
// in each leg. Built through the kit layer.
//
// The profile lies in the xy-plane with the outer corner at the origin: the base leg runs
// along +x (material 0 <= y <= t), the upright leg along +y (0 <= x <= t), the inner
// corner at (t, t) is sharp, the outer corner an arc of `outerRadius` about
// (outerRadius, outerRadius). The profile is extruded from z = 0 by the width. Each leg
// has its holes on its middle line across the width, at `holeInset` from its free end.

#include "brepkit/solid.hpp"

namespace sheettest {

struct LBracket
{
    double thickness = 2;
    double width = 30;        // along the bend line
    double baseLength = 32;   // outside, along x
    double uprightHeight = 28.7; // outside, along y
    double outerRadius = 1;
    double holeDiameter = 4.5;
    double holeInset = 8;     // of the holes' centres from each leg's free end
    int holesPerLeg = 3;
    // Where more than 0, the inner corner is a chamfer of this width across the corner: a
    // planar face far narrower than any tolerance, as some writers put a sharp bend.
    double innerSliver = 0;
};

[[nodiscard]] brepkit::Solid lBracket(const LBracket &bracket = {});

} // namespace sheettest
