#pragma once

// A small raster image: colours (red, green, blue, alpha in 0 .. 1) row by row from the
// top left. Stored form: vngeoarchive.hpp.

#include "vngeo/vngeotypes.hpp"

#include <cstdint>
#include <vector>

namespace vngeo {

struct Bitmap
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Vector<double, 4>> pixels;
    friend bool operator==(const Bitmap &, const Bitmap &) = default;
};

} // namespace vngeo
