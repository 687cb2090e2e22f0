#pragma once

// Bounds of the model's quantities, against which numbers from outside are checked.

namespace vngeo {

// The longest length the geometry works with, in model units (millimetres: 100 km). Beyond
// it the geometry's tolerances (1e-4 in the plane, 1e-7 in the kit) come within a few units
// of the last place of a double, and the kit's algorithms stall or fail.
inline constexpr double largestLength = 1e8;

// The largest area of a sheet, in square model units (100 m², beyond every sheet that a
// shop cuts or bends): no hole of a part on a sheet is larger.
inline constexpr double largestSheetArea = 1e8;

} // namespace vngeo
