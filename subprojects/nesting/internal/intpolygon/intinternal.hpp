#pragma once

// Small exact helpers of the integer code: point order, saturated conversion back to
// 32 bits, translation and boxes. Difference vectors and their 64-bit products come
// with the integer types.

#include "nesting/intpolygon/inttypes.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace vngeo::d2::Internal {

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

} // namespace vngeo::d2::Internal
