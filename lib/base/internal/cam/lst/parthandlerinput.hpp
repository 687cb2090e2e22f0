#pragma once

// The contours of one nesting in sheet coordinates, as the laser's part handler is made
// from them: every placed part's outline, then its holes, in the nesting's order.

#include <zorvbase/cam/twodimrep.hpp>
#include <vncam/manufacturer/trumpf/laser/parthandler.hpp>

namespace zorv::cam::sheet {

// Each outline and hole with the side of its kerf compensation (away from the material),
// its declared kind and no contour code yet; the program set-up of the sheet job.
[[nodiscard]] vncam::manufacturer::trumpf::laser::PartHandlerInput
createPartHandlerInput(const NestingResult::Nesting &nesting, const NestingResult &nestingResult);

} // namespace zorv::cam::sheet
