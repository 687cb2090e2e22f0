#pragma once

// Bounds of the model's quantities, against which numbers from outside are checked.

#include "vnstd/vnreach.hpp"

namespace vngeo {

// The longest length the geometry works with, in model units (millimetres: 100 km), the
// reach of every model (vnreach.hpp).
inline constexpr double largestLength = vnreach::largestLength;

// The largest area of a sheet, in square model units (100 m², beyond every sheet that a
// shop cuts or bends): no hole of a part on a sheet is larger.
inline constexpr double largestSheetArea = 1e8;

} // namespace vngeo
