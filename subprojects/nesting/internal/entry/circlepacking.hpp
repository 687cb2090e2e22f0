#pragma once

// Packing of circles of at most two kinds into an axis-parallel box: a square grid or
// staggered strips for one kind; for two kinds a grid of the large circles with the
// small ones in its gaps when the large ones are much larger, else a checkerboard of
// both. No packer places more circles of a kind than its count, nor circles whose costs
// sum to more than the budget. Circles may touch each other and the box.

#include <cstdint>
#include <vector>

namespace vnnest {

struct CircleType
{
    double radius = 0;
    std::int32_t count = 0;
    double cost = 0;
    std::uint32_t partIndex = 0; // carried for the caller, not read by the packers
};

struct PackedCircle
{
    double x = 0;
    double y = 0;
    double radius = 0;
    double cost = 0;
};

struct PackingBox
{
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;

    [[nodiscard]] double width() const { return maxX - minX; }
    [[nodiscard]] double height() const { return maxY - minY; }
    // x and y extents exchanged.
    [[nodiscard]] PackingBox transposed() const { return {minY, minX, maxY, maxX}; }
};

// Columns from the left, each filled from the bottom.
[[nodiscard]] std::vector<PackedCircle> packCirclesGrid(const CircleType &kind, const PackingBox &box, double budget);
// The square grid, or vertical strips raised by r every second strip when the estimate
// of those holds more circles.
[[nodiscard]] std::vector<PackedCircle> packCirclesStaggered(const CircleType &kind, const PackingBox &box,
                                                             double budget);
// The staggered packing, in the transposed box when the box is higher than wide.
[[nodiscard]] std::vector<PackedCircle> packEqualCircles(const CircleType &kind, const PackingBox &box, double budget);
[[nodiscard]] std::vector<PackedCircle> packTwoCircleSizes(const CircleType &a, const CircleType &b,
                                                           const PackingBox &box, double budget);
// The circles with x and y exchanged when the packing ran in the transposed box.
[[nodiscard]] std::vector<PackedCircle> restoreCircleFrame(bool turned, const std::vector<PackedCircle> &circles);

} // namespace vnnest
