#include "vngeo/d2/enclosingcircle.hpp"

#include "vngeo/d2/contourdiscretization.hpp"
#include "vngeo/d2/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <random>

namespace vngeo::d2 {

namespace {

// Tolerance on squared distances for a point on the circle's boundary.
constexpr double boundaryTolerance = 1e-4;
// How far the outward polyline of a contour may lie from its arcs.
constexpr double contourTolerance = 0.01;
// Circles below this radius have no arc that a polygon keeps.
constexpr double smallestRadius = 1e-4;

bool encloses(const Circle &c, Point2d p)
{
    if (c.radius < 0) {
        return false;
    }
    const double d2 = squaredDistance(p, c.center);
    const double r2 = c.radius * c.radius;
    return std::abs(d2 - r2) < boundaryTolerance || d2 <= r2;
}

Circle circleThrough(Point2d a)
{
    return Circle{a, 0};
}

Circle circleThrough(Point2d a, Point2d b)
{
    return Circle{midpoint(a, b), distance(a, b) / 2};
}

// The circumcircle, with the offset of the centre from a.
Circle circleThrough(Point2d a, Point2d b, Point2d c)
{
    const double ux = b.x() - a.x(), uy = b.y() - a.y();
    const double vx = c.x() - a.x(), vy = c.y() - a.y();
    const double g = ux * ux + uy * uy;
    const double h = vx * vx + vy * vy;
    const double k = 0.5 / (ux * vy - uy * vx);
    const double ox = (vy * g - uy * h) * k;
    const double oy = (ux * h - vx * g) * k;
    return Circle{Point2d(a.x() + ox, a.y() + oy), std::sqrt(ox * ox + oy * oy)};
}

} // namespace

// Welzl's recursion takes points off the end of the list, and the circle of the first
// i + 1 points with the boundary set R is the circle of the first i points, unless point
// i lies outside it: then it is the circle of the first i points with point i added to R.
// Unrolled, that is one loop per size of R (each running over the points before the
// one that entered R last); with three boundary points the circle is their circumcircle.
// The points of R enter the formulas in the order they joined it.
Circle smallestEnclosingCircle(const std::vector<Point2d> &points)
{
    std::vector<Point2d> p = points;
    std::minstd_rand0 random(1);
    std::shuffle(p.begin(), p.end(), random);

    Circle circle;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (encloses(circle, p[i])) {
            continue;
        }
        circle = circleThrough(p[i]);
        for (std::size_t j = 0; j < i; ++j) {
            if (encloses(circle, p[j])) {
                continue;
            }
            circle = circleThrough(p[i], p[j]);
            for (std::size_t k = 0; k < j; ++k) {
                if (!encloses(circle, p[k])) {
                    circle = circleThrough(p[i], p[j], p[k]);
                }
            }
        }
    }
    return circle;
}

Polygon enclosingCircle(const Polygon &contour)
{
    const Polygon counterClockwise = contour.isClockwise() ? Polygon(reversed(Path(contour.path))) : contour;
    // smallestEnclosingCircle draws the points in its own fixed order.
    const Circle circle = smallestEnclosingCircle(discretizeContour(counterClockwise, false, contourTolerance).points);
    if (circle.radius < smallestRadius) {
        return Polygon();
    }
    const Point2d start(circle.center.x() + circle.radius, circle.center.y());
    return Polygon(Path{Segment(start, start, circle.center, Segment::Type::arcCcw)});
}

} // namespace vngeo::d2
