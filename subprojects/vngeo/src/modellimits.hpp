#pragma once

// Bounds of the model's quantities, against which numbers from outside are checked.

#include <vnreach.hpp>

namespace vngeo {

// The longest length the geometry works with, in model units (millimetres: 100 km), the
// reach of every model (vnreach.hpp).
inline constexpr double largestLength = vnreach::largestLength;

} // namespace vngeo
