#pragma once

// Merges points closer than 1e-4 (squared distance below 1e-8): taken in order (the groups
// in order, each group's points in order), a point joins the earliest kept point near it,
// or is kept itself. The tessellation merges its faces' nodes and normals this way.
//
// Candidates come from a grid of cells of that size; colliding cells share a bucket, and
// the distance test keeps the answer exact. The grid is filled per shard of cells and
// searched per group through `parallel`; only the decisions run in order, so the result is
// that of adding the points one by one, whatever runs at once.

#include "brepkit/kitparallel.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vngeo::d3 {

class PointMerger
{
public:
    using Coordinates = std::array<double, 3>;

    explicit PointMerger(const std::vector<std::vector<Coordinates>> &groups, const brepkit::ParallelFor &parallel = {});

    // The point of global number g (the groups' points numbered one after the other).
    [[nodiscard]] const Coordinates &point(std::uint32_t g) const;

    // The global number of each kept point, in keeping order.
    std::vector<std::uint32_t> kept;
    // index[f][i]: the kept point (its place in `kept`) that point i of group f became.
    std::vector<std::vector<std::uint32_t>> index;

private:
    const std::vector<std::vector<Coordinates>> &groups;
    std::vector<std::uint32_t> offsets;
};

} // namespace vngeo::d3
