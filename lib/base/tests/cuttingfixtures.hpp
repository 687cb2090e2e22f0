#pragma once

// Parts for the tests of the flat-part steps: the part that the sheet detection (with its
// flanges merged, as the work-step creation asks for it) makes of a solid built through
// the kit layer or of a shared STEP file.

#include "vncad/part.hpp"

#include "brepkit/solid.hpp"

#include <memory>
#include <string>

namespace vngeo::d2 {
struct InnerOuterPolygon;
} // namespace vngeo::d2

namespace cuttingtest {

// The area of the contour with arcs as arcs (InnerOuterPolygon::area takes their chord
// points).
double exactArea(const vngeo::d2::InnerOuterPolygon &contour);

// A plate of n round through holes of the radius on a square grid `pitch` apart, the
// plate just large enough: [0, pitch * columns] x [0, pitch * rows] x [0, thickness].
brepkit::Solid perforatedPlate(int n, double pitch, double radius, double thickness);

// Throws when no sheet is detected.
std::shared_ptr<const vncad::Part> detectedPart(const brepkit::Solid &solid);
// The first reading (sheet or tube) of the only solid of the file in the shared STEP
// folder; null when there is none.
std::shared_ptr<const vncad::Part> samplePart(const std::string &file);

} // namespace cuttingtest
