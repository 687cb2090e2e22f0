#pragma once

// The integer model of the nesting: points with 32-bit coordinates, rings, polygons with
// holes and boxes. Exact geometry (booleans, Minkowski sums, offsets) is done on these
// values; lengths reach them through the integer scale of one nesting.
//
// Conventions: a ring is stored open (the first point is not repeated); edge i runs from
// point i to point (i + 1) mod n. Orientation is the sign of the shoelace sum in 64-bit
// arithmetic, positive for counter-clockwise with the y axis up. Outer rings run
// counter-clockwise and holes clockwise.

#include "vngeotypes.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace vngeo::d2 {

template <typename T>
struct BoostPoint
{
    T x{};
    T y{};

    friend constexpr bool operator==(const BoostPoint &, const BoostPoint &) = default;
};

using IntPoint = BoostPoint<std::int32_t>;

// A closed loop of points, stored open.
template <typename T>
using BoostPolygon = std::vector<BoostPoint<T>>;

// An outer ring and its holes. The empty polygon has an empty outer ring and no holes;
// operations without a result return it.
template <typename T>
struct BoostPolygonWithHoles
{
    BoostPolygon<T> outer;
    std::vector<BoostPolygon<T>> holes;

    [[nodiscard]] bool isEmpty() const { return outer.empty() && holes.empty(); }
    friend bool operator==(const BoostPolygonWithHoles &, const BoostPolygonWithHoles &) = default;
};

using IntegerRing = BoostPolygon<std::int32_t>;
using IntegerPolygon = BoostPolygonWithHoles<std::int32_t>;
// One edge of a ring: (start, end).
using IntegerSegment = std::pair<IntPoint, IntPoint>;

// Axis-aligned box, both corners inclusive.
struct IntBox
{
    IntPoint min;
    IntPoint max;

    [[nodiscard]] constexpr bool isValid() const { return min.x <= max.x && min.y <= max.y; }
    // In 64 bits, so that the inverted box of an empty ring gives a (negative) width too.
    [[nodiscard]] constexpr std::int64_t width() const { return std::int64_t(max.x) - min.x; }
    [[nodiscard]] constexpr std::int64_t height() const { return std::int64_t(max.y) - min.y; }
    friend constexpr bool operator==(const IntBox &, const IntBox &) = default;
};

// Where on a geometry polygon an integer point comes from: the index of the segment it
// was sampled on (in the order of the merged outline that was sampled) and whether that
// segment is an arc.
struct PositionEntry
{
    std::int64_t position = 0;
    std::uint8_t arc = 0;

    friend constexpr bool operator==(const PositionEntry &, const PositionEntry &) = default;
};

using PositionEntries = std::vector<PositionEntry>;

// The boundary of a polygon as points in length units, in the polygon's direction, the
// closing point not repeated, with one position entry per point.
struct SampledOutline
{
    std::vector<Point2d> points;
    PositionEntries positions;
};

// An integer ring with the position entry of every point, in ring order.
struct PositionedRing
{
    IntegerRing ring;
    PositionEntries positions;

    friend bool operator==(const PositionedRing &, const PositionedRing &) = default;
};

struct PositionedPolygon
{
    PositionedRing outer;
    std::vector<PositionedRing> holes;
};

} // namespace vngeo::d2
