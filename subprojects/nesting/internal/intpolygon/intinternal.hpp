#pragma once

// Small exact helpers of the integer code: difference vectors and their products in
// 64-bit arithmetic, saturated conversion back to 32 bits.

#include "intpolygon/inttypes.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace vngeo::d2::Internal {

struct IntVector
{
    std::int64_t x = 0;
    std::int64_t y = 0;
};

[[nodiscard]] constexpr IntVector operator-(const IntPoint &a, const IntPoint &b)
{
    return {std::int64_t(a.x) - b.x, std::int64_t(a.y) - b.y};
}

[[nodiscard]] constexpr std::int64_t cross(const IntVector &u, const IntVector &v)
{
    return u.x * v.y - u.y * v.x;
}

[[nodiscard]] constexpr std::int64_t dot(const IntVector &u, const IntVector &v)
{
    return u.x * v.x + u.y * v.y;
}

[[nodiscard]] constexpr std::int64_t squaredLength(const IntVector &v)
{
    return v.x * v.x + v.y * v.y;
}

[[nodiscard]] constexpr bool lessXY(const IntPoint &a, const IntPoint &b)
{
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

[[nodiscard]] constexpr std::int32_t saturatedInt32(std::int64_t v)
{
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v < lowest ? lowest : (v > highest ? highest : v));
}

// Truncated toward zero (as a conversion does); not-a-number gives 0.
[[nodiscard]] inline std::int32_t saturatedInt32(double v)
{
    if (std::isnan(v)) {
        return 0;
    }
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v < lowest ? lowest : (v > highest ? highest : std::trunc(v)));
}

[[nodiscard]] constexpr IntPoint translatedPoint(const IntPoint &p, std::int64_t dx, std::int64_t dy)
{
    return {saturatedInt32(p.x + dx), saturatedInt32(p.y + dy)};
}

// The middle of two points, halves truncated toward zero.
[[nodiscard]] constexpr IntPoint halfway(const IntPoint &a, const IntPoint &b)
{
    return {static_cast<std::int32_t>((std::int64_t(a.x) + b.x) / 2),
            static_cast<std::int32_t>((std::int64_t(a.y) + b.y) / 2)};
}

[[nodiscard]] constexpr IntBox invertedBox()
{
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    return {{highest, highest}, {lowest, lowest}};
}

// The first pair (i < j) of edges that are no neighbours along the ring and share a
// point, in the order of the sweep of isSimpleRing; none for a simple ring.
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> firstMeetingEdges(const IntegerRing &ring);

} // namespace vngeo::d2::Internal
