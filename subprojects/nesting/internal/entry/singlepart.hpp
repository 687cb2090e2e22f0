#pragma once

// The placement of one instance of one part: every allowed rotation is put into the
// lower left corner of the boundary's box, and the one that reaches least far to the
// right (and then upwards) wins. Only bounding boxes are compared.

#include "nesting/api/nestingrecords.hpp"

#include <optional>

namespace vnnest {

// Nothing when the part's limit value exceeds the part limit or no rotation fits.
[[nodiscard]] std::optional<NestedSheet> nestSinglePart(const api::GlobalSettings &settings,
                                                        const api::PreprocessedIop &part);

} // namespace vnnest
