/*
 * Measures, walks along and compares paths, and finds the nearest entries in lists of points. The
 * functions share no state and read a path as segments in travel order. moveAlongPath finds the
 * segment that holds the start point and passes it to walkForward or walkBackward, which go from
 * segment to segment until the distance is used up. The equality checks go segment by segment, and
 * isCyclicallyEqual repeats the tolerant one on rotated copies.
 */
#include "vngeo/d2/path.hpp"

#include "d2/internal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// Margin added to the least squared distance when gathering the nearest stretches.
constexpr double nearestSquaredMargin = 1e-4;
// Moves shorter than this return the start point.
constexpr double negligibleMove = 1e-4;

// A NaN counts as equal to any value, since neither comparison holds for it.
bool sameValue(double a, double b)
{
    return !(a < b) && !(a > b);
}

double theta(Point2d p, Point2d center)
{
    return angleOf(p, center);
}

// The walk of moveAlongPath; `maxSteps` bounds it on degenerate closed paths whose
// segments have no length.
Point2d walkForward(const Path &path, bool closed, std::size_t k, Point2d x, double d, double t, std::size_t maxSteps)
{
    const std::size_t n = path.size();
    for (std::size_t step = 0; step < maxSteps; ++step) {
        const Segment &s = path[k];
        const bool last = k + 1 == n;
        const std::size_t next = last ? 0 : k + 1;
        if (isArc(s)) {
            // Angle still ahead of x in the direction of travel. If both ends of the arc are at x,
            // it is a full circle; otherwise a difference that is not positive has passed the wrap
            // of the angle, so -1.5 becomes about 4.78. With x at the arc's end nothing is added,
            // and the walk goes on to the next segment.
            double sweep = s.type == Segment::Type::arcCw ? theta(x, s.center) - theta(s.to, s.center)
                                                          : theta(s.to, s.center) - theta(x, s.center);
            if (within(x, s.from, t) && within(x, s.to, t)) {
                sweep = twoPi;
            } else if (!within(x, s.to, t) && sweep <= 0) {
                sweep += twoPi;
            }
            if (d <= sweep * s.radius + t) {
                const double turn = s.type == Segment::Type::arcCcw ? d / s.radius : -d / s.radius;
                return rotatedAbout(x, s.center, turn);
            }
            if (last && !closed) {
                return s.to; // past the end of an open path, which the contract excludes
            }
            d -= sweep * s.radius;
        } else {
            const double e2 = dist2(s.to, x);
            if (d * d <= e2) {
                const double f = d / std::sqrt(e2);
                return Point2d(x.x() + (s.to.x() - x.x()) * f, x.y() + (s.to.y() - x.y()) * f);
            }
            if (last && !closed) {
                return s.to;
            }
            // Measured to the next segment's start rather than to s.to, so a small gap between the
            // two counts as part of the distance.
            d -= std::sqrt(dist2(x, path[next].from));
        }
        x = path[next].from;
        k = next;
    }
    return x;
}

// Mirrors walkForward with a negative d that climbs towards 0. The arc ends are compared by
// coincide instead of the caller's tolerance, and the limit on the arc has no slack.
Point2d walkBackward(const Path &path, bool closed, std::size_t k, Point2d x, double d, std::size_t maxSteps)
{
    const std::size_t n = path.size();
    for (std::size_t step = 0; step < maxSteps; ++step) {
        const Segment &s = path[k];
        const bool first = k == 0;
        const std::size_t previous = first ? n - 1 : k - 1;
        if (!isArc(s)) {
            const double e2 = dist2(s.from, x);
            if (d * d <= e2) {
                const double f = std::abs(d) / std::sqrt(e2);
                return Point2d(x.x() + (s.from.x() - x.x()) * f, x.y() + (s.from.y() - x.y()) * f);
            }
            if (first && !closed) {
                return s.from;
            }
            d += std::sqrt(dist2(x, path[previous].to));
        } else {
            double sweep = s.type == Segment::Type::arcCw ? theta(s.from, s.center) - theta(x, s.center)
                                                          : theta(x, s.center) - theta(s.from, s.center);
            if (coincide(x, s.from)) {
                if (coincide(x, s.to)) {
                    sweep = twoPi;
                }
            } else if (sweep <= 0) {
                sweep += twoPi;
            }
            if (std::abs(d) <= sweep * s.radius) {
                const double turn = s.type == Segment::Type::arcCcw ? d / s.radius : -d / s.radius;
                return rotatedAbout(x, s.center, turn);
            }
            if (first && !closed) {
                return s.from;
            }
            d += sweep * s.radius;
        }
        x = path[previous].to;
        k = previous;
    }
    return x;
}

} // namespace

bool isClosed(const Path &path, double tolerance)
{
    if (path.empty()) {
        return false;
    }
    return isContinuous(path, tolerance) && within(path.front().from, path.back().to, tolerance);
}

