#pragma once

// Plain Open CASCADE beside the kit's feature cuts: a plate with cylindrical through
// holes, cut with BRepAlgoAPI_Cut. Benchmark code only.

#include <vector>

namespace brepkit::testmodels {

struct Hole
{
    double x = 0;
    double y = 0;
    double radius = 0;
};

// The box [0, width] x [0, depth] x [-thickness, 0] minus cylinders about the holes'
// centres from z = -thickness - 3 up by thickness + 6: one BRepAlgoAPI_Cut per hole
// (oneByOne) or one with every cylinder as a tool. Returns the result's volume.
double occtCutHoles(double width, double depth, double thickness, const std::vector<Hole> &holes, bool oneByOne);

} // namespace brepkit::testmodels
