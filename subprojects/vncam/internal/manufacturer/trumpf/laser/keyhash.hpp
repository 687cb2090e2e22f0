#pragma once

// Hash mixing for the cache keys of the laser part processing, and the vertical span of a
// contour at one x, shared by the slat supports and the scrap grid.

#include "vngeo/d2/path.hpp"
#include "vngeo/d2/segment.hpp"

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

namespace vncam::manufacturer::trumpf::laser::keyhash {

inline std::size_t mix(std::size_t h, std::uint64_t v)
{
    return h ^ (std::hash<std::uint64_t>()(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// Equal for numerically equal doubles: both zeros alike.
inline std::uint64_t bits(double v)
{
    return v == 0 ? 0 : std::bit_cast<std::uint64_t>(v);
}

// The lowest and highest y at which the vertical line at x, from yLow to yHigh, meets the
// path's segments (contacts count, tolerance 1e-4); none when it meets none.
inline std::optional<std::pair<double, double>> verticalSpan(const vngeo::d2::Path &path, double x, double yLow,
                                                             double yHigh)
{
    const vngeo::d2::Segment line(vngeo::Point2d(x, yLow), vngeo::Point2d(x, yHigh));
    constexpr double start = std::numeric_limits<double>::max();
    double low = start;
    double high = -start;
    for (const vngeo::d2::Segment &s : path) {
        if (!vngeo::d2::intersects(line, s, false, false, 1e-4)) {
            continue;
        }
        const auto points = vngeo::d2::intersections(line, s, 1e-4);
        for (const auto &p : {points.first, points.second}) {
            if (p) {
                low = std::min(low, p->y());
                high = std::max(high, p->y());
            }
        }
    }
    if (low == start || high == -start) {
        return std::nullopt;
    }
    return std::pair{low, high};
}

} // namespace vncam::manufacturer::trumpf::laser::keyhash
