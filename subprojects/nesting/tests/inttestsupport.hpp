#pragma once

// Rings, polygons and checks shared by the tests of the integer polygon operations.

#include "integertestsupport.hpp"
#include "intpolygon/intring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace inttest {

using vngeo::d2::IntegerPolygon;

inline IntegerRing translated(IntegerRing ring, std::int32_t dx, std::int32_t dy)
{
    for (IntPoint &p : ring) {
        p.x += dx;
        p.y += dy;
    }
    return ring;
}

inline std::string text(const IntegerRing &ring)
{
    std::string s;
    for (const IntPoint &p : ring) {
        s.append("(").append(std::to_string(p.x)).append(",").append(std::to_string(p.y)).append(")");
    }
    return s;
}

// The text form of the outside references: "x y x y ...", holes after " |".
inline std::string ringText(const IntegerRing &ring)
{
    std::string s;
    for (const IntPoint &p : ring) {
        s.append(" ").append(std::to_string(p.x)).append(" ").append(std::to_string(p.y));
    }
    return s;
}

inline std::string polygonText(const IntegerPolygon &polygon)
{
    std::string s = ringText(polygon.outer);
    for (const IntegerRing &hole : polygon.holes) {
        s.append(" |").append(ringText(hole));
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
