/*
 * Consistency checks on the geometry of segments: straight pieces that cross, loops that don't
 * close, and offset curves that break off or leave their distance from the path. The three checks
 * are independent, keep no state between calls and leave their input unchanged. Each measures
 * against the caller's clearance and passes a message with the caller's label and the offending
 * coordinates to vnstd::checkFailed. The crossing and offset checks first narrow the segments down
 * by their boxes, so that exact distances are computed for few of them.
 */
#include "d2/loopchecks.hpp"


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

namespace vngeo::d2 {

namespace {

std::string pointText(Point2d p)
{
    return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
}

// The signed distance of p from the line through a and b, positive on its left.
double sideDistance(Point2d a, Point2d b, Point2d p)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length = std::hypot(dx, dy);
    // The cross product divided by the length gives a true distance: for a = (0, 0), b = (2, 0), p
    // = (1, 3) it is 2 * 3 / 2 = 3. A line without length yields 0, which clearlyApart never
    // counts as a side.
    return length > 0 ? (dx * (p.y() - a.y()) - dy * (p.x() - a.x())) / length : 0.0;
}

// p and q lie on opposite sides of the line through a and b, each farther than clearance.
bool clearlyApart(Point2d a, Point2d b, Point2d p, Point2d q, double clearance)
{
    const double dp = sideDistance(a, b, p), dq = sideDistance(a, b, q);
    return (dp > clearance && dq < -clearance) || (dp < -clearance && dq > clearance);
}

} // namespace

void checkNoCrossings(const std::vector<Segment> &pieces, double clearance, std::string_view where)
{
    std::vector<std::size_t> lines;
    std::vector<vnstd::CheckBox> boxes;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Segment &s = pieces[i];
        if (isArc(s)) {
            // Arcs take no part, so a crossing that involves one is not reported.
            continue;
        }
        // Skipping arcs makes box numbers differ from piece numbers; lines maps the former back to
        // the latter.
        lines.push_back(i);
        boxes.push_back({std::min(s.from.x(), s.to.x()), std::min(s.from.y(), s.to.y()), std::max(s.from.x(), s.to.x()),
                         std::max(s.from.y(), s.to.y())});
    }
    const auto crossing = vnstd::firstCrossingPair(boxes, [&](std::size_t i, std::size_t j) {
        const Segment &s = pieces[lines[i]], &t = pieces[lines[j]];
        // Both tests are needed. The ends of (5, -1) - (5, 1) lie on opposite sides of the line
        // through (0, 0) - (1, 0), yet the pieces don't meet; the second test rules them out.
        // Pieces that merely touch or share an end pass, as that end is at distance 0.
        return clearlyApart(s.from, s.to, t.from, t.to, clearance) &&
               clearlyApart(t.from, t.to, s.from, s.to, clearance);
    });
    if (crossing) {
        const Segment &s = pieces[lines[crossing->first]], &t = pieces[lines[crossing->second]];
        vnstd::checkFailed(where, "the piece " + pointText(s.from) + " - " + pointText(s.to) + " crosses the piece " +
                        pointText(t.from) + " - " + pointText(t.to));
    }
}

void checkClosedLoops(const std::vector<Polygon> &loops, double clearance, std::string_view where)
{
    for (std::size_t k = 0; k < loops.size(); ++k) {
        const Path &path = loops[k].path;
        if (path.empty()) {
            vnstd::checkFailed(where, "loop " + std::to_string(k) + " has no segment");
        }
        for (std::size_t i = 0; i < path.size(); ++i) {
            // The modulo compares the last segment with the first, and a lone segment with itself.
            const Segment &next = path[(i + 1) % path.size()];
            if (squaredDistance(path[i].to, next.from) > clearance * clearance) {
                vnstd::checkFailed(where, "loop " + std::to_string(k) + " is open at " + pointText(path[i].to));
            }
        }
    }
}

void checkOffset(const Path &path, const Path &offset, double d, double clearance, std::string_view where)
{
    // An offset that vanished altogether is accepted.
    if (offset.empty() || path.empty()) {
        return;
    }
    for (std::size_t i = 1; i < offset.size(); ++i) {
        if (squaredDistance(offset[i - 1].to, offset[i].from) > clearance * clearance) {
            vnstd::checkFailed(where, "the offset breaks off at " + pointText(offset[i - 1].to));
        }
    }
    if (isClosed(path, 1e-4) && squaredDistance(offset.back().to, offset.front().from) > clearance * clearance) {
        vnstd::checkFailed(where, "the offset of a closed path ends at " + pointText(offset.back().to) +
                                      ", not where it starts");
    }
    // The path's segments by the cells of a grid that their boxes, grown by the reach,
    // cover: a point within the reach of a segment lies in one of its cells.
    const double reach = d + clearance;
    Box<double, 2> extent = boundingBox(path.front());
    for (const Segment &s : path) {
        const Box<double, 2> b = boundingBox(s);
        extent = {Point2d(std::min(extent.lower.x(), b.lower.x()), std::min(extent.lower.y(), b.lower.y())),
                  Point2d(std::max(extent.upper.x(), b.upper.x()), std::max(extent.upper.y(), b.upper.y()))};
    }
    // At least twice the reach, so that growing a box adds few cells, and at least 1/4096 of the
    // extent, so that a small offset of a long path doesn't flood the map: with an extent of
    // 100000 and a reach of 1 the cell is about 24.4, not 2.
    const double cell = std::max({2 * reach, (extent.upper.x() - extent.lower.x()) / 4096,
                                  (extent.upper.y() - extent.lower.y()) / 4096});
    const auto index = [&](double v, double low) { return static_cast<std::int64_t>(std::floor((v - low) / cell)); };
    // Indices can be -1, left of or below the extent; the mask keeps a negative y from overwriting
    // the half that holds x.
    const auto key = [](std::int64_t x, std::int64_t y) { return (x << 32) ^ (y & 0xffffffff); };
    std::unordered_map<std::int64_t, std::vector<std::size_t>> cells;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const Box<double, 2> b = boundingBox(path[k]);
        for (std::int64_t x = index(b.lower.x() - reach, extent.lower.x()); x <= index(b.upper.x() + reach, extent.lower.x()); ++x) {
            for (std::int64_t y = index(b.lower.y() - reach, extent.lower.y());
                 y <= index(b.upper.y() + reach, extent.lower.y()); ++y) {
                cells[key(x, y)].push_back(k);
            }
        }
    }
    const auto distanceFromPath = [&](Point2d p) {
        // Stays infinite where the point's cell holds no segment, so such a point fails the
        // comparison below.
        double least = std::numeric_limits<double>::infinity();
        const auto it = cells.find(key(index(p.x(), extent.lower.x()), index(p.y(), extent.lower.y())));
        if (it != cells.end()) {
            for (const std::size_t k : it->second) {
                least = std::min(least, squaredDistance(path[k], p, 1e-9));
            }
        }
        return std::sqrt(least);
    };
    // Ends and arcs' middles: a line may be the chord of a run of straight pieces merged
    // along a finely divided curve, whose middle strays farther than its ends.
    for (const Segment &s : offset) {
        for (const Point2d &p : {s.from, isArc(s) ? equidistantPoints(s, 3)[1] : s.to}) {
            const double distance = distanceFromPath(p);
            if (std::abs(distance - d) > clearance) {
                vnstd::checkFailed(where, "the offset passes " + pointText(p) + " at " + std::to_string(distance) +
                                              " from the path, not at " + std::to_string(d));
            }
        }
    }
}

} // namespace vngeo::d2
