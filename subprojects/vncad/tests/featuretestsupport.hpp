#pragma once

// Reading the features of kit-built plates: the sheet detected in a solid, and a
// protrusion grown by hand from a sheet face through its holes.

#include "vncad/part.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace featuretest {

// The alternative of each feature, in list order, and the ones the tests name.
std::vector<std::size_t> featureKinds(const std::vector<vncad::Feature> &features);
inline constexpr std::size_t sheetKind = 0;
inline constexpr std::size_t protrusionKind = 1;
inline constexpr std::size_t pocketKind = 3;
inline constexpr std::size_t countersinkKind = 4;

struct DetectedPlate
{
    std::shared_ptr<const vngeo::d3::Brep> brep;
    vncad::Sheet sheet;
};

// The sheet of the solid; throws when none is detected.
DetectedPlate detectedPlate(const brepkit::Solid &solid);

// The protrusion seen through the holes of the largest sheet face in the plane z = height:
// its graph holds that face use and every face reached from its inner loops without
// crossing a face of the sheet, one vertex per face use, an edge per adjacency with the
// crossed edge uses.
vncad::Protrusion protrusionAt(const vncad::Sheet &sheet, double height);

} // namespace featuretest
