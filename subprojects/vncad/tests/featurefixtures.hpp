#pragma once

// Plates with formed features for the feature tests, built through the kit layer: plates
// with countersunk holes, counterbores and milled recesses. The plate lies in
// [0, width] x [0, length] x [0, thickness]; features open in its top face (z = thickness).


#include "vngeo3d/d3/brep.hpp"

#include "brepkit/solid.hpp"

#include <memory>
#include <vector>

namespace featuretest {

using vngeo::d3::Brep;

struct Hole
{
    double x = 0;
    double y = 0;
};

// A countersunk through hole: the cone opens from the hole's radius to the rim's radius
// at the top face, with the given included angle in degrees.
struct Countersink
{
    double holeRadius = 2.15;
    double rimRadius = 3.3;
    double angleDegrees = 90;
    // Cone and hole each made of two half faces, as imported files have them.
    bool halves = false;
};

brepkit::Solid plate(double width, double length, double thickness);
brepkit::Solid countersunkPlate(double width, double length, double thickness, const std::vector<Hole> &holes,
                                const Countersink &sink);
// A square grid of n countersunk holes, `pitch` apart, on a plate just large enough.
brepkit::Solid countersunkGrid(int n, double pitch, double thickness, const Countersink &sink);
// A through hole of the radius with a flat-bottomed counterbore of the given radius and depth.
brepkit::Solid counterboredPlate(double thickness, double holeRadius, double boreRadius, double boreDepth);
// A square recess of the side and depth in the top face; with `stepSide` > 0 a smaller
// square in its middle goes down to `stepDepth` (a recess with two bottoms).
brepkit::Solid recessedPlate(double thickness, double side, double depth, double stepSide = 0, double stepDepth = 0);

} // namespace featuretest
