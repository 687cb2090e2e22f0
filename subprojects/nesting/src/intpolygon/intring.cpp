/*
 * Brings real coordinates onto the integer grid and answers basic questions about integer rings:
 * area, orientation, boxes, redundant points, loops to cut and points near a corner. Rings are
 * closed implicitly, the last point joining the first, so most index arithmetic wraps around.
 * Signed areas are kept doubled to stay in integers, and the orientation of a ring is the sign of
 * that sum.
 */
#include "intpolygon/intring.hpp"

#include "nesting/api/globalsettings.hpp"
#include "intpolygon/boostadapt.hpp"
#include "intpolygon/intinternal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vngeo::d2 {

using namespace Internal;

// ---- integer scale and directed rounding -------------------------------------------

double integerScaleForSide(double maxSide)
{
    // A side of zero gives infinity, which the next test returns unchanged, as it does NaN and
    // values not above zero. Callers have to handle these.
    const double exact = integerScaleSpan / maxSide;
    if (!(exact > 0) || !std::isfinite(exact)) {
        return exact;
    }
    // The scale becomes a whole number or the reciprocal of one, and is lowered in both cases so
    // that the scaled side stays within the span: 3.7 becomes 3, and 0.3 becomes 1 / 4 = 0.25.
    if (exact >= 1) {
        return std::floor(exact);
    }
    return 1 / std::ceil(1 / exact);
}

double integerScaleFactor(const Polygon &boundary)
{
    const Box2d &box = boundary.boundingBox();
    const double width = box.upper.x() - box.lower.x();
    const double height = box.upper.y() - box.lower.y();
    return integerScaleForSide(std::max(width, height));
}

double integerScaleFactor(const vnnest::api::GlobalSettings &settings)
{
    return integerScaleFactor(settings.boundary.polygon);
}

// Rounds a scaled vertex towards one side of the path previous - vertex - next: the right side, or
// the left one when `positive` equals `shrink`. Going right and then up with positive set and
// shrink not, the normal is about (0.7, -0.7), so (10.4, 0.3) becomes (11, 0). Both neighbours
// must differ from the vertex, or the unit vectors divide by zero.
IntPoint roundVertex(double x, double y, double e, double previousX, double previousY, double nextX, double nextY,
                     bool positive, bool shrink)
{
    const double inX = x - previousX;
    const double inY = y - previousY;
    const double inLength = std::sqrt(inX * inX + inY * inY);
    const double rx = inX / inLength;
    const double ry = inY / inLength;
    const double outX = nextX - x;
    const double outY = nextY - y;
    const double outLength = std::sqrt(outX * outX + outY * outY);
    const double tx = outX / outLength;
    const double ty = outY / outLength;

    double nx = 0;
    double ny = 0;
    const double dx = tx - rx;
    const double dy = ty - ry;
    // On a nearly straight path the difference of the two directions is too short to give a usable
    // normal.
    if (dx * dx + dy * dy < 1e-8) {
        // Straight on: the right-hand perpendicular, or the left-hand one.
        nx = ry;
        ny = -rx;
        if (positive == shrink) {
            nx = -nx;
            ny = -ny;
        }
    } else {
        const double length = std::sqrt(dx * dx + dy * dy);
        nx = dx / length;
        ny = dy / length;
        // The difference of the directions points to the inside of the turn, left for a left turn
        // and right for a right turn. The sign of k is therefore needed to choose the same side of
        // the path at both kinds of corner.
        const double k = rx * ty - ry * tx;
        if ((k < 0) == (positive == shrink)) {
            nx = -nx;
            ny = -ny;
        }
    }

    const auto directed = [](double scaled, double normal) {
        const double nearest = std::round(scaled);
        // Without this, floating-point noise just above 7 would be rounded up to 8.
        if (std::abs(scaled - nearest) <= gridSnapTolerance) {
            return nearest;
        }
        return normal > 0 ? std::ceil(scaled) : std::floor(scaled);
    };
    return {saturatedInt32(directed(x * e, nx)), saturatedInt32(directed(y * e, ny))};
}

// ---- elementary queries --------------------------------------------------------------

std::int64_t doubledSignedArea(const IntegerPolygon &polygon)
{
    // Clockwise holes have negative areas, so adding them subtracts: a 10 x 10 square with a 2 x 2
    // hole gives 200 - 8 = 192.
    std::int64_t sum = doubledSignedArea(polygon.outer);
    for (const IntegerRing &hole : polygon.holes) {
        sum += doubledSignedArea(hole);
    }
    return sum;
}