bool isContinuous(const Path &path, double tolerance)
{
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (!within(path[i - 1].to, path[i].from, tolerance)) {
            return false;
        }
    }
    return true;
}

double length(const Path &path)
{
    double sum = 0;
    for (const Segment &s : path) {
        sum += s.length;
    }
    return sum;
}

// A negative distance moves backwards. A start near no segment comes back unchanged, and an open
// path stops at its end. Where the path passes start more than once, a forward move begins on the
// first such segment and a backward move on the last.
Point2d moveAlongPath(const Path &path, bool closed, Point2d start, double distance, double tolerance)
{
    const double t = tolerance;
    const std::size_t n = path.size();
    if (std::abs(distance) < negligibleMove || n == 0) {
        return start;
    }
    // Enough steps to wind around the whole path as often as the distance asks.
    const double total = length(path);
    const double rounds = total > 0 ? std::abs(distance) / total : 0;
    // Three segments with a total length of 10 and a distance of 25 give 2.5 rounds, cut to 2, and
    // so 3 * (3 + 2) = 15 steps. The cap of 1e6 keeps a huge ratio within the range of the cast.
    const std::size_t maxSteps = n * (3 + static_cast<std::size_t>(std::min(rounds, 1e6)));
    if (distance >= 0) {
        std::size_t k = 0;
        while (k < n && !path[k].isNear(start, t)) {
            ++k;
        }
        if (k == n) {
            return start; // not on the path
        }
        // At the end of segment k nothing of it is left to walk, so the next one takes over. A
        // full circle has both ends at start and is kept, to be walked around.
        if (within(start, path[k].to, t) && !within(start, path[k].from, t)) {
            ++k;
            if (k == n) {
                if (!closed) {
                    return path.back().to;
                }
                k = 0;
            }
        }
        return walkForward(path, closed, k, start, distance, t, maxSteps);
    }
    std::size_t k = n;
    while (k > 0 && !path[k - 1].isNear(start, t)) {
        --k;
    }
    if (k == 0) {
        return start;
    }
    --k;
    if (within(start, path[k].from, t) && !within(start, path[k].to, t)) {
        if (k == 0) {
            if (!closed) {
                return path.front().from;
            }
            k = n - 1;
        } else {
            --k;
        }
    }
    return walkBackward(path, closed, k, start, distance, maxSteps);
}

// True if p comes before q in the direction of travel; both are taken to lie on s. Points within
// tolerance of each other have no order, so the answer is false either way round.
bool precedesOnSegment(const Segment &s, Point2d p, Point2d q, double tolerance)
{
    const double t = tolerance;
    if (within(p, q, t)) {
        return false;
    }
    if (s.type == Segment::Type::line) {
        return dist2(q, s.from) > dist2(p, s.from);
    }
    const Point2d c = s.center;
    const double ux = s.from.x() - c.x();
    const double uy = s.from.y() - c.y();
    // w divided by the radius is a point's distance from the diameter through s.from, so a w below
    // e in size means closer than 2 * t to that diameter.
    const double e = 2 * t * s.radius;
    struct Position
    {
        double vx, vy, w;
    };
    auto position = [&](Point2d point) {
        if (within(point, s.from, t)) {
            return Position{ux, uy, 0.0};
        }
        const Point2d v = within(point, s.to, t) ? s.to : point;
        const double vx = v.x() - c.x();
        const double vy = v.y() - c.y();
        return Position{vx, vy, crossOf(ux, uy, vx, vy)};
    };
    const Position pp = position(p);
    const Position pq = position(q);
    const double dq = ux * pq.vx + uy * pq.vy;
    const double ep = pp.vx * ux + pp.vy * uy;
    const bool cw = s.type == Segment::Type::arcCw;
    const bool ccw = s.type == Segment::Type::arcCcw;
    // The points lie on opposite sides of the diameter, and the one in the first half turn comes
    // first. On a counterclockwise unit arc from (1, 0), p at (0, 1) has w 1 and q at (0, -1) has
    // w -1, so p precedes q.
    if (pp.w * pq.w < -e * e) {
        return ccw ? pp.w > 0 : (cw && pp.w < 0);
    }
    // Both points are in the same half turn. The projection on the start radius falls during the
    // first half and rises during the second: on a counterclockwise unit arc, p at 30 and q at 60
    // degrees give ep 0.87 and dq 0.5, so p precedes q.
    if (std::abs(pp.w) > e && std::abs(pq.w) > e) {
        if (cw) {
            return (pp.w > 0 && dq > ep) || (dq < ep && pp.w < 0);
        }
        if (ccw) {
            return (pp.w < 0 && dq > ep) || (dq < ep && pp.w > 0);
        }
        return false;
    }
    // Here p is on the diameter. A positive ep puts it at the start, ahead of a q with another
    // projection; otherwise it is half a turn along, and q must be in the second half.
    if (std::abs(pp.w) < e) {
        if (ep > 0 && dq != ep) {
            return true;
        }
        return cw ? pq.w > e : (ccw && pq.w < -e);
    }
    // Only q is on the diameter now, so p must be in the first half and q at the half turn.
    if (cw) {
        return pp.w < -e && dq < 0;
    }
    if (ccw) {
        return pp.w > e && dq < 0;
    }
    return false;
}

