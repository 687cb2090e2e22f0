/*
 * Tests with a tolerance whether a ring of points meets itself. ringEdge turns an index into an
 * edge, isSimple lets a sweep look for edges that meet, and segmentsTouch judges a pair, first by
 * end points near the other edge and then by an intersection test.
 */
#include "d2/edgesweep.hpp"
#include "vngeo/d2/discretecontour.hpp"

#include <boost/polygon/polygon.hpp>

#include <cmath>

namespace vngeo::d2 {

// The last edge closes the ring: of 4 points, edge 3 runs from point 3 to point 0. The index must
// be below the number of points.
DiscreteSegment ringEdge(const DiscreteContour &contour, std::uint32_t i)
{
    const std::size_t next = i + 1 == contour.points.size() ? 0 : i + 1;
    return {contour.points[i], contour.points[next]};
}

namespace {

// Below this a coordinate difference counts as none when classifying a segment.
constexpr double axisTolerance = 1e-4;
constexpr double crossTolerance = 1e-4;
constexpr double squaredPointTolerance = 1e-8;

// Zero counts as not negative: w = 0 matches h > 0 and h = 0, but not h < 0.
bool sameSide(double w, double h)
{
    return (w < 0) == (h < 0);
}

} // namespace

bool isPointNearSegment(const Point2d &q, const Point2d &p0, const Point2d &p1)
{
    const double hx = p1.x() - p0.x();
    const double hy = p1.y() - p0.y();
    const double wx = q.x() - p0.x();
    const double wy = q.y() - p0.y();
    double lambda = 0;
    if (std::abs(hx) >= axisTolerance && std::abs(hy) >= axisTolerance) {
        if (std::abs(wx * hy - wy * hx) >= crossTolerance || !sameSide(wx, hx) || std::abs(wx) > std::abs(hx)) {
            return false;
        }
        lambda = wx / hx;
    } else if (p0.y() == p1.y() || std::abs(hx) >= axisTolerance) {
        if (!sameSide(wx, hx) || std::abs(wx) > std::abs(hx)) {
            return false;
        }
        // A segment of zero length has only its start point.
        lambda = hx == 0 ? 0 : wx / hx;
    } else {
        if (!sameSide(wy, hy) || std::abs(wy) > std::abs(hy)) {
            return false;
        }
        // hy is not zero here, since equal y values took the branch before.
        lambda = wy / hy;
    }
    // The distance to the point at lambda decides: for an edge from (0, 0) to (10, 0) and q = (4,
    // 0.00005), lambda is 0.4 and the squared distance 2.5e-9 is below 1e-8, so q is near.
    const double dx = p0.x() + lambda * hx - q.x();
    const double dy = p0.y() + lambda * hy - q.y();
    return dx * dx + dy * dy < squaredPointTolerance;
}

bool segmentsTouch(const DiscreteSegment &s, const DiscreteSegment &t)
{
    const auto &[a, b] = s;
    const auto &[c, d] = t;
    if (isPointNearSegment(c, a, b) || isPointNearSegment(d, a, b) || isPointNearSegment(a, c, d) ||
        isPointNearSegment(b, c, d)) {
        return true;
    }
    using BoostPointData = boost::polygon::point_data<double>;
    using BoostSegment = boost::polygon::segment_data<double>;
    const BoostSegment first(BoostPointData(a.x(), a.y()), BoostPointData(b.x(), b.y()));
    const BoostSegment second(BoostPointData(c.x(), c.y()), BoostPointData(d.x(), d.y()));
    // The last argument makes edges that merely share a point count as well as proper crossings.
    return boost::polygon::intersects(first, second, true);
}

bool DiscreteContour::isSimple() const
{
    const auto edgeAt = [this](std::uint32_t i) { return ringEdge(*this, i); };
    const auto xOf = [](const Point2d &p) { return p.x(); };
    const auto touch = [](const DiscreteSegment &s, const DiscreteSegment &t) { return segmentsTouch(s, t); };
    // A point within the point tolerance of an edge touches it, also beyond the edge's
    // x range.
    return !sweep::firstMeetingEdges(points.size(), edgeAt, xOf, touch, std::sqrt(squaredPointTolerance))
                .has_value();
}

} // namespace vngeo::d2
