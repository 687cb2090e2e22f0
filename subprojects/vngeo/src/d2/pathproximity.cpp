/*
 * Answers contact questions about paths: whether they meet, come near or cross themselves, how far
 * apart they are, and where common tangents touch two circles. The path-level intersects, isNear
 * and areNear overloads run a segment test until the first hit, so an empty path gives false.
 * isSimple sweeps over widened boxes in x order and hands only possible contacts to the exact
 * test, or tries all pairs when a box is unusable. crossesHorizontalRay judges one segment against
 * a ray and leaves the harder arc cases to isInnerRuleCrossing.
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

// The fixed tolerance of the self-intersection test.
constexpr double simpleTolerance = 1e-4;

// Ends closer than this make an arc a full circle for some point test (the closure
// tolerance 1e-4 squared, with room for rounding); such arcs get their circle's box.
constexpr double nearlyClosedSquared = 2e-8;

// A box that holds every point that can pass a point test of the segment within t: the
// segment's own box (the circle's box for an arc that a point test may take for a full
// circle), widened by twice the tolerance.
struct ReachBox
{
    double minX, minY, maxX, maxY;
};

ReachBox reachBox(const Segment &s, double t)
{
    // Two things within tolerance of each other then have overlapping boxes, so a box gap is
    // enough to rule a pair out.
    const double m = 2 * t;
    if (isArc(s) && dist2(s.from, s.to) < nearlyClosedSquared) {
        const double r = std::abs(s.radius);
        return {s.center.x() - r - m, s.center.y() - r - m, s.center.x() + r + m, s.center.y() + r + m};
    }
    const auto box = boundingBox(s);
    return {box.lower.x() - m, box.lower.y() - m, box.upper.x() + m, box.upper.y() + m};
}

// Indices wrap, so with n = 5 segments 4 and 0 are neighbours. With three segments or fewer every
// pair is, and such a path always counts as simple.
bool neighbours(std::size_t i, std::size_t j, std::size_t n)
{
    return i == j || (i + 1) % n == j || (j + 1) % n == i;
}

bool crossesItself(const Path &path, std::size_t i, std::size_t j)
{
    // Asked in both orders, so the answer does not depend on which segment comes first.
    return intersects(path[i], path[j], true, false, simpleTolerance)
        || intersects(path[j], path[i], true, false, simpleTolerance);
}

bool isSimpleByPairs(const Path &path)
{
    const std::size_t n = path.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!neighbours(i, j, n) && crossesItself(path, i, j)) {
                return false;
            }
        }
    }
    return true;
}

// Tells whether an arc crosses the rightward ray from p, for a p inside its circle, where the full
// circle meets the ray once. Ends that nearly coincide mean a full circle, hence true.
bool isInnerRuleCrossing(const Segment &s, Point2d p, double t)
{
    const double px = p.x();
    const double py = p.y();
    if (dist2(s.from, s.to) < t * t) {
        return true;
    }
    // An end on the ray is left to the segment that starts there, so a joint is not counted twice.
    if (s.to.x() >= px && std::abs(py - s.to.y()) < t) {
        return false;
    }
    const bool ccw = s.type == Segment::Type::arcCcw;
    const Point2d a = ccw ? s.from : s.to;
    const Point2d b = ccw ? s.to : s.from;
    // With a and b in counterclockwise order, x < 0 means b lies clockwise of a as seen from p.
    // For p = (0, 0), a = (0, 1) and b = (0.6, 0.8), x is -0.6: the arc goes the long way round
    // and crosses the ray.
    const double x = (a.x() - px) * (b.y() - py) - (a.y() - py) * (b.x() - px);
    if (a.y() > py) {
        return b.y() >= py + t && x < 0;
    }
    if (b.y() >= py + t) {
        return true;
    }
    return x < 0;
}

} // namespace

bool intersects(const Segment &s, const Path &path, bool skipOwnEnds, double tolerance)
{
    return std::any_of(path.begin(), path.end(),
                       [&](const Segment &q) { return intersects(s, q, skipOwnEnds, false, tolerance); });
}

// Only the segments themselves are compared, so a path lying inside the other without contact
// gives false.
bool intersects(const Path &outer, const Path &inner, double tolerance)
{
    for (const Segment &p : outer) {
        for (const Segment &q : inner) {
            if (intersects(p, q, false, false, tolerance)) {
                return true;
            }
        }
    }
    return false;
}

bool isSimple(const Path &path)
{
    const std::size_t n = path.size();
    if (n <= 1) {
        return true;
    }
    // The answer is the same as testing every pair of non-neighbours in both orders;
    // pairs whose reach boxes are apart cannot touch, so a sweep over x skips them.
    bool sweepable = true;
    std::vector<ReachBox> boxes;
    boxes.reserve(n);
    for (const Segment &s : path) {
        if (s.type == Segment::Type::undefined) {
            sweepable = false;
            break;
        }
        const ReachBox b = reachBox(s, simpleTolerance);
        // A NaN would break the ordering the sort relies on, so such input goes to the pairwise
        // test.
        if (!std::isfinite(b.minX) || !std::isfinite(b.minY) || !std::isfinite(b.maxX) || !std::isfinite(b.maxY)) {
            sweepable = false;
            break;
        }
        boxes.push_back(b);
    }
    if (!sweepable) {
        return isSimpleByPairs(path);
    }
    // Indices are sorted instead of boxes, because neighbours and the exact test need positions in
    // the path.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].minX < boxes[b].minX; });
    std::vector<std::size_t> active;
    for (const std::size_t i : order) {
        const ReachBox &bi = boxes[i];
        // Boxes arrive by rising minX, so one that ends left of the current start cannot meet a
        // later box either.
        std::erase_if(active, [&](std::size_t j) { return boxes[j].maxX < bi.minX; });
        for (const std::size_t j : active) {
            const ReachBox &bj = boxes[j];
            if (bj.maxY < bi.minY || bi.maxY < bj.minY || neighbours(i, j, n)) {
                continue;
            }
            if (crossesItself(path, std::min(i, j), std::max(i, j))) {
                return false;
            }
        }
        active.push_back(i);
    }
    return true;
}

bool isNear(const Path &path, Point2d p, double tolerance)
{
    return std::any_of(path.begin(), path.end(), [&](const Segment &s) { return s.isNear(p, tolerance); });
}

bool isNear(const Path &path, Point2d p, double tolerance, double closureTolerance)
{
    return std::any_of(path.begin(), path.end(),
                       [&](const Segment &s) { return isNear(s, p, tolerance, closureTolerance); });
}

bool isNear(const Segment &s, const Path &path, double tolerance, double closureTolerance)
{
    return std::any_of(path.begin(), path.end(),
                       [&](const Segment &q) { return isNear(s, q, tolerance, closureTolerance); });
}

bool areNear(const Path &a, const Path &b, double tolerance, double closureTolerance)
{
    return std::any_of(a.begin(), a.end(), [&](const Segment &s) { return isNear(s, b, tolerance, closureTolerance); });
}

double distance(const Segment &s, const Path &path, double tolerance)
{
    // An empty path leaves this value as the result, so it stands for no distance at all.
    double best = std::numeric_limits<double>::max();
    for (const Segment &q : path) {
        best = std::min(best, distance(s, q, tolerance));
    }
    return best;
}

// The ray runs from p towards larger x. The result is true for an odd number of crossings, and a
// start on the ray counts while an end does not.
bool crossesHorizontalRay(const Segment &s, Point2d p, double tolerance)
{
    const double t = tolerance;
    const double px = p.x();
    const double py = p.y();
    const double x0 = s.from.x();
    const double y0 = s.from.y();
    const double x1 = s.to.x();
    const double y1 = s.to.y();
    const bool startOnRay = x0 > px - t && std::abs(y0 - py) < t;
    if (s.type == Segment::Type::line) {
        if (x0 < px - t && x1 < px - t) {
            return false;
        }
        if (startOnRay) {
            return true;
        }
        // After this test and the next, one end is clearly above the ray's height and the other
        // clearly below. An end resting on the ray gives false here.
        if (y0 > py - t && y1 > py - t) {
            return false;
        }
        if (y0 < py + t && y1 < py + t) {
            return false;
        }
        const Point2d lo = y0 > y1 ? s.to : s.from;
        const Point2d up = y0 > y1 ? s.from : s.to;
        // Near-vertical lines need no slope: the first test has shown that at least one end is not
        // left of the ray.
        if (std::abs(lo.x() - up.x()) < t) {
            return true;
        }
        // The line meets the height py to the right of px - t.
        return (py - lo.y()) * (up.x() - lo.x()) + lo.x() * (up.y() - lo.y()) > (px - t) * (up.y() - lo.y());
    }
    if (!isArc(s)) {
        return false;
    }
    const double cx = s.center.x();
    const double cy = s.center.y();
    const double r = s.radius;
    // The arc starts at its circle's top or bottom and the ray runs at or beyond that height, so
    // it can at best graze the circle there.
    if (std::abs(cx - x0) < t && std::abs(cy - py) > r - t) {
        return startOnRay;
    }
    if (sq(px - cx) + sq(py - cy) > r * r) {
        // Outside the circle and not left of its centre, the ray runs away from it, and only a
        // start within tolerance can count.
        if (px >= cx) {
            return startOnRay;
        }
        // Both ends on one side mean the arc misses the ray or crosses it twice, an even number
        // either way.
        if (y0 > py + t && y1 > py + t) {
            return false;
        }
        if (y0 < py - t && y1 < py - t) {
            return false;
        }
        if (startOnRay) {
            if (dist2(s.from, s.to) < t * t) {
                return false;
            }
            // The start counts if the arc ends on the side it sets off to, or on the ray. Ending
            // on the other side takes a second crossing, which cancels the first.
            return isArcAboveStart(s, t) ? y1 > py - t : y1 < py + t;
        }
        // The end itself is not counted; arriving from the side opposite the start means the arc
        // has crossed the ray once on its way.
        if (std::abs(y1 - py) < t) {
            return isArcAboveEnd(s, t) ? y0 < py : y0 > py;
        }
        if (s.type == Segment::Type::arcCw) {
            if (y0 > py) {
                return y1 < py;
            }
            if (y1 > py) {
                return true;
            }
        } else {
            if (y0 < py) {
                return y1 > py;
            }
            if (y1 < py) {
                return true;
            }
        }
        return isInnerRuleCrossing(s, p, t);
    }
    return startOnRay || isInnerRuleCrossing(s, p, t);
}

// Returns pairs of touching points, the one on the first circle before its partner: indices 0 to 3
// hold the outer tangents, 4 to 7 the inner ones. The centres must differ, as the direction is
// divided by their distance.
std::array<Point2d, 8> commonTangents(Point2d c1, double r1, Point2d c2, double r2, double tolerance)
{
    std::array<Point2d, 8> points{};
    const double h = std::sqrt(dist2(c1, c2));
    const double ux = (c2.x() - c1.x()) / h;
    const double uy = (c2.y() - c1.y()) / h;
    auto side = [&](Point2d q) { return (q.x() - c1.x()) * uy - (q.y() - c1.y()) * ux; };
    // Sorts a pair of tangent points into (left, right) of the direction c1 -> c2.
    auto leftRight = [&](std::pair<Point2d, Point2d> pair) {
        return side(pair.first) > 0 ? std::make_pair(pair.second, pair.first) : pair;
    };
    // Nearly equal radii put the external centre near infinity, so the outer tangents are taken
    // parallel to the line of centres.
    if (std::abs(r1 - r2) < tolerance) {
        const double nx = -uy;
        const double ny = ux;
        points[0] = Point2d(c1.x() + r1 * nx, c1.y() + r1 * ny);
        points[1] = Point2d(c2.x() + r2 * nx, c2.y() + r2 * ny);
        points[2] = Point2d(c1.x() - r1 * nx, c1.y() - r1 * ny);
        points[3] = Point2d(c2.x() - r2 * nx, c2.y() - r2 * ny);
    } else {
        // External centre of similitude.
        const double o = h / (r2 / r1 - 1);
        // For r1 = 1, r2 = 2 and h = 3, o is 3, so e lies 3 behind c1 and 6 from c2. Circles about
        // e with the tangent lengths, the roots of 8 and 32, cut the given circles at the touching
        // points.
        const Point2d e(c1.x() - o * ux, c1.y() - o * uy);
        const auto on1 = leftRight(circleIntersections(c1, r1, e, std::sqrt(o * o - r1 * r1)));
        const auto on2 = leftRight(circleIntersections(c2, r2, e, std::sqrt(sq(o + h) - r2 * r2)));
        points[0] = on1.first;
        points[1] = on2.first;
        points[2] = on1.second;
        points[3] = on2.second;
    }
    // Inner tangents need circles that lie apart; otherwise the last four entries are not
    // computed, and callers have to check the distance before using them.
    if (h > r1 + r2) {
        // Internal centre of similitude.
        const double o = h / (1 + r2 / r1);
        const Point2d ic(c1.x() + o * ux, c1.y() + o * uy);
        const auto on1 = leftRight(circleIntersections(c1, r1, ic, std::sqrt(o * o - r1 * r1)));
        const auto on2 = leftRight(circleIntersections(c2, r2, ic, std::sqrt(sq(h - o) - r2 * r2)));
        points[4] = on1.first;
        // An inner tangent passes between the circles, so the left point on the first pairs with
        // the right point on the second.
        points[5] = on2.second;
        points[6] = on1.second;
        points[7] = on2.first;
    }
    return points;
}

} // namespace vngeo::d2
