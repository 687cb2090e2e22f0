#pragma once

// The order in which the nesting entry lists the part records of a call: by net area,
// then by the number of holes, then by the holes' areas summed in whole units.

#include "nesting/api/nestingrecords.hpp"

namespace vnnest {

// A strict weak order: a before b. A net area that is not a number sorts after every
// number, and such records are ordered by the other keys. Rethrows a failure of a hole's
// area.
[[nodiscard]] bool comparePartRecords(const api::PreprocessedIop &a, const api::PreprocessedIop &b);

} // namespace vnnest
