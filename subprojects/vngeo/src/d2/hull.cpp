#include "vngeo/d2/hull.hpp"

#include <algorithm>
#include <cmath>

namespace vngeo::d2 {

namespace {

bool lessByXThenY(const Point2d &a, const Point2d &b)
{
    return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
}

// Positive when the turn from `second` over `top` to `e` is counter-clockwise.
double turn(const Point2d &second, const Point2d &top, const Point2d &e)
{
    return cross(top - second, e - second);
}

// Pushes e after popping every point that would not make a strict left turn with it.
void pushConvex(std::vector<Point2d> &stack, const Point2d &e)
{
    while (stack.size() >= 2 && turn(stack[stack.size() - 2], stack.back(), e) <= 0) {
        stack.pop_back();
    }
    stack.push_back(e);
}

// The supporting line through a point along a direction, held as two points.
struct Line
{
    Point2d a0;
    Point2d a1;
};

Line lineThrough(const Point2d &p, const Vector2d &direction)
{
    return {p, p + direction};
}

// Where line b meets line a; the lines met here are perpendicular.
Point2d intersection(const Line &a, const Line &b)
{
    const Vector2d dA = a.a1 - a.a0;
    const Vector2d dB = b.a1 - b.a0;
    const double t = ((a.a0.y() * dA.x() + b.a0.x() * dA.y()) - (a.a0.x() * dA.y() + b.a0.y() * dA.x()))
        / (dB.y() * dA.x() - dA.y() * dB.x());
    return b.a0 + t * dB;
}

double projection(const Point2d &q, const Vector2d &h)
{
    return q.x() * h.x() + q.y() * h.y();
}

// The first point (in input order) with the least and the first with the greatest
// projection on h.
std::pair<Point2d, Point2d> extremes(const std::vector<Point2d> &points, const Vector2d &h)
{
    std::size_t least = 0;
    std::size_t greatest = 0;
    double low = projection(points[0], h);
    double high = low;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double v = projection(points[i], h);
        if (v < low) {
            low = v;
            least = i;
        }
        if (v > high) {
            high = v;
            greatest = i;
        }
    }
    return {points[least], points[greatest]};
}

double squaredArea(const OrientedRectangle &r)
{
    return squaredDistance(r.corners[2], r.corners[1]) * squaredDistance(r.corners[1], r.corners[0]);
}

} // namespace

std::vector<Point2d> convexHull(std::vector<Point2d> points)
{
    std::sort(points.begin(), points.end(), lessByXThenY);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() <= 2) {
        return points;
    }
    const Point2d p0 = points.front();
    const Point2d p1 = points.back();
    auto side = [&](const Point2d &q) {
        return (p1.x() - p0.x()) * (q.y() - p0.y()) - (p1.y() - p0.y()) * (q.x() - p0.x());
    };
    // Points left of p0 -> p1 (ending with p1), and the others without those on the line
    // (starting with p0); both in sorted order.
    std::vector<Point2d> upper;
    std::vector<Point2d> lower{p0};
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const double s = side(points[i]);
        if (s > 0) {
            upper.push_back(points[i]);
        } else if (!(s >= 0)) {
            lower.push_back(points[i]);
        }
    }
    upper.push_back(p1);

    std::vector<Point2d> hull;
    if (upper.size() <= 2) {
        hull.assign(upper.rbegin(), upper.rend());
    } else {
        std::vector<Point2d> stack{p1, upper[upper.size() - 2]};
        for (std::size_t i = upper.size() - 2; i-- > 0;) {
            pushConvex(stack, upper[i]);
        }
        pushConvex(stack, p0);
        hull.assign(stack.begin(), stack.end() - 1);
    }
    if (lower.size() <= 2) {
        hull.insert(hull.end(), lower.begin(), lower.end());
    } else {
        std::vector<Point2d> stack{lower[0], lower[1]};
        for (std::size_t i = 2; i < lower.size(); ++i) {
            pushConvex(stack, lower[i]);
        }
        pushConvex(stack, p1);
        hull.insert(hull.end(), stack.begin(), stack.end() - 1);
    }
    return hull;
}

OrientedRectangle minimumAreaRectangle(const std::vector<Point2d> &points)
{
    OrientedRectangle result;
    if (points.empty()) {
        return result;
    }
    if (points.size() == 1) {
        result.corners.fill(points[0]);
        return result;
    }
    if (points.size() == 2) {
        result.corners = {points[0], points[1], points[1], points[0]};
        return result;
    }
    // Edge directions folded into the first quadrant (a quarter turn leaves the rectangle
    // the same) and made unit. An edge of zero length has no direction and is left out.
    std::vector<Vector2d> directions;
    directions.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        Vector2d d = points[(i + 1) % points.size()] - points[i];
        if (d.x() == 0 && d.y() == 0) {
            continue;
        }
        while (d.x() < 0 || d.y() < 0) {
            d = Vector2d(-d.y(), d.x());
        }
        directions.push_back(normalized(d));
    }
    // Stable, so that directions of equal x keep the order of their edges.
    std::stable_sort(directions.begin(), directions.end(),
                     [](const Vector2d &a, const Vector2d &b) { return a.x() < b.x(); });
    directions.erase(std::unique(directions.begin(), directions.end()), directions.end());

    // Every edge of zero length: all points are one point.
    result.corners.fill(points[0]);
    bool found = false;
    double best = 0;
    for (const Vector2d &h : directions) {
        const Vector2d hp(-h.y(), h.x());
        const auto [leastH, greatestH] = extremes(points, h);
        const auto [leastHp, greatestHp] = extremes(points, hp);
        const Line l1 = lineThrough(leastH, hp);
        const Line l2 = lineThrough(leastHp, h);
        const Line l3 = lineThrough(greatestH, hp);
        const Line l4 = lineThrough(greatestHp, h);
        const OrientedRectangle candidate{
            {intersection(l1, l2), intersection(l2, l3), intersection(l3, l4), intersection(l4, l1)}};
        const double area = squaredArea(candidate);
        if (!found || area < best) {
            found = true;
            best = area;
            result = candidate;
        }
    }
    return result;
}

} // namespace vngeo::d2
