#pragma once

// One sheet of a prepared input nested by a plain nesting run of its own.

#include "entry/clusterrun.hpp"

#include <cstdint>

namespace vnnest {

// One step of a fresh run over a copy of the input; its sheets, and whether it made one.
[[nodiscard]] OneSheetResult nestOneSheet(const PreparedNesting &prepared, std::uint64_t seed);

} // namespace vnnest
