#pragma once

// Parts for the tests of the flat-part steps: the part that the sheet detection (with its
// flanges merged, as the work-step creation asks for it) makes of a solid built through
// the kit layer or of a shared STEP file.

#include <part.hpp>

#include <solid.hpp>

#include <memory>
#include <string>

namespace cuttingtest {

// Throws when no sheet is detected.
std::shared_ptr<const vncad::Part> detectedPart(const brepkit::Solid &solid);
// The first reading (sheet or tube) of the only solid of the file in the shared STEP
// folder; null when there is none.
std::shared_ptr<const vncad::Part> samplePart(const std::string &file);

} // namespace cuttingtest
