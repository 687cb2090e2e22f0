#pragma once

// A planar region with holes: one outer contour and any number of inner contours. By
// convention the outer contour runs counter-clockwise and the holes clockwise;
// normalizeOrientation establishes it, nothing else enforces it.

#include "vngeo/d2/polygon.hpp"

#include "vnstd/vnstdvector.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vngeo::d2 {

struct InnerOuterPolygon
{
    Polygon outerPolygon;
    vnstd::vector<Polygon> innerPolygons; // in no particular order

    // |outer area| minus the |area| of every hole; holes are not tested for overlap.
    [[nodiscard]] double area() const;
    // Area-weighted centroid of the outer contour and the holes.
    [[nodiscard]] Point2d centroid() const;
    // Reverses (and rebuilds) the outer contour when it runs clockwise and every hole
    // that does not run clockwise.
    void normalizeOrientation();
    [[nodiscard]] bool hasNormalizedOrientation() const;
};

// Normalises the region in place and moves it into the result.
[[nodiscard]] InnerOuterPolygon normalizedOrientation(InnerOuterPolygon &&region);
// A copy whose outer contour has the orientation (-1, 0 or +1) and whose holes have the
// opposite one.
[[nodiscard]] InnerOuterPolygon oriented(const InnerOuterPolygon &region, int orientation);
// Every contour mapped into the parent frame of cs and rebuilt; orientation is not
// normalised afterwards.
[[nodiscard]] InnerOuterPolygon transformed(InnerOuterPolygon &&region, const CoordinateSystem<double, 2> &cs);

// Outer and inner contours moved, turned about the origin (counter-clockwise for positive
// angles) or scaled about the origin, each rebuilt as a new polygon; the number and order
// of the holes stay. Scaling gives nothing when some contour collapses.
[[nodiscard]] InnerOuterPolygon translated(const InnerOuterPolygon &region, double dx, double dy);
[[nodiscard]] InnerOuterPolygon rotated(const InnerOuterPolygon &region, double angle);
[[nodiscard]] std::optional<InnerOuterPolygon> scaled(const InnerOuterPolygon &region, double factor);

// The polygon with holes that loose segments describe, as they come from drawings: the
// segments are chained into closed loops (ends joined exactly first, then within the
// tolerance), the loops must neither touch nor cross themselves or each other, and exactly
// one loop must contain all others, which become its holes in the order in which they were
// found. Segments shorter than the tolerance and repeated segments are ignored. Nothing
// when the segments describe no such figure; `errorPoint`, when given, then receives the
// place of the defect where there is one (a free or overfull end, a contact, a crossing,
// the start of a misplaced or flat loop) and is left alone otherwise. Orientation is left
// as chained.
[[nodiscard]] std::optional<InnerOuterPolygon> createInnerOuterPolygons(std::vector<Segment> segments,
                                                                        Point2d *errorPoint, double tolerance);

[[nodiscard]] bool isEqual(const InnerOuterPolygon &a, const InnerOuterPolygon &b, double tolerance);

[[nodiscard]] std::string toConstructorString(const InnerOuterPolygon &region, const std::string &name);

} // namespace vngeo::d2
