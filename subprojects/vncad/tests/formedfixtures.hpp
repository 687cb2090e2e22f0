#pragma once

// Plates with formed details for the feature tests, built through the kit layer: a
// 60 x 40 plate of thickness 2 (z from 0 to 2) with a solid dome, a bead pressed
// through it, a hole with one edge folded down into it, or stacked bosses whose faces
// nest in each other's holes.

#include "brepkit/brepkit.hpp"
#include "brepkit/solid.hpp"


namespace formedtest {

inline constexpr double plateThickness = 2;

brepkit::Solid flatPlate();
// A round through hole (radius 5 at (30, 20)): its wall is a side face of the sheet.
brepkit::Solid plateWithHole();
// A truncated cone (base radius 12 on the plate top, top radius 6, height 5) on the
// plate: its faces sit in a hole of the upper surface, with nothing across on the lower.
brepkit::Solid plateWithDome();
// A 10 x 10 x 4 block on the plate: flat faces on straight edges, but its walls form a
// ring.
brepkit::Solid plateWithSquareBoss();
// The dome with a 45-degree recess under it (radius 8 at the bottom, 1.5 deep): a feature
// of each surface, not a thickness apart.
brepkit::Solid plateWithDomeOverRecess();
// A round bead of height 5 with 45-degree walls a thickness apart: outer wall from radius
// 12 at the plate top, inner wall from the plate bottom; top and underside a thickness
// apart.
brepkit::Solid plateWithBead();
// The bead with its inner wall and underside moved down by `drop`: top and underside a
// thickness plus the drop apart, the walls a thickness plus drop / sqrt 2.
brepkit::Solid plateWithSunkBead(double drop);
// A 20 x 20 through hole at (20..40, 10..30) whose edge at y = 10 is folded down into
// it: a 45-degree face from the rim to 1 below the plate top, then a wall to the bottom.
brepkit::Solid plateWithFoldedHoleEdge();
// The plate with a cylinder boss (radius 10, z 2..6) and on it a smaller one (radius 4,
// z 6..10), both centred at (30, 20).
brepkit::Solid plateWithStackedBosses();

} // namespace formedtest
