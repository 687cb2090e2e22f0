#pragma once

// Rectilinear approximation of integer rings and polygons: every slanted edge replaced by
// one axis-parallel step, enclosing the ring (grow) or inside it (shrink), stored in
// Boost.Polygon's compact 90-degree form (one coordinate per vertex, x and y alternating,
// first edge horizontal).

#include "nesting/intpolygon/inttypes.hpp"

// Only the data types of the 90-degree forms, not the polygon set machinery.
#include <boost/polygon/isotropy.hpp>
#include <boost/polygon/point_data.hpp>
#include <boost/polygon/point_traits.hpp>
#include <boost/polygon/point_concept.hpp>
#include <boost/polygon/detail/iterator_points_to_compact.hpp>
#include <boost/polygon/detail/iterator_compact_to_points.hpp>
#include <boost/polygon/polygon_90_data.hpp>
#include <boost/polygon/polygon_90_with_holes_data.hpp>

#include <cstdint>

namespace vngeo::d2 {

using Polygon90 = boost::polygon::polygon_90_data<std::int32_t>;
using Polygon90WithHoles = boost::polygon::polygon_90_with_holes_data<std::int32_t>;

// The ring united with (shrink false) or reduced by (shrink true) the axis-parallel
// rectangles spanned by its slanted edges; the piece of largest area, as Boost.Polygon
// returns it. Empty when nothing is left.
[[nodiscard]] IntegerRing rectilinearRing(const IntegerRing &ring, bool shrink);
// The rectilinear ring without loops at repeated vertices and redundant points, in
// compact form, turning like the input.
[[nodiscard]] Polygon90 toPolygon90(const IntegerRing &ring, bool shrink);
// The outer ring approximated with `shrink`, the holes in the opposite sense; holes that
// vanish are dropped.
[[nodiscard]] Polygon90WithHoles toPolygon90WithHoles(const IntegerPolygon &polygon, bool shrink);

// Twice the signed area of a compact form; 0 for fewer than four values.
[[nodiscard]] std::int64_t doubledSignedArea90(const Polygon90 &polygon);

} // namespace vngeo::d2
