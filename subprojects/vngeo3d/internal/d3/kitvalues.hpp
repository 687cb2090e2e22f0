#pragma once

// The layer's value types as the geometry kit takes them.

#include "vngeo/vngeotypes.hpp"

#include "brepkit/brepkit.hpp"

#include <cmath>

namespace vngeo::d3::detail {

// The kit's frame of a coordinate system: its origin and its first two axes (the kit
// takes the third as their cross product).
inline brepkit::Placement kitPlacement(const CoordinateSystem<double, 3> &cs)
{
    const auto &m = cs.unitaryMatrix;
    return {{cs.origin[0], cs.origin[1], cs.origin[2]}, {m(0, 0), m(1, 0), m(2, 0)}, {m(0, 1), m(1, 1), m(2, 1)}};
}

// The unit direction of a sweep along v; (0, 0, 1) for a zero vector, v itself when it
// is of unit length already.
inline Vector<double, 3> sweepDirection(const Vector<double, 3> &v)
{
    const double squared = squaredNorm(v);
    if (squared < 1e-24) {
        return Vector<double, 3>(0.0, 0.0, 1.0);
    }
    if (std::abs(squared - 1) > 1e-24) {
        return v / std::sqrt(squared);
    }
    return v;
}

} // namespace vngeo::d3::detail
