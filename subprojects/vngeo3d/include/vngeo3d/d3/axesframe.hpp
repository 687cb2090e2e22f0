#pragma once

// A 3-D frame given by its origin and its first two axes.

#include "vngeo/vngeotypes.hpp"

#include <cstddef>

namespace vngeo::d3 {

// The frame at `origin` whose first two axes are x and y and whose third is x × y: a
// right-handed frame when x and y are orthonormal (nothing checks that they are).
template <typename T>
constexpr CoordinateSystem<T, 3> coordinateSystemFromAxes(const Vector<T, 3> &origin, const Vector<T, 3> &x,
                                                          const Vector<T, 3> &y)
{
    const Vector<T, 3> z = cross(x, y);
    CoordinateSystem<T, 3> cs;
    cs.origin = origin;
    for (std::size_t r = 0; r < 3; ++r) {
        cs.unitaryMatrix(r, 0) = x[r];
        cs.unitaryMatrix(r, 1) = y[r];
        cs.unitaryMatrix(r, 2) = z[r];
    }
    return cs;
}

} // namespace vngeo::d3
