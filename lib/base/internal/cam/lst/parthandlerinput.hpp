#pragma once

// The contours of one nesting in sheet coordinates, as the laser's part handler is made
// from them: every placed part's outline, then its holes, in the nesting's order.

#include "zorvbase/cam/twodimrep.hpp"
#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"

#include <cstdint>
#include <vector>

namespace zorv::cam::sheet {

// Where a contour of the part handler comes from: the placed part of the nesting (an index
// into its nestedParts) and the part's contour, -1 for its outline, else the index of the hole.
struct ContourOrigin
{
    std::uint32_t placedPart = 0;
    std::int32_t hole = -1;
};

// Each outline and hole with the side of its kerf compensation (away from the material),
// its declared kind and no contour code yet; the program set-up of the sheet job. With
// origins, the origin of every contour, in the same order.
[[nodiscard]] vncam::manufacturer::trumpf::laser::PartHandlerInput
createPartHandlerInput(const NestingResult::Nesting &nesting, const NestingResult &nestingResult,
                       std::vector<ContourOrigin> *origins = nullptr);

} // namespace zorv::cam::sheet