int ringOrientation(const IntegerRing &ring)
{
    const std::int64_t sum = doubledSignedArea(ring);
    return sum > 0 ? 1 : (sum < 0 ? -1 : 0);
}

IntBox ringBoundingBox(const IntegerRing &ring)
{
    // Starting inverted makes the first point set all four bounds, and an empty ring returns an
    // invalid box, which integerBoundingBox relies on.
    IntBox box = invertedBox();
    for (const IntPoint &p : ring) {
        box.min.x = std::min(box.min.x, p.x);
        box.min.y = std::min(box.min.y, p.y);
        box.max.x = std::max(box.max.x, p.x);
        box.max.y = std::max(box.max.y, p.y);
    }
    return box;
}

IntBox integerBoundingBox(const IntegerPolygon &polygon)
{
    const IntBox box = ringBoundingBox(polygon.outer);
    if (box.isValid()) {
        return box;
    }
    // Holes without an outer ring are treated as cut from an unbounded area, hence the full
    // coordinate range.
    if (polygon.holes.empty()) {
        return invertedBox();
    }
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    return {{lowest, lowest}, {highest, highest}};
}

bool isCollinearOrEndpoint(const IntPoint &a, std::int32_t x, std::int32_t y, const IntPoint &b)
{
    const IntPoint p{x, y};
    if (p == a || p == b) {
        return true;
    }
    // Tests the whole line through a and b, not just the segment: a point beyond b passes too.
    return cross(p - a, b - p) == 0;
}

// ---- clean-up --------------------------------------------------------------------------

namespace {

// The ring does not turn at p between `before` and `after` (or doubles back on itself).
bool isRedundant(const IntPoint &before, const IntPoint &p, const IntPoint &after)
{
    return p == before || p == after || cross(p - before, after - p) == 0;
}

// Twice the signed area of the loop of `count` points from `first`, wrapping past the ring's end,
// as a fan of triangles around its first point.
std::int64_t doubledAreaOfRange(const IntegerRing &ring, std::size_t first, std::size_t count)
{
    if (count < 3) {
        return 0;
    }
    const std::size_t n = ring.size();
    const IntPoint o = ring[first % n];
    std::int64_t sum = 0;
    for (std::size_t k = 1; k + 1 < count; ++k) {
        sum += cross(ring[(first + k) % n] - o, ring[(first + k + 1) % n] - o);
    }
    return sum;
}

} // namespace

IntegerRing removeCollinearPoints(const IntegerRing &ring)
{
    const std::size_t n = ring.size();
    if (n <= 3) {
        return ring;
    }
    IntegerRing out;
    out.reserve(n);
    out.push_back(ring.front());
    for (std::size_t i = 1; i < n; ++i) {
        const IntPoint &p = ring[i];
        const IntPoint &next = ring[i + 1 == n ? 0 : i + 1];
        // Compared with the last point kept, not the previous one in the ring, so whole runs
        // collapse: in (0, 0), (1, 0), (2, 0), (2, 2) the second point goes, and the third is then
        // judged from (0, 0).
        if (!isRedundant(out.back(), p, next)) {
            out.push_back(p);
        }
    }
    // The first point was kept untested because its predecessor was not yet known.
    if (out.size() > 2 && isRedundant(out.back(), out.front(), out[1])) {
        out.erase(out.begin());
    }
    return out;
}

IntegerPolygon simplifyPolygonWithHoles(const IntegerPolygon &polygon)
{
    IntegerPolygon result;
    result.outer = removeCollinearPoints(polygon.outer);
    result.holes.reserve(polygon.holes.size());
    for (const IntegerRing &hole : polygon.holes) {
        result.holes.push_back(removeCollinearPoints(hole));
    }
    return result;
}

