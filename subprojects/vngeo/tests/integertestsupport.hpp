#pragma once

// Integer rings and their comparison for the tests of the exact ring code.

#include "vngeo/d2/integertypes.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>

namespace vngeo::d2 {

inline void PrintTo(const IntPoint &p, std::ostream *os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

} // namespace vngeo::d2

namespace inttest {

using vngeo::d2::IntegerRing;
using vngeo::d2::IntPoint;

// Counter-clockwise axis-parallel rectangle starting at its lower left corner.
inline IntegerRing rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline IntegerRing reversedRing(IntegerRing ring)
{
    std::reverse(ring.begin(), ring.end());
    return ring;
}

// The same ring starting at point `by`.
inline IntegerRing rotatedStart(IntegerRing ring, std::size_t by)
{
    if (!ring.empty()) {
        std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(by % ring.size()), ring.end());
    }
    return ring;
}

// The same closed loop in the same direction, whatever point it starts at.
inline bool sameCycle(const IntegerRing &a, const IntegerRing &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size() || k == 0; ++k) {
        if (rotatedStart(a, k) == b) {
            return true;
        }
    }
    return false;
}

} // namespace inttest
