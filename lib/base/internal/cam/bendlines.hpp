#pragma once

// The bend lines of a flat part: per bend one straight line through the middle of its
// bend zone, placed into the (turned) flat pattern, and the cutting of such a line to the
// pieces that lie inside a set of contours.
//
// A bend's own frame has x across the bend (arc length) and y along it, so a bend line
// is vertical there. Pure functions of their arguments.

#include "zorvbase/cam/bendgraphfwd.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/segment.hpp"
#include "vngeo/vngeotypes.hpp"

#include <optional>
#include <vector>

namespace zorv::cam {

// One entry per bend, in the edge order of the graph; empty where no line could be
// built. `rotation` maps flat-pattern coordinates into the representation's. Bends that
// join the same two flanges share one placement: only the first of them gets a line.
// std::bad_variant_access for valueless bend data, std::out_of_range ("map::at") for a
// flange without placement.
[[nodiscard]] std::vector<std::optional<vngeo::d2::Segment>>
placedBendLines(const vncad::bendgraph::BendGraph &graph, const vngeo::CoordinateSystem<double, 2> &rotation);

// The vertical line through the middle of the box, from the lowest to the highest point
// where it meets the outer polygons of the contours (1 beyond the box without a meeting
// point), mapped by the frame. Nothing, with a warning, for a box that is empty or at
// most 0.5 high.
[[nodiscard]] std::optional<vngeo::d2::Segment> bendLine(const vngeo::Box<double, 2> &box,
                                                         const std::vector<vngeo::d2::InnerOuterPolygon> &contours,
                                                         const vngeo::CoordinateSystem<double, 2> &frame);

// The pieces of the line inside the contours (inside an outer polygon and none of its
// holes), joined where they touch, in order along the line. A line that crosses no
// contour segment comes back whole; a line of zero length gives nothing.
[[nodiscard]] std::vector<vngeo::d2::Segment> clipBendLine(const vngeo::d2::Segment &line,
                                                           const std::vector<vngeo::d2::InnerOuterPolygon> &contours);

} // namespace zorv::cam
