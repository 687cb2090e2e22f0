/*
 * Turns a polygon's path of lines and arcs into a closed sequence of points, each tied to the
 * index of the segment it was sampled on. The path is merged first, so those indices count merged
 * segments, not the caller's. The samples are then tested for edges that touch or cross, and the
 * whole path is sampled again at half the tolerance while the test fails and the limit allows.
 */
#include "intpolygon/outlinerepair.hpp"

#include "d2/polygon.hpp"
#include "intpolygon/intinternal.hpp"
#include "intpolygon/intring.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// Consecutive segments that continue each other are merged within this tolerance.
constexpr double mergeTolerance = 1e-4;
// Trailing samples this close (squared) to the first one are dropped.
constexpr double closingSquared = 1e-8;

// Adds the start of the segment but not its end, which the next segment contributes; a closed path
// therefore yields no repeated corners.
void appendSegmentSamples(const Segment &s, std::int64_t index, double tolerance, SampledOutline &outline)
{
    if (!isArc(s)) {
        outline.points.push_back(s.from);
        outline.origins.push_back({index, false});
        return;
    }
    const double sweep = sweepAngle(s);
    // Chords of an arc of radius r spanning an angle a stray r (1 - cos(a / 2)) from it.
    const double ratio = 1.0 - tolerance / s.radius;
    // A tolerance of twice the radius or more caps the step at half a turn. With radius 10 and
    // tolerance 0.1 the ratio is 0.99 and the step about 0.283, so a quarter turn (1.571) takes 6
    // chords.
    const double largestStep = ratio <= -1.0 ? std::numbers::pi : 2.0 * std::acos(std::max(-1.0, ratio));
    auto count = static_cast<std::int64_t>(std::ceil(std::abs(sweep) / std::max(largestStep, 1e-9)));
    const bool fullCircle = std::abs(std::abs(sweep) - 2.0 * std::numbers::pi) < 1e-12;
    // Half-turn steps would give a full circle only 2 chords, which enclose nothing, hence the
    // minimum of 3.
    count = std::max<std::int64_t>(count, fullCircle ? 3 : 1);
    const double start = std::atan2(s.from.y() - s.center.y(), s.from.x() - s.center.x());
    outline.points.push_back(s.from);
    outline.origins.push_back({index, true});
    for (std::int64_t k = 1; k < count; ++k) {
        const double a = start + sweep * static_cast<double>(k) / static_cast<double>(count);
        outline.points.emplace_back(s.center.x() + s.radius * std::cos(a), s.center.y() + s.radius * std::sin(a));
        outline.origins.push_back({index, true});
    }
}

SampledOutline sampledPath(const Path &path, double tolerance)
{
    SampledOutline outline;
    for (std::size_t k = 0; k < path.size(); ++k) {
        appendSegmentSamples(path[k], static_cast<std::int64_t>(k), tolerance, outline);
    }
    return outline;
}

int orientationSign(double v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

double crossOf(const Point2d &o, const Point2d &a, const Point2d &b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

bool onSegment(const Point2d &p, const Point2d &a, const Point2d &b)
{
    return std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x()) && std::min(a.y(), b.y()) <= p.y() &&
           p.y() <= std::max(a.y(), b.y());
}

bool segmentsMeet(const Point2d &a, const Point2d &b, const Point2d &c, const Point2d &d)
{
    const int o1 = orientationSign(crossOf(a, b, c));
    const int o2 = orientationSign(crossOf(a, b, d));
    const int o3 = orientationSign(crossOf(c, d, a));
    const int o4 = orientationSign(crossOf(c, d, b));
    if (o1 * o2 < 0 && o3 * o4 < 0) {
        return true;
    }
    // A zero sign only puts the point on the other segment's line; the box check decides whether
    // it lies within the segment. This catches touching ends and collinear overlaps.
    return (o1 == 0 && onSegment(c, a, b)) || (o2 == 0 && onSegment(d, a, b)) || (o3 == 0 && onSegment(a, c, d)) ||
           (o4 == 0 && onSegment(b, c, d));
}

// No two edges of the closed point sequence that are no neighbours share a point.
bool isSimplePointRing(const std::vector<Point2d> &points)
{
    const std::size_t n = points.size();
    if (n <= 3) {
        return true;
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    const auto minX = [&](std::size_t i) { return std::min(points[i].x(), points[(i + 1) % n].x()); };
    const auto maxX = [&](std::size_t i) { return std::max(points[i].x(), points[(i + 1) % n].x()); };
    // Sorted by left end, so the inner loop can stop at the first edge starting right of edge i:
    // all later ones do too.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return minX(a) < minX(b); });
    for (std::size_t a = 0; a < n; ++a) {
        const std::size_t i = order[a];
        for (std::size_t b = a + 1; b < n; ++b) {
            const std::size_t j = order[b];
            // Neighbours share a corner and would always count as meeting.
            if ((i + 1) % n == j || (j + 1) % n == i) {
                continue;
            }
            if (maxX(i) < minX(j)) {
                break;
            }
            if (segmentsMeet(points[i], points[(i + 1) % n], points[j], points[(j + 1) % n])) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

SampledOutline sampleOutline(const Polygon &polygon, bool shrink, double tolerance)
{
    if (polygon.path.empty()) {
        return {};
    }
    const Polygon merged(mergeSegments(polygon.path, mergeTolerance));
    double currentTolerance = tolerance;
    SampledOutline outline = sampledPath(merged.path, currentTolerance);
    bool simple = isSimplePointRing(outline.points);
    // Finer chords follow the arcs more closely, so contacts caused by coarse chords can
    // disappear; contacts between straight segments remain however often the tolerance is halved.
    while (!simple && currentTolerance / 2 >= smallestSampleTolerance) {
        currentTolerance /= 2;
        outline = sampledPath(merged.path, currentTolerance);
        simple = isSimplePointRing(outline.points);
    }
    while (outline.points.size() > 1 && squaredDistance(outline.points.back(), outline.points.front()) < closingSquared) {
        outline.points.pop_back();
        outline.origins.pop_back();
    }
    // Without shrink the outline is returned even when its edges still meet, so callers cannot
    // rely on a simple ring.
    if (!simple && shrink) {
        return {};
    }
    return outline;
}

} // namespace vngeo::d2