// Returns the loop to cut as a cyclic range, from the first index up to but not including the
// second, or {n, n} if no point repeats. For A B C D B E the repeats are at 1 and 4: {1, 4} is B C
// D, and {4, 1} is B E A. The loop with the smaller absolute area is chosen, the second one on a
// tie.
std::pair<std::size_t, std::size_t> findLoopToCut(const IntegerRing &ring)
{
    const std::size_t n = ring.size();
    // Points with their positions, sorted so that equal points are adjacent and in ring
    // order: the first repeated point is the group with the smallest first position.
    std::vector<std::pair<IntPoint, std::size_t>> order;
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        order.emplace_back(ring[i], i);
    }
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        if (a.first.x != b.first.x) {
            return a.first.x < b.first.x;
        }
        if (a.first.y != b.first.y) {
            return a.first.y < b.first.y;
        }
        return a.second < b.second;
    });
    std::size_t q = n;
    std::size_t r = n;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        // Only the first pair of a group of equal points counts, so r is the next occurrence after
        // q.
        if (order[k].first == order[k + 1].first && (k == 0 || !(order[k - 1].first == order[k].first)) &&
            order[k].second < q) {
            q = order[k].second;
            r = order[k + 1].second;
        }
    }
    if (q == n) {
        return {n, n};
    }
    const std::size_t countA = r - q;
    const std::size_t countB = n - r + q;
    // One or two points enclose no area, so this loop goes without comparing.
    if (countB <= 2) {
        return {r, q};
    }
    const std::int64_t sumA = doubledAreaOfRange(ring, q, countA);
    const std::int64_t sumB = doubledAreaOfRange(ring, r, countB);
    if (std::abs(sumA) < std::abs(sumB)) {
        return {q, r};
    }
    return {r, q};
}

std::vector<std::int32_t> compactRectilinearCoordinates(const IntegerRing &ring)
{
    IntegerRing copy = ring;
    // Makes the first edge horizontal. When horizontal and vertical edges alternate, each point
    // shares a coordinate with its predecessor, so one value per point is enough: (0, 0), (4, 0),
    // (4, 3), (0, 3) becomes 0, 0, 4, 3.
    if (copy.size() > 3 && copy[0].y != copy[1].y) {
        std::rotate(copy.begin(), copy.begin() + 1, copy.end());
    }
    std::vector<std::int32_t> coordinates;
    coordinates.reserve(copy.size());
    for (std::size_t k = 0; k < copy.size(); ++k) {
        coordinates.push_back(k % 2 == 0 ? copy[k].x : copy[k].y);
    }
    return coordinates;
}

// ---- simplicity and interior points ------------------------------------------------------

IntPoint interiorPointNearVertex(const IntegerRing &ring, std::uint32_t start)
{
    const std::size_t n = ring.size();
    std::size_t i = start;
    std::size_t d = 0;
    while (true) {
        d = (i + 1) % n;
        const IntPoint &a = ring[i];
        const IntPoint &b = ring[d];
        const IntPoint &c = ring[(d + 1) % n];
        // Looks for the first corner b that does not turn right, which on a counter-clockwise ring
        // is a convex or straight one. After a full round without one, the start is used.
        if (cross(b - a, c - b) >= 0) {
            break;
        }
        i = d;
        if (i == start) {
            d = (start + 1) % n;
            break;
        }
    }
    const IntPoint a = ring[i];
    const IntPoint b = ring[d];
    const IntPoint c = ring[(d + 1) % n];
    const IntegerRing triangle{a, b, c};
    const BoostRing boostTriangle = toBoostRing(triangle);

    bool found = false;
    IntPoint nearest;
    std::int64_t nearestDistance = 0;
    // A ring point inside the triangle means that the line a - c may leave the ring, so the inside
    // point nearest to b is used instead. The last point visited is a itself; it lies on the
    // triangle's border, which does not count as contained.
    for (std::size_t k = (d + 1) % n; k != i; k = (k + 1) % n) {
        const IntPoint &p = ring[(k + 1) % n];
        if (!boost::polygon::contains(boostTriangle, toBoost(p), false)) {
            continue;
        }
        const std::int64_t distance = squaredLength(b - p);
        if (!found || distance < nearestDistance) {
            found = true;
            nearest = p;
            nearestDistance = distance;
        }
    }
    if (found) {
        return halfway(nearest, b);
    }
    // In the square (0, 0), (8, 0), (8, 8), (0, 8) with start 0 no point is inside the triangle,
    // and the result is (4, 4).
    return halfway(a, c);
}

std::vector<IntPoint> interiorPointCandidates(const IntegerRing &ring)
{
    std::vector<IntPoint> points;
    points.reserve(ring.size());
    for (std::size_t start = 0; start < ring.size(); ++start) {
        points.push_back(interiorPointNearVertex(ring, static_cast<std::uint32_t>(start)));
    }
    // Different starts can end at the same corner and give equal points; sorting makes them
    // adjacent, as std::unique needs.
    std::sort(points.begin(), points.end(), lessXY);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

} // namespace vngeo::d2
