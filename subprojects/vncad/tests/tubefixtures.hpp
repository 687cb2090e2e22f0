#pragma once

// Round solids for the tube tests and benchmarks, built through the kit layer: annuli,
// discs and half annuli swept along z. The walls come in as many faces as their circles
// have arcs, as files from other programs have them (commonly two half cylinders).

#include <solid.hpp>

namespace tubetest {

// The tube of outer radius R and inner radius r about the z axis from z = 0 to z = L,
// each wall split into `pieces` equal faces (1: one face with a seam).
brepkit::Solid tube(double R, double r, double L, int pieces = 2);
// Its upper half (y >= 0): two half cylinders, two flat cuts, two half annuli.
brepkit::Solid halfPipe(double R, double r, double L);
// The solid round bar of radius R, its mantle in two halves.
brepkit::Solid bar(double R, double L);

} // namespace tubetest
