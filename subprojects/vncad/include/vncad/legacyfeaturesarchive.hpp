#pragma once

// The stored form of the features of older documents, in the binary, portable binary and
// XML archives. Each record stores its base part under "feature" ("type", then a face-use
// list "faceUseDescriptors_" that is read and dropped and written empty, then "brep"):
// - the sheet (class version 1): "surfaceRelations" (the relation map behind a tracked
//   pointer; version 0 held a list of face-use lists there, read and dropped),
//   "thickness", "surfaceGraph", "lowerSurfaceGraph";
// - the protrusion (0): "sheet" (a pointer without a class name), "upperSurfaceGraphFlag",
//   "vertex", "protrusionGraph_";
// - the bead (0): "upperProtrusion" and "lowerProtrusion" in place, then "sheet".
// Pointers to the base name the class as "vncad::Sheet", "vncad::Protrusion" or
// "vncad::Beading", the names of the current features that these documents carry; those
// names lead only here. The routines and registrations live in legacyfeatures.cpp.

#include "vncad/legacyfeatures.hpp"

#include "vngeo/vngeoarchive.hpp"

#include <cereal/cereal.hpp>

#include <vector>

namespace cereal {
class BinaryInputArchive;
class XMLInputArchive;
} // namespace cereal

namespace vncad::Internal {

// The features of a part record of class version 0: the list of pointers to the base,
// then their conversion (convertLegacyFeatures); the list is released before returning.
[[nodiscard]] std::vector<Feature> readLegacyFeatures(cereal::PortableBinaryInputArchive &archive);
[[nodiscard]] std::vector<Feature> readLegacyFeatures(cereal::BinaryInputArchive &archive);
[[nodiscard]] std::vector<Feature> readLegacyFeatures(cereal::XMLInputArchive &archive);

} // namespace vncad::Internal

CEREAL_CLASS_VERSION(vncad::LegacySheet, vncad::LegacySheet::classVersion);

// Read through shared pointers: an identifier met again must name an object of the same
// class, and nesting is bounded.
VNGEO_TRACKED_POINTEE(vncad::LegacyFeature);
VNGEO_TRACKED_POINTEE(vncad::LegacySheet);
VNGEO_TRACKED_POINTEE(vncad::LegacyProtrusion);
VNGEO_TRACKED_POINTEE(vncad::LegacyBeading);
