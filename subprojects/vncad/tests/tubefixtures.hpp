#pragma once

// Tube solids for the tube tests and benchmarks, built through the kit layer: annuli,
// discs, half annuli and rounded-rectangle rings swept along z, and holes drilled into
// them. Round walls come in as many faces as their circles have arcs, as files from other
// programs have them (commonly two half cylinders).

#include "brepkit/solid.hpp"

#include <string>
#include <vector>

namespace tubetest {

// The tube of outer radius R and inner radius r about the z axis from z = 0 to z = L,
// each wall split into `pieces` equal faces (1: one face with a seam).
brepkit::Solid tube(double R, double r, double L, int pieces = 2);
// The same tube as Open CASCADE makes it from two cylinders, each wall one face closed
// by a seam: about the axis through the origin (unit length not needed), from the origin
// along it by L, the seams on the line that lies at seamAngle about the axis from a
// fixed direction across it (the x axis for the z axis).
brepkit::Solid seamedTube(double R, double r, double L, double seamAngle, brepkit::Vector3 axis = {0, 0, 1});
// The tube of outer radius R and inner radius r with its walls in halves (first), then as
// single faces closed by a seam: swept, and from cylinders with the seam at several angles
// about the z axis and about an oblique axis. The axis is the tube's direction.
struct TubeVariant
{
    std::string name;
    brepkit::Solid solid;
    brepkit::Vector3 axis;
};
std::vector<TubeVariant> seamVariants(double R, double r, double L);
// Its upper half (y >= 0): two half cylinders, two flat cuts, two half annuli.
brepkit::Solid halfPipe(double R, double r, double L);
// The solid round bar of radius R, its mantle in two halves.
brepkit::Solid bar(double R, double L);

// The rectangular tube of outer sides a (along x) and b (along y), wall thickness t and
// inner corner radius r (sharp corners inside for 0) about the z axis, from z = 0 to L.
brepkit::Solid rectangularTube(double a, double b, double t, double r, double L);

// A hole of the radius drilled from `from` along `direction` for `depth`.
struct Drill
{
    brepkit::Point3 from;
    brepkit::Vector3 direction;
    double radius = 1;
    double depth = 1;
};
brepkit::Solid drilled(brepkit::Solid solid, const std::vector<Drill> &holes);

} // namespace tubetest
