#pragma once

// The test of a straight head travel against the obstacles around cut parts, shared by the
// travel checks and the path search.

#include "manufacturer/trumpf/laser/sheetprogrambuilder.hpp"

#include <array>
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
    // A distance from p beyond which every line from p to a point of `area` (minimum x,
    // minimum y, maximum x, maximum y) is hidden: such a line passes at least coreDepth deep
    // through an obstacle taken in, which the line test takes for a hit. Infinity when the
    // obstacles within `reach` leave some direction open. With a horizon, that is filled too:
    // per range of directions from p such a distance, none above the one returned.
    [[nodiscard]] double hiddenBeyond(vngeo::d2::IntPoint p, const std::array<double, 4> &area, double reach,
                                      std::vector<float> *horizon = nullptr) const;

    // How deep inside an obstacle's outline its core lies (mm).
    static constexpr double coreDepth = 1.0;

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
    // Per obstacle, its core: the outline shrunk towards the mean of its corners so that it
    // lies at least coreDepth inside (empty for outlines too thin for one). Points of obstacle
    // k are coreStart[k] to coreStart[k + 1].
    std::vector<std::uint32_t> coreStart{0};
    std::vector<std::array<double, 2>> corePoints;
};

// The line from -> to, to a point of the area the horizon of `from` was made for, is at least
// as long as the horizon in its direction: it is hidden. False for an empty horizon.
[[nodiscard]] bool isBeyondHorizon(const std::vector<float> &horizon, vngeo::d2::IntPoint from,
                                   vngeo::d2::IntPoint to);

// The travel nodes on a uniform grid, so that the nodes near a point are found without
// looking at every node. Nodes are only appended; update takes in those added since.
// Updating while another thread reads is not safe; reading from several threads is.
class NodeGrid
{
public:
    void update(const std::vector<vngeo::d2::IntPoint> &nodes);
    // The nodes within the square of half side r round p (and some just outside it).
    void near(vngeo::d2::IntPoint p, double r, std::vector<std::uint32_t> &out) const;
    [[nodiscard]] std::size_t size() const { return indexed; }

    // Cells of the grid, for walks over the cells in an order of one's own.
    [[nodiscard]] std::uint32_t columnCount() const { return columns; }
    [[nodiscard]] std::uint32_t rowCount() const { return rows; }
    [[nodiscard]] double cellSide() const { return cellSize; }
    [[nodiscard]] std::array<double, 2> origin() const { return {originX, originY}; }
    [[nodiscard]] std::uint32_t cellOf(vngeo::d2::IntPoint p) const;
    [[nodiscard]] const std::vector<std::uint32_t> &nodesIn(std::uint32_t cell) const { return cells[cell]; }

private:
    void rebuild(const std::vector<vngeo::d2::IntPoint> &nodes);

    double originX = 0;
    double originY = 0;
    double cellSize = 1;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    // The nodes in each cell, ascending.
    std::vector<std::vector<std::uint32_t>> cells;
    std::size_t indexed = 0;
};

} // namespace vncam::manufacturer::trumpf::laser
