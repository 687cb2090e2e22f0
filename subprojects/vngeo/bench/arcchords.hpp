#pragma once

// The polyline that the benchmarks hand their peers for a path of lines and arcs.

#include "vngeo/d2/path.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace benchpeer {

// The corners of the path with its arcs cut into even chords within the sagitta of them:
// each segment's start, then the points between an arc's chords.
inline std::vector<vngeo::Point2d> chordCorners(const vngeo::d2::Path &path, double sagitta)
{
    std::vector<vngeo::Point2d> corners;
    for (const vngeo::d2::Segment &s : path) {
        corners.push_back(s.from);
        if (!vngeo::d2::isArc(s)) {
            continue;
        }
        const double sweep = vngeo::d2::sweepAngle(s);
        const double step = 2 * std::acos(1 - std::min(1.0, sagitta / s.radius));
        const int count = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / step)));
        const double a0 = std::atan2(s.from.y() - s.center.y(), s.from.x() - s.center.x());
        for (int j = 1; j < count; ++j) {
            const double a = a0 + sweep * j / count;
            corners.emplace_back(s.center.x() + s.radius * std::cos(a), s.center.y() + s.radius * std::sin(a));
        }
    }
    return corners;
}

} // namespace benchpeer
