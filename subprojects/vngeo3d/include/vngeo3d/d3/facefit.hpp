#pragma once

// Small 3-D point functions and the comparison of fitted face surfaces; the fit itself
// is Brep::cylinderOfFace.

#include "vngeo3d/d3/brep.hpp"

#include "vngeo/vngeotypes.hpp"

#include <utility>

namespace vngeo::d3 {

struct CircleThroughPoints
{
    Point<double, 3> centre;
    // centre plus the unit normal of the three points' plane.
    Point<double, 3> axisPoint;
    double squaredRadius = 0;
    // Maps a world point X to ((X - P1).e2, (X - P1).e1, (X - P1).n).
    CoordinateSystem<double, 3> toPlane;
};

// The three points lie on one line within t.
[[nodiscard]] bool areCollinear(const Point<double, 3> &p, const Point<double, 3> &q, const Point<double, 3> &r, double t);
// The foot of X on the line through a and b and its parameter d (foot = a + d (b - a)).
[[nodiscard]] std::pair<Point<double, 3>, double> projectOntoLine(const Point<double, 3> &x, const Point<double, 3> &a,
                                                                  const Point<double, 3> &b);
[[nodiscard]] bool arePointsNear(const Point<double, 3> &p, const Point<double, 3> &q, double t);
// The points must not be collinear.
[[nodiscard]] CircleThroughPoints circleThroughPoints(const Point<double, 3> &p1, const Point<double, 3> &p2,
                                                      const Point<double, 3> &p3);
[[nodiscard]] bool isSameCylinder(const FaceCylinder &a, const FaceCylinder &b, double t);
[[nodiscard]] bool isSameFaceSurface(const FaceSurface &a, const FaceSurface &b, double t);

} // namespace vngeo::d3
