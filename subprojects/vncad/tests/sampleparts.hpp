#pragma once

// The sheet-metal part of a shared STEP sample, as the sample tests read it.

#include "vncad/part.hpp"

#include <memory>

namespace sampletest {

// The sheet (flanges not merged) detected in the B-rep, with the features of its sheet
// model; null without a B-rep or a sheet.
std::shared_ptr<const vncad::Part> detectedPart(const std::shared_ptr<const vngeo::d3::Brep> &brep);

// The detected part of the file's only solid.
std::shared_ptr<const vncad::Part> samplePart(const char *file);

} // namespace sampletest
