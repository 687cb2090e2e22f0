// The corners of a sheet's contours: the rounded start corner, and the table of every
// segment with small arcs between two lines turned into sharp corners.

#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"

#include "vngeo/d2/path.hpp"

#include <algorithm>
#include <cmath>

namespace vncam::manufacturer::trumpf::laser {

namespace {

using vngeo::Point2d;
using vngeo::d2::Segment;

constexpr double tolerance = 1e-4;
// Compared with squared distances, so it stands for points 1e-4 apart.
constexpr double coincident = 1e-8;
// How far the two lines of a small arc are drawn out to find their corner.
constexpr double cornerReach = 4.0;

bool isLine(const Segment &s)
{
    return s.type == Segment::Type::line;
}

bool coincide(Point2d a, Point2d b)
{
    return vngeo::squaredDistance(a, b) < coincident;
}

Point2d plus(Point2d p, double x, double y)
{
    return {p.x() + x, p.y() + y};
}

} // namespace

// Shifts the first and last line inward by the radius; where they cross is the arc's centre, and
// stepping back along each normal gives the tangent points. For a counter-clockwise square with
// its start corner at (0,0) and radius 1, the crossing is (1,1), the arc runs from (0,1) to (1,0),
// and the contour then starts at (1,0). Each early return leaves the polygon as it was.
void PartHandler::roundStartCorner(PolygonDescriptor a)
{
    const vngeo::d2::Polygon &old = polygons[a.value()];
    const vngeo::d2::Path &path = old.path;
    if (path.empty() || !isLine(path.front()) || !isLine(path.back()) ||
        vngeo::d2::areNearlyParallel(path.front(), path.back())) {
        return;
    }
    const Segment &first = path.front();
    const Segment &last = path.back();
    const double r = startCornerRadius;
    const bool clockwise = old.isClockwise();
    // The normal of a line of length r towards the polygon's inside.
    const auto inward = [&](const Segment &s) -> std::pair<double, double> {
        const double ex = s.to.x() - s.from.x();
        const double ey = s.to.y() - s.from.y();
        const double scale = r / std::hypot(ex, ey);
        return clockwise ? std::pair{ey * scale, -ex * scale} : std::pair{-ey * scale, ex * scale};
    };
    const auto [n1x, n1y] = inward(first);
    const auto [n2x, n2y] = inward(last);
    const Segment firstShifted(plus(first.from, n1x, n1y), plus(first.to, n1x, n1y));
    const Segment lastShifted(plus(last.from, n2x, n2y), plus(last.to, n2x, n2y));
    // Shifted lines that do not meet leave no room for this radius, so the corner stays sharp.
    if (!vngeo::d2::intersects(firstShifted, lastShifted, false, false, tolerance)) {
        return;
    }
    const Point2d corner = vngeo::d2::lineIntersection(firstShifted, lastShifted);
    const Point2d t1 = plus(corner, -n1x, -n1y);
    const Point2d t2 = plus(corner, -n2x, -n2y);
    const double dSquared = (n1x - n2x) * (n1x - n2x) + (n1y - n2y) * (n1y - n2y);
    // Nearly equal normals would give an arc without length, and a tangent point on a line's far
    // end would leave that line without length.
    if (dSquared < coincident || coincide(t1, first.to) || coincide(t2, last.from)) {
        return;
    }

    Segment arc;
    arc.from = t2;
    arc.to = t1;
    arc.type = clockwise ? Segment::Type::arcCw : Segment::Type::arcCcw;
    const double rho = (std::hypot(n1x, n1y) + std::hypot(n2x, n2y)) / 2;
    // Two circles of radius rho whose centres lie 2 rho or more apart have no two crossings to
    // choose from, so the arc becomes a half circle about the midpoint.
    if (dSquared >= 4 * rho * rho) {
        arc.radius = std::sqrt(dSquared) / 2;
        arc.center = vngeo::midpoint(t1, t2);
    } else {
        const auto [one, other] = vngeo::d2::circleIntersections(t2, rho, t1, rho);
        arc.radius = rho;
        // Of the two possible centres, the one at the crossing of the shifted lines is right; the
        // other would bend the arc the wrong way.
        arc.center = vngeo::squaredDistance(other, corner) < vngeo::squaredDistance(one, corner) ? other : one;
    }
    arc.length = std::abs(vngeo::d2::sweepAngle(arc)) * arc.radius;

    // The copy is needed because path, first and last refer into the polygon that is replaced
    // below; do not use them after that assignment. Appending the arc keeps the positions of the
    // existing segments.
    vngeo::d2::Path rounded = path;
    rounded.front() = Segment(t1, first.to);
    rounded.back() = Segment(last.from, t2);
    rounded.push_back(arc);
    polygons[a.value()] = vngeo::d2::Polygon(rounded);

    // The intervals hold sample indices, and rounding changes the number of samples. The first
    // interval starting past the end is pulled back to the last sample and those after it are
    // dropped: with last sample 95, starts 0, 60, 98, 110 become 0, 60, 95.
    if (a.value() < polygonIntervals.size() && !polygonIntervals[a.value()].empty()) {
        SampleIntervals &intervals = polygonIntervals[a.value()];
        const auto lastSample = static_cast<std::uint32_t>(polygons[a.value()].samplePoints().first.size() - 1);
        const auto beyond = std::find_if(intervals.begin(), intervals.end(),
                                         [lastSample](const auto &interval) { return interval.first > lastSample; });
        if (beyond != intervals.end()) {
            beyond->first = lastSample;
            intervals.erase(beyond + 1, intervals.end());
        }
    }
}

// Hands out an id at the first request for a position and returns the same id afterwards. The map
// covers one polygon only and must be cleared before the next. segmentPolygon and segmentTable
// grow in step with segmentCount, so that an id indexes both.
std::uint32_t PartHandler::registerSegment(PolygonDescriptor polygon, std::size_t position,
                                           std::unordered_map<std::size_t, std::uint32_t> &ids)
{
    const auto known = ids.find(position);
    if (known != ids.end()) {
        return known->second;
    }
    const std::uint32_t id = segmentCount++;
    segmentPolygon.push_back(polygon);
    segmentTable.push_back(polygons[polygon.value()].path[position]);
    polygonSegments[polygon.value()].push_back(id);
    ids.emplace(position, id);
    return id;
}

void PartHandler::buildSegmentTable()
{
    polygonSegments.assign(polygons.size(), {});
    std::unordered_map<std::size_t, std::uint32_t> ids;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        ids.clear();
        const PolygonDescriptor polygon(static_cast<std::uint32_t>(i));
        const vngeo::d2::Path &path = polygons[i].path;
        const std::size_t m = path.size();
        for (std::size_t k = 0; k < m; ++k) {
            // Adding m before subtracting keeps the unsigned index from wrapping below zero: for k
            // = 0 and m = 5 it gives 4, as the contour is closed.
            const std::size_t before = (k + m - 1) % m;
            const std::size_t after = (k + 1) % m;
            const Segment &prev = path[before];
            const Segment &cur = path[k];
            const Segment &next = path[after];
            // In a path of one line and one arc, both neighbours are the same line, and the
            // parallel test rejects the corner.
            bool sharp = isLine(prev) && vngeo::d2::isArc(cur) && isLine(next) && coincide(prev.to, cur.from) &&
                         coincide(cur.to, next.from) && cur.radius < cornerArcRadiusLimit &&
                         !vngeo::d2::areNearlyParallel(prev, next);
            if (sharp) {
                // Scales the line's own vector to the reach: for a length of 10 the factor is 0.4,
                // which adds 4 beyond the end.
                const double pr = cornerReach / prev.length;
                const double nr = cornerReach / next.length;
                const Segment prevLong(prev.from, plus(prev.to, (prev.to.x() - prev.from.x()) * pr,
                                                       (prev.to.y() - prev.from.y()) * pr));
                const Segment nextLong(plus(next.from, (next.from.x() - next.to.x()) * nr,
                                            (next.from.y() - next.to.y()) * nr),
                                       next.to);
                // Lines that do not meet within the reach make sharp false again, so the arc is
                // registered below as a segment of its own.
                sharp = vngeo::d2::intersects(prevLong, nextLong, true, true, tolerance);
                if (sharp) {
                    const Point2d corner = vngeo::d2::lineIntersection(prevLong, nextLong);
                    const std::uint32_t idBefore = registerSegment(polygon, before, ids);
                    const std::uint32_t idAfter = registerSegment(polygon, after, ids);
                    newSegmentEnd[idBefore] = corner;
                    newSegmentStart[idAfter] = corner;
                    // The replaced arc stays available under its two line ids, in contour order.
                    cornerArcs[{idBefore, idAfter}] = cur;
                }
            }
            if (!sharp) {
                (void)registerSegment(polygon, k, ids);
            }
        }
    }
    adjustedSegments.assign(segmentCount, Segment{});
    for (std::uint32_t id = 0; id < segmentCount; ++id) {
        const auto start = newSegmentStart.find(id);
        const auto end = newSegmentEnd.find(id);
        if (start == newSegmentStart.end() && end == newSegmentEnd.end()) {
            adjustedSegments[id] = segmentTable[id];
            continue;
        }
        // Only lines are given new ends, so rebuilding from two points loses no arc data. A line
        // between two small arcs has both ends replaced. segmentTable keeps the unadjusted
        // segment.
        adjustedSegments[id] = Segment(start != newSegmentStart.end() ? start->second : segmentTable[id].from,
                                       end != newSegmentEnd.end() ? end->second : segmentTable[id].to);
    }
}

} // namespace vncam::manufacturer::trumpf::laser
