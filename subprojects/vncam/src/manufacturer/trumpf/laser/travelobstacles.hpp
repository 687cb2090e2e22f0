#pragma once

// The test of a straight head travel against the obstacles around cut parts, shared by the
// travel checks and the path search.

#include "sheetprogrambuilder.hpp"

#include <cstddef>
#include <vector>

namespace vncam::manufacturer::trumpf::laser {

// The line from -> to meets the obstacle's outline or lies inside it. Lines whose ends lie
// both at or beyond one side of the obstacle's box never do.
[[nodiscard]] bool lineHitsObstacle(vngeo::d2::IntPoint from, vngeo::d2::IntPoint to, const TravelObstacle &obstacle);
// The index of the first obstacle from `first` on that the line hits; the obstacle count
// when none does.
[[nodiscard]] std::size_t firstObstacleHit(const std::vector<TravelObstacle> &obstacles, vngeo::d2::IntPoint from,
                                           vngeo::d2::IntPoint to, std::size_t first);

} // namespace vncam::manufacturer::trumpf::laser
