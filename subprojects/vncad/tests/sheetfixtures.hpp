#pragma once

// Solids for the sheet-model tests, built through the kit layer: bent strips (L, U, Z,
// hat profiles) extruded from a profile of lines and arcs, with their two surface graphs
// assembled by hand from the known geometry, and plain boxes.

#include "vncad/sheet.hpp"

#include "vngeo3d/d3/brep.hpp"

#include "brepkit/brepkit.hpp"
#include "brepkit/solid.hpp"

#include <memory>
#include <vector>

namespace sheettest {

using vngeo::d3::Brep;
using vngeo::d3::FaceUseDescriptor;

std::shared_ptr<const Brep> brepOf(const brepkit::Solid &solid);
brepkit::Solid box(double x0, double y0, double z0, double x1, double y1, double z1);

// A strip of thickness t bent at every turn by 90 degrees (+1 left, -1 right, seen from
// +z) with inner radius r (0: the inner side turns at a corner), legs of the given
// straight lengths; the profile lies in the xy-plane (first leg from the origin along +x,
// the material on the right of travel between y = -t and y = 0), extruded from z = 0 by
// the width. A leg of length 0 puts two bends next to each other.
brepkit::Solid bentStrip(const std::vector<double> &legs, const std::vector<int> &turns, double t, double r, double width);

// The legs and turns of a strip profile.
struct Profile
{
    const char *name;
    std::vector<double> legs;
    std::vector<int> turns;
};
// The L, U, Z and hat profiles.
const std::vector<Profile> &bentProfiles();

// The faces of a bent strip (solid possibly a compound holding more), found from the
// profile: per leg the face on the left (side A: y = 0 side of the first leg) and the
// right of travel, per bend its two cylinder faces. Face uses are the outward ones.
struct StripFaces
{
    std::vector<FaceUseDescriptor> flangesA;
    std::vector<FaceUseDescriptor> flangesB;
    std::vector<FaceUseDescriptor> bendsA;
    std::vector<FaceUseDescriptor> bendsB;
};
// `placement`: where the strip was moved to. A turn of 0 continues straight with a
// face of its own.
StripFaces stripFaces(const Brep &brep, const std::vector<double> &legs, const std::vector<int> &turns, double t, double r,
                      double width, const brepkit::Placement &placement = {});

// A sheet over the strip: upper surface side A, lower side B, relations pairing each
// flange and bend with its partner, face distances with the thickness.
vncad::Sheet stripSheet(const std::shared_ptr<const Brep> &brep, const StripFaces &faces, double t);

// One face graph of a strip side: a vertex per flange, an edge per bend.
vngeo::d3::graph::FaceGraph stripGraph(const std::shared_ptr<const Brep> &brep, const std::vector<FaceUseDescriptor> &flanges,
                                       const std::vector<FaceUseDescriptor> &bends);

// The face whose middle lies at the point, or -1.
int faceAt(const Brep &brep, const vngeo::Point<double, 3> &p);
// Its use whose oriented normal points along `outward`.
FaceUseDescriptor outwardUse(const Brep &brep, int face, const vngeo::Vector<double, 3> &outward);

} // namespace sheettest
