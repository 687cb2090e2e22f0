#pragma once

// Closed formulas of one bend, and the maps that carry geometry laid out across a bend
// from a profile of one radius to a profile of another. Across a bend, x is the arc-length
// position from the first tangent point (0) to the second (radius times angle) and y runs
// along the bend line; every map changes x only. Angles in radians, lengths in model
// units. The formulas do not check their domain: an asin argument outside [-1, 1] gives a
// not-a-number that propagates.

#include <optional>

namespace vngeo::d2 {
class Area;
class Polygon;
struct InnerOuterPolygon;
} // namespace vngeo::d2

namespace vncad::bendgraph {

// Between the sharp deduction and the round deduction of a bend of angle a and outer
// radius R; each is the other's inverse.
[[nodiscard]] double roundDeductionFromSharp(double angle, double outerRadius, double sharpDeduction);
[[nodiscard]] double sharpDeductionFromRound(double angle, double outerRadius, double roundDeduction);

// The position s on the profile of radius R that corresponds to a point on the profile of
// radius r < R, and back. Before or past the target arc the result lies on the straight
// lines (negative, or beyond r phi). s is clamped to the source profile's range.
[[nodiscard]] double bendPositionToSmallerRadius(double s, double largerRadius, double smallerRadius, double angle);
[[nodiscard]] double bendPositionToLargerRadius(double s, double smallerRadius, double largerRadius, double angle);

// s / r1 * r2.
[[nodiscard]] double arcLengthAtRadius(double s, double r1, double r2);

// A bend zone spanning x in [0, r1 phi] carried to radius r2: its arc ends go where the
// position maps send them, the points between follow linearly. A zone of zero width
// (r1 phi = 0) stays as it is.
[[nodiscard]] vngeo::d2::Area mapBendArea(vngeo::d2::Area &&area, double r1, double r2, double angle);
// Stretched along x by w1 / w0 about the origin.
[[nodiscard]] vngeo::d2::Area scaleBendArea(vngeo::d2::Area &&area, double w0, double w1);

// Every x of the outline mapped towards radius r2. Axis-parallel lines stay lines
// between their mapped ends; other segments are sampled every 0.1 and joined by lines,
// samples closer than epsilon to the previous point dropped. Nothing for a polygon
// without segments.
[[nodiscard]] std::optional<vngeo::d2::Polygon> mapBendPolygon(const vngeo::d2::Polygon &polygon, double r1, double r2,
                                                               double angle, double epsilon);
// The outer polygon mapped (an empty region when that fails) and every hole (an empty
// polygon where that fails).
[[nodiscard]] vngeo::d2::InnerOuterPolygon mapBendInnerOuterPolygon(const vngeo::d2::InnerOuterPolygon &region,
                                                                     double r1, double r2, double angle, double epsilon);
// As mapBendPolygon with x scaled by l1 / l0.
[[nodiscard]] std::optional<vngeo::d2::Polygon> scalePolygonAcrossBend(const vngeo::d2::Polygon &polygon, double l0,
                                                                       double l1, double epsilon);

} // namespace vncad::bendgraph
