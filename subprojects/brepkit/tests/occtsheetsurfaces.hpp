#pragma once

// Open CASCADE's own reading of the surfaces of a sheet part, for tests that check what
// sheet detection finds: the distances between opposite parallel planes and the radii of
// coaxial cylinder pairs, read with BRepAdaptor_Surface. Test code only.

#include <string>
#include <utility>
#include <vector>

namespace brepkit::testmodels {

struct OcctSheetSurfaces
{
    // The distance of every pair of parallel planar faces with opposed normals whose
    // planes lie at most maxDistance apart, ascending, each value once (within 1e-6).
    std::vector<double> planeDistances;
    // (smaller, larger) radius of every pair of cylinder faces with one axis (within
    // 1e-6), radii differing by at most maxDistance, ascending, each pair once.
    std::vector<std::pair<double, double>> coaxialRadii;
};

// Every solid of the STEP text read with STEPControl_Reader; empty on failure.
OcctSheetSurfaces occtSheetSurfaces(const std::string &stepText, double maxDistance);

} // namespace brepkit::testmodels
