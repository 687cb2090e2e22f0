#pragma once

// A planar region with holes: one outer contour and any number of inner contours. By
// convention the outer contour runs counter-clockwise and the holes clockwise;
// normalizeOrientation establishes it, nothing else enforces it.

#include "d2/polygon.hpp"

#include <vnstdvector.hpp>

#include <string>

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

[[nodiscard]] bool isEqual(const InnerOuterPolygon &a, const InnerOuterPolygon &b, double tolerance);

[[nodiscard]] std::string toConstructorString(const InnerOuterPolygon &region, const std::string &name);

} // namespace vngeo::d2
