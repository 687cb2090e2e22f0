#pragma once

// A random Koch ring, for the offset tests and benchmarks: the regular polygon of m corners
// on the circle of the radius about the origin, each side replaced `levels` times by four,
// the middle two raised to a peak of 0.15 to 0.29 of the side, outwards or inwards at
// random. A simple counter-clockwise ring of m 4^levels corners whose bays crowd ever more
// of its lines within any distance of each other.

#include "vngeo/vngeotypes.hpp"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace vngeotest {

inline std::vector<vngeo::Point2d> kochCorners(std::mt19937 &random, int m, int levels, double radius)
{
    using vngeo::Point2d;
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Point2d> corners;
    for (int k = 0; k < m; ++k) {
        const double a = 2 * std::numbers::pi * k / m;
        corners.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    for (int level = 0; level < levels; ++level) {
        std::vector<Point2d> finer;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const Point2d a = corners[k], b = corners[(k + 1) % corners.size()];
            const double dx = b.x() - a.x(), dy = b.y() - a.y();
            const double h = (unit(random) < 0.5 ? 1 : -1) * 0.22 * (0.7 + 0.6 * unit(random));
            finer.push_back(a);
            finer.emplace_back(a.x() + dx / 3, a.y() + dy / 3);
            finer.emplace_back(a.x() + dx / 2 - h * dy, a.y() + dy / 2 + h * dx);
            finer.emplace_back(a.x() + 2 * dx / 3, a.y() + 2 * dy / 3);
        }
        corners = std::move(finer);
    }
    return corners;
}

} // namespace vngeotest
