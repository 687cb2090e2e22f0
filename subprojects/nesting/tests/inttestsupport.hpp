#pragma once

// Rings, polygons and checks shared by the tests of the integer polygon operations.

#include "intpolygon/intring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace vngeo::d2 {

inline void PrintTo(const IntPoint &p, std::ostream *os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

} // namespace vngeo::d2

namespace inttest {

using vngeo::d2::IntegerPolygon;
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

inline IntegerRing translated(IntegerRing ring, std::int32_t dx, std::int32_t dy)
{
    for (IntPoint &p : ring) {
        p.x += dx;
        p.y += dy;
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

inline std::string text(const IntegerRing &ring)
{
    std::string s;
    for (const IntPoint &p : ring) {
        s.append("(").append(std::to_string(p.x)).append(",").append(std::to_string(p.y)).append(")");
    }
    return s;
}

// The area of the outer ring minus the areas of the holes, whatever their orientation.
inline double absoluteArea(const IntegerPolygon &polygon)
{
    double area = std::abs(static_cast<double>(vngeo::d2::doubledSignedArea(polygon.outer)));
    for (const IntegerRing &hole : polygon.holes) {
        area -= std::abs(static_cast<double>(vngeo::d2::doubledSignedArea(hole)));
    }
    return area / 2;
}

} // namespace inttest
