#pragma once

// A short closed tour through points, for travel-time estimates: iterated ruin and
// recreate with random insertion, over a generator of a fixed seed, so the order is a
// fixed function of the input.

#include "vngeo/vngeotypes.hpp"
#include "vnstd/vnrandom.hpp"

#include <cstdint>
#include <vector>

namespace zorv::backend {

namespace detail {

// The generator with the tour's own fixed seed.
inline vnstd::Xoroshiro128Plus tourGenerator()
{
    return {0xf85ceb1b949c9140ULL, 0xda8da974ea24d843ULL};
}

} // namespace detail

// The visiting order as indices into `points`; every index once.
[[nodiscard]] std::vector<std::uint32_t> tourOrder(const std::vector<vngeo::Point2d> &points);

} // namespace zorv::backend
