#pragma once

// Integer value types of the exact 2-D geometry: points with 32-bit coordinates, rings,
// segments and the entries that tie integer points back to the segments of a contour.
//
// Conventions: a ring is stored open (the first point is not repeated); edge i runs from
// point i to point (i + 1) mod n. Orientation is the sign of the shoelace sum in 64-bit
// arithmetic, positive for counter-clockwise with the y axis up. Points are equal only
// when both coordinates are: there is no tolerance in the integer geometry.

#include "vngeo/d2/edgeorigin.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace vngeo::d2 {

template <typename T>
struct BoostPoint
{
    T x{};
    T y{};

    friend constexpr bool operator==(const BoostPoint &, const BoostPoint &) = default;
};

using IntPoint = BoostPoint<std::int32_t>;

// A closed loop of points, stored open.
template <typename T>
using BoostPolygon = std::vector<BoostPoint<T>>;

using IntegerRing = BoostPolygon<std::int32_t>;
// One edge of a ring: (start, end).
using IntegerSegment = std::pair<IntPoint, IntPoint>;

// Where an integer point comes from: the segment of the contour that its edge stands for.
using PositionEntry = EdgeOrigin;
using PositionEntries = EdgeOrigins;

// The difference of two integer points, in 64 bits: exact over the whole grid. cross,
// dot and squaredLength of such differences are exact while every component stays below
// 2^31 in magnitude (points within half the grid of each other); isPointOnSegment is
// exact everywhere.
struct IntVector
{
    std::int64_t x = 0;
    std::int64_t y = 0;
};

[[nodiscard]] constexpr IntVector operator-(const IntPoint &a, const IntPoint &b)
{
    return {std::int64_t(a.x) - b.x, std::int64_t(a.y) - b.y};
}

[[nodiscard]] constexpr std::int64_t cross(const IntVector &u, const IntVector &v)
{
    return u.x * v.y - u.y * v.x;
}

[[nodiscard]] constexpr std::int64_t dot(const IntVector &u, const IntVector &v)
{
    return u.x * v.x + u.y * v.y;
}

[[nodiscard]] constexpr std::int64_t squaredLength(const IntVector &v)
{
    return v.x * v.x + v.y * v.y;
}

} // namespace vngeo::d2