// The path must not be empty, because its first segment supplies the starting values. On a tie the
// earlier segment's point stays.
std::pair<Point2d, Point2d> extremePoints(const Path &path, Point2d direction)
{
    auto projection = [&](Point2d p) { return p.x() * direction.x() + p.y() * direction.y(); };
    auto result = extremePoints(path.front(), direction);
    for (const Segment &s : path) {
        const auto [low, high] = extremePoints(s, direction);
        if (projection(low) < projection(result.first)) {
            result.first = low;
        }
        if (projection(high) > projection(result.second)) {
            result.second = high;
        }
    }
    return result;
}

// The lowest index wins a tie. An empty list also gives 0, so the caller has to tell that case
// apart.
std::uint32_t nearestPointIndex(const std::vector<Point2d> &points, Point2d p)
{
    std::uint32_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = dist2(points[i], p);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<std::uint32_t>(i);
        }
    }
    return best;
}

d1::IndexRanges nearestIndexRanges(const std::vector<Point2d> &points, Point2d p)
{
    d1::IndexRanges ranges;
    if (points.empty()) {
        return ranges;
    }
    double least = std::numeric_limits<double>::infinity();
    for (const Point2d &q : points) {
        least = std::min(least, dist2(q, p));
    }
    const double threshold = least + nearestSquaredMargin;
    bool inRun = false;
    std::uint32_t runStart = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The least distance counts even where it is too large to take up the margin.
        const double squared = dist2(points[i], p);
        const bool near = squared < threshold || squared == least;
        if (near && !inRun) {
            inRun = true;
            runStart = static_cast<std::uint32_t>(i);
        } else if (!near && inRun) {
            // The end is exclusive, so near points 1 and 2 give (1, 3). A run that reaches the
            // last point gets the end 0 below instead: points 3 and 4 of five give (3, 0).
            ranges.emplace_back(d1::IntervalIndex(runStart), d1::IntervalIndex(static_cast<std::uint32_t>(i)));
            inRun = false;
        }
    }
    if (inRun) {
        ranges.emplace_back(d1::IntervalIndex(runStart), d1::IntervalIndex(0));
    }
    mergeOverlappingIndexRanges(ranges);
    return ranges;
}

// The first line found replaces a leading arc whatever its length. Without any line the result is
// 0, so it can name an arc, or no segment at all if the path is empty.
std::size_t longestLineIndex(const Path &path)
{
    std::size_t candidate = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Segment &s = path[i];
        if (isArc(s)) {
            continue;
        }
        const Segment &c = path[candidate];
        if (isArc(c) || dist2(s.from, s.to) > dist2(c.from, c.to)) {
            candidate = i;
        }
    }
    return candidate;
}

bool operator==(const Path &a, const Path &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Segment &x = a[i];
        const Segment &y = b[i];
        if (!sameCoordinates(x.from, y.from) || !sameCoordinates(x.to, y.to) || !sameCoordinates(x.center, y.center)
            || !sameValue(x.radius, y.radius) || !sameValue(x.length, y.length) || x.type != y.type) {
            return false;
        }
    }
    return true;
}

bool isEqual(const Path &a, const Path &b, double tolerance)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!isEqual(a[i], b[i], tolerance)) {
            return false;
        }
    }
    return true;
}

// Compares paths that may begin at different segments of the same loop. second is taken by value
// because it is rotated in place.
bool isCyclicallyEqual(const Path &first, Path second, double tolerance)
{
    if (first.empty()) {
        return second.empty();
    }
    if (first.size() != second.size()) {
        return false;
    }
    const Point2d reference = first.front().from;
    // Holds start points instead of indices, since each rotation below moves the segments to other
    // positions.
    std::vector<std::pair<double, Point2d>> candidates;
    for (const Segment &s : second) {
        const double d = dist2(s.from, reference);
        if (d < tolerance * tolerance) {
            candidates.emplace_back(d, s.from);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &candidate : candidates) {
        const Point2d &c = candidate.second;
        const auto it = std::find_if(second.begin(), second.end(), [&](const Segment &s) { return s.from == c; });
        std::rotate(second.begin(), it, second.end());
        if (isEqual(first, second, tolerance)) {
            return true;
        }
    }
    return false;
}

} // namespace vngeo::d2
