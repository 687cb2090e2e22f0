#pragma once

// A short closed tour through points, for travel-time estimates: iterated ruin and
// recreate with random insertion. The generator, its draws and the shuffle are written out
// here (not taken from the standard library, whose algorithms may change), so the order
// is a fixed function of the input.

#include <vngeotypes.hpp>

#include <cstdint>
#include <vector>

namespace zorv::backend {

// The visiting order as indices into `points`; every index once.
[[nodiscard]] std::vector<std::uint32_t> tourOrder(const std::vector<vngeo::Point2d> &points);

} // namespace zorv::backend
