#pragma once

// The sheet-metal part of a shared STEP sample, as the sample tests read it.

#include "part.hpp"

#include <memory>

namespace sampletest {

// The sheet (flanges not merged) of the file's only solid with its features; null when the
// file gives no solid or no sheet.
std::shared_ptr<const vncad::Part> samplePart(const char *file);

} // namespace sampletest
