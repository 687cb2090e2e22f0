#pragma once

// Open CASCADE's own distance between two faces of a STEP model, to compare the face
// distances of the 3-D layer with. Test code only.

#include <array>
#include <string>

namespace brepkit::testmodels {

// BRepExtrema_DistShapeShape between the faces of the STEP text (plain reader, one shape)
// that pass within 1e-6 of the two points; -1 when the text cannot be read or no face
// passes through one of the points.
double occtFaceDistance(const std::string &stepText, const std::array<double, 3> &onFaceA,
                        const std::array<double, 3> &onFaceB);

} // namespace brepkit::testmodels
