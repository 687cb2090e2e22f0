#pragma once

// Compact rectilinear rings for the tests of the no-fit precomputation.

#include "inttestsupport.hpp"
#include "nesting/presteps/rectilinearsum.hpp"

#include <cstdint>
#include <vector>

namespace inttest {

inline vngeo::d2::RectilinearPolygon compactRing(std::vector<std::int32_t> c)
{
    vngeo::d2::RectilinearPolygon ring;
    ring.set_compact(c.begin(), c.end());
    return ring;
}

} // namespace inttest
