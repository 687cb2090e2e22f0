#pragma once

// Bent sheet-metal parts for the bend-drawing tests, built through the kit layer and read
// by the program's own part detection, with the values a drawing of them must show.
//
// A profile is walked along its centre line in the xy-plane: the first flange from
// (0, -t/2) along +x, the material between the two sides at ±t/2 of the centre line,
// side A on the left of travel, side B on the right. Each bend turns left (+1) or right
// (-1) by 180° minus its included angle on an arc of inner radius r (0: the inner side
// turns at a corner). The profile is extruded from z = 0 by the width. A closed profile
// (the box) returns to its start and gives a ring of flanges without free ends.

#include "vncad/part.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace measuretest {

using P3 = vngeo::Point<double, 3>;

struct BentProfile
{
    std::string name;
    std::vector<double> flats;  // straight length of each flange (equal on both sides)
    std::vector<int> turns;     // per bend: +1 left, -1 right
    std::vector<double> angles; // per bend: the included angle between its flanges, degrees
    double thickness = 2;
    double innerRadius = 2;
    double width = 25;
    bool closed = false; // the last bend joins the last flange to the first
};

struct BentPart
{
    BentProfile profile;
    std::shared_ptr<const vngeo::d3::Brep> brep;
    // The detected sheet part (flanges not merged); null when detection refused it.
    std::shared_ptr<const vncad::Part> part;

    // Per flange: its length from a bend line to its farthest outline point, on either
    // surface (the flat length; for a middle flange the distance to its other bend).
    std::vector<double> flangeLengths;
    // Per flange: its legs to the virtual sharps of its bends (or its free end) on the
    // outer side of each bend, so flange length = outer leg − (r + t)·tan(φ/2) per bend
    // end, φ = 180° − included angle (for 90°: outer leg − r − t).
    std::vector<double> outerLegs;
    // Per bend: where the lines of the two flange sides meet (the virtual sharp), on
    // side A and side B, at z = 0; the same line runs along z.
    std::vector<std::array<P3, 2>> apexes;
    // Per bend: which side (0 = A, 1 = B) is the inner one.
    std::vector<int> innerSide;

    [[nodiscard]] std::size_t bendCount() const { return profile.turns.size(); }
};

// Builds and detects the profile's part (fresh on every call).
[[nodiscard]] BentPart makeBentPart(const BentProfile &profile);

// The L, U, Z and hat profiles with every bend at one included angle (90, 120 or 135
// degrees; inner radius 2, 1 and 3 respectively, t = 2), and the closed box: four flanges
// of 40 and 30 in a ring closed by four 90° bends (r = 2, t = 2).
[[nodiscard]] BentProfile profile(const std::string &name, double angle);
[[nodiscard]] BentProfile boxProfile();
[[nodiscard]] const std::vector<std::string> &profileNames(); // L, U, Z, hat
[[nodiscard]] const std::vector<double> &profileAngles();     // 90, 120, 135

// The part of profile(name, angle), or of the box for the name "box"; built once per
// process and shared (read only).
[[nodiscard]] const BentPart &bentPart(const std::string &name, double angle = 90);

} // namespace measuretest
