#pragma once

// Boost.Polygon view of the integer model and the polygon-set helpers shared by the
// boolean, offset and Minkowski code. Included by implementation files only: it pulls in
// the whole of Boost.Polygon.

#include "nesting/intpolygon/inttypes.hpp"

#include <boost/polygon/polygon.hpp>

#include <cstdint>
#include <vector>

namespace boost::polygon {

template <>
struct geometry_concept<vngeo::d2::IntPoint>
{
    using type = point_concept;
};

template <>
struct point_traits<vngeo::d2::IntPoint>
{
    using coordinate_type = std::int32_t;
    static coordinate_type get(const vngeo::d2::IntPoint &p, orientation_2d o)
    {
        return o == HORIZONTAL ? p.x : p.y;
    }
};

template <>
struct point_mutable_traits<vngeo::d2::IntPoint>
{
    using coordinate_type = std::int32_t;
    static void set(vngeo::d2::IntPoint &p, orientation_2d o, coordinate_type value)
    {
        (o == HORIZONTAL ? p.x : p.y) = value;
    }
    static vngeo::d2::IntPoint construct(coordinate_type x, coordinate_type y) { return {x, y}; }
};

} // namespace boost::polygon

namespace vngeo::d2::Internal {

using PolygonSet = boost::polygon::polygon_set_data<std::int32_t>;
using BoostPoint = boost::polygon::point_data<std::int32_t>;
using BoostRing = boost::polygon::polygon_data<std::int32_t>;
using BoostRingWithHoles = boost::polygon::polygon_with_holes_data<std::int32_t>;
using BoostSegment = boost::polygon::segment_data<std::int32_t>;

[[nodiscard]] inline BoostPoint toBoost(const IntPoint &p)
{
    return BoostPoint(p.x, p.y);
}

[[nodiscard]] inline BoostRing toBoostRing(const IntegerRing &ring)
{
    BoostRing result;
    result.set(ring.begin(), ring.end());
    return result;
}

// The points of a Boost.Polygon ring, open (a repeated closing point is dropped).
template <typename BoostRingType>
[[nodiscard]] IntegerRing fromBoostRing(const BoostRingType &ring)
{
    IntegerRing result;
    result.reserve(ring.size());
    for (auto it = ring.begin(); it != ring.end(); ++it) {
        result.push_back({(*it).x(), (*it).y()});
    }
    if (result.size() > 1 && result.front() == result.back()) {
        result.pop_back();
    }
    return result;
}

// The ring with the winding of its own orientation: its enclosed region gets count +1
// (-1 as a hole). Rings of fewer than two points add nothing.
void insertRing(PolygonSet &set, const IntegerRing &ring, bool isHole = false);
// The ring with a fixed winding, whatever its orientation.
void insertRingWithWinding(PolygonSet &set, const IntegerRing &ring, bool counterClockwise, bool isHole);
// Outer ring with its own winding, every hole with its own winding as a hole.
void insertPolygon(PolygonSet &set, const IntegerPolygon &polygon, bool isHole = false);
[[nodiscard]] PolygonSet ringSet(const IntegerRing &ring);
[[nodiscard]] PolygonSet polygonSet(const IntegerPolygon &polygon);

// The regions of positive count as polygons with holes, outer rings counter-clockwise and
// holes clockwise, in the order Boost.Polygon returns them.
[[nodiscard]] std::vector<IntegerPolygon> polygonsOf(const PolygonSet &set);
// The same regions as plain rings (holes joined to their outer ring by slits),
// counter-clockwise.
[[nodiscard]] std::vector<IntegerRing> ringsOf(const PolygonSet &set);

} // namespace vngeo::d2::Internal
