#pragma once

// The sheet-metal part of a shared STEP sample, as the sample tests read it.

#include "vncad/part.hpp"
#include "vnstd/lentthreads.hpp"

#include <memory>
#include <vector>

namespace sampletest {

// The sheet (flanges not merged) detected in the B-rep, with the features of its sheet
// model; null without a B-rep or a sheet.
std::shared_ptr<const vncad::Part> detectedPart(const std::shared_ptr<const vngeo::d3::Brep> &brep);

// The detected part of the file's only solid.
std::shared_ptr<const vncad::Part> samplePart(const char *file);

// Loops to lend to work that must give the result of a run in order: one runs the bodies
// backwards on the calling thread (a body that leans on an earlier one shows), the other
// each on a thread of its own at once.
const std::vector<vnstd::ParallelLoop> &lentLoops();

} // namespace sampletest
