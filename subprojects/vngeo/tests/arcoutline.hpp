#pragma once

// A seeded outline of lines and arcs as drawings have them, for the offset tests and
// benchmarks: a star of n corners at jittered even angles with radii from [minRadius,
// maxRadius], most corners rounded by tangent fillets of radius 0.3 to 6 (where the sides
// leave room and the corner turns enough for a fillet of 1e-3 or more), convex and reflex
// ones alike, and some sides bowed into arcs outwards or inwards where neither corner
// turns by more than a quarter, their corners then sharp. Counter-clockwise; simple but
// where a bow meets a neighbouring side, which callers check.

#include "vngeo/d2/path.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace vngeotest {

inline vngeo::d2::Path arcOutline(std::mt19937 &random, int n, double minRadius, double maxRadius)
{
    using vngeo::Point2d;
    using vngeo::d2::Path;
    using Type = vngeo::d2::Segment::Type;
    std::uniform_real_distribution<double> unit(0, 1);
    const auto minus = [](Point2d a, Point2d b) { return Point2d(a.x() - b.x(), a.y() - b.y()); };
    const auto along = [](Point2d a, Point2d v, double f) { return Point2d(a.x() + f * v.x(), a.y() + f * v.y()); };
    std::vector<Point2d> corners;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * (i + 0.5 + 0.6 * (unit(random) - 0.5)) / n;
        const double r = minRadius + (maxRadius - minRadius) * unit(random);
        corners.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    const std::size_t m = corners.size();
    // Each corner's fillet: the points where it leaves the sides, its centre and sense.
    struct Corner
    {
        Point2d in, out, centre;
        bool rounded = false, left = false;
        bool sharp = false; // turning by more than a quarter
    };
    std::vector<Corner> rounded(m);
    for (std::size_t i = 0; i < m; ++i) {
        const Point2d p = corners[i], a = corners[(i + m - 1) % m], b = corners[(i + 1) % m];
        const Point2d va = minus(p, a), vb = minus(b, p);
        const double la = std::hypot(va.x(), va.y()), lb = std::hypot(vb.x(), vb.y());
        const Point2d u1(va.x() / la, va.y() / la), u2(vb.x() / lb, vb.y() / lb);
        const double turn = std::atan2(u1.x() * u2.y() - u1.y() * u2.x(), u1.x() * u2.x() + u1.y() * u2.y());
        const double room = 0.4 * std::min(la, lb) / std::tan(std::abs(turn) / 2);
        const double r = std::min(room, 0.3 + 5.7 * unit(random));
        Corner &c = rounded[i];
        c.in = c.out = p;
        c.sharp = std::abs(turn) > std::numbers::pi / 2;
        if (unit(random) < 0.8 && r >= 0.3 && r * std::tan(std::abs(turn) / 2) >= 1e-3) {
            const double t = r * std::tan(std::abs(turn) / 2);
            c.rounded = true;
            c.left = turn > 0;
            c.in = along(p, u1, -t);
            c.out = along(p, u2, t);
            const Point2d normal = c.left ? Point2d(-u1.y(), u1.x()) : Point2d(u1.y(), -u1.x());
            c.centre = along(c.in, normal, r);
        }
    }
    Path path;
    for (std::size_t i = 0; i < m; ++i) {
        const Corner &c = rounded[i], &next = rounded[(i + 1) % m];
        if (c.rounded) {
            path.emplace_back(c.in, c.out, c.centre, c.left ? Type::arcCcw : Type::arcCw);
        }
        const Point2d a = c.out, b = next.in;
        if (!c.rounded && !next.rounded && !c.sharp && !next.sharp && unit(random) < 0.5) {
            // Bowed: the centre 0.5 to 2 chords off the chord's middle on either side.
            const Point2d v = minus(b, a);
            const double k = 0.5 + 1.5 * unit(random);
            const bool left = unit(random) < 0.5;
            const Point2d normal = left ? Point2d(-v.y(), v.x()) : Point2d(v.y(), -v.x());
            path.emplace_back(a, b, along(along(a, v, 0.5), normal, k), left ? Type::arcCcw : Type::arcCw);
        } else {
            path.emplace_back(a, b);
        }
    }
    return path;
}

} // namespace vngeotest
