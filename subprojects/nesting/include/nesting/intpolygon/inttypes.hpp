#pragma once

// The integer model of the nesting: polygons with holes, boxes and positioned rings, over
// the integer points and rings of the geometry library (whose conventions hold here).
// Exact geometry (booleans, Minkowski sums, offsets) is done on these values; lengths
// reach them through the integer scale of one nesting. Outer rings run counter-clockwise
// and holes clockwise.

#include "vngeo/d2/discretecontour.hpp"
#include "vngeo/d2/integercontour.hpp"
#include "vngeo/d2/integertypes.hpp"
#include "vngeo/vngeotypes.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace vngeo::d2 {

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

using IntegerPolygon = BoostPolygonWithHoles<std::int32_t>;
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

// The boundary of a polygon as points in length units, in the polygon's direction, the
// closing point not repeated, with the origin of every edge.
using SampledOutline = DiscreteContour;

// An integer ring with the origin of every edge, in ring order.
using PositionedRing = IntegerContour;

struct PositionedPolygon
{
    PositionedRing outer;
    std::vector<PositionedRing> holes;
};

} // namespace vngeo::d2
