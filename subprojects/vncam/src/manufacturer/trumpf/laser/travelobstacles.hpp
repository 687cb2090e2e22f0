#pragma once

// The test of a straight head travel against the obstacles around cut parts, shared by the
// travel checks and the path search.

#include "sheetprogrambuilder.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vncam::manufacturer::trumpf::laser {

// The line from -> to meets the obstacle's outline or lies inside it. Lines whose ends lie
// both at or beyond one side of the obstacle's box never do.
[[nodiscard]] bool lineHitsObstacle(vngeo::d2::IntPoint from, vngeo::d2::IntPoint to, const TravelObstacle &obstacle);
// The index of the first obstacle from `first` on that the line hits; the obstacle count
// when none does.
[[nodiscard]] std::size_t firstObstacleHit(const std::vector<TravelObstacle> &obstacles, vngeo::d2::IntPoint from,
                                           vngeo::d2::IntPoint to, std::size_t first);

// The obstacles' boxes on a uniform grid: a line is tested only against the obstacles whose
// boxes lie in the cells it crosses, not against every obstacle of the sheet. Obstacles are
// only appended; update takes in those added since the last call. Updating while another
// thread tests lines is not safe; testing from several threads is.
class ObstacleGrid
{
public:
    void update(const std::vector<TravelObstacle> &obstacles);
    // Some obstacle from `first` on (among those taken in) meets the line.
    [[nodiscard]] bool anyHit(const std::vector<TravelObstacle> &obstacles, vngeo::d2::IntPoint from,
                              vngeo::d2::IntPoint to, std::size_t first) const;
    [[nodiscard]] std::size_t size() const { return indexed; }

private:
    void rebuild(const std::vector<TravelObstacle> &obstacles);
    void insert(const TravelObstacle &obstacle, std::uint32_t index);

    double originX = 0;
    double originY = 0;
    double cellSize = 1;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    // The obstacles covered, ascending, per cell.
    std::vector<std::vector<std::uint32_t>> cells;
    std::size_t indexed = 0;
};

} // namespace vncam::manufacturer::trumpf::laser
