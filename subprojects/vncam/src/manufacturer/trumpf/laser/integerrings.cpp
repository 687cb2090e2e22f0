// The ring operations of the travel planning, over Boost.Polygon (polygon sets and their
// convolution) and Boost.Geometry (convex hulls).

#include "manufacturer/trumpf/laser/integerrings.hpp"

#include "vngeo/d2/integerring.hpp"

#include <boost/geometry/algorithms/convex_hull.hpp>
#include <boost/geometry/strategies/strategies.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/geometries/ring.hpp>
#include <boost/polygon/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace vncam::manufacturer::trumpf::laser {

using vngeo::d2::IntegerRing;
using vngeo::d2::IntPoint;
using vngeo::d2::IntVector;

namespace {

namespace bg = boost::geometry;
namespace bp = boost::polygon;

std::int64_t squaredDistance(IntPoint a, IntPoint b)
{
    return vngeo::d2::squaredLength(a - b);
}

// Distance from q to the closed segment a-b; a point segment counts as its point.
long double segmentDistance(IntPoint q, IntPoint a, IntPoint b)
{
    // u is the projection of q - a on b - a, scaled so that 0 to v covers the segment, v being its
    // squared length. With a = (0,0), b = (10,0) and q = (3,4), u is 30 and v is 100, so the last
    // line gives |-40| / 10 = 4. Testing v == 0 first keeps that division away from zero.
    const IntVector qa = q - a;
    const IntVector ba = b - a;
    const long double u = static_cast<long double>(vngeo::d2::dot(qa, ba));
    const long double v = static_cast<long double>(vngeo::d2::squaredLength(ba));
    if (v == 0 || u < 0) {
        return std::sqrt(static_cast<long double>(vngeo::d2::squaredLength(qa)));
    }
    if (u > v) {
        return std::sqrt(static_cast<long double>(squaredDistance(q, b)));
    }
    return std::abs(static_cast<long double>(vngeo::d2::cross(qa, ba))) / std::sqrt(v);
}

std::int32_t truncated(double value)
{
    // Positions outside the 32-bit grid are clamped to its edge.
    const double limited = std::clamp(value, double(std::numeric_limits<std::int32_t>::min()),
                                      double(std::numeric_limits<std::int32_t>::max()));
    // A NaN compares false with both limits, so clamp hands it on and it must be caught here:
    // casting it to an integer is undefined.
    return std::isnan(limited) ? 0 : static_cast<std::int32_t>(limited);
}

std::int32_t rounded(double value)
{
    return truncated(std::round(value));
}

// The sums are formed in 64 bits because two coordinates near the 32-bit edge would overflow; the
// halved sum fits again. Truncation turns -1 and 0 into 0, so the result can equal either end,
// which bisect tests for.
IntPoint midpoint(IntPoint a, IntPoint b)
{
    // Halves truncated towards zero, as integer division does.
    return {static_cast<std::int32_t>((std::int64_t(a.x) + b.x) / 2),
            static_cast<std::int32_t>((std::int64_t(a.y) + b.y) / 2)};
}

// The bisection of edge lo-hi towards q: at most eight halvings on the integer grid.
IntPoint bisect(IntPoint q, IntPoint lo, IntPoint hi)
{
    // A round replaces the farther end by the midpoint, hi on a tie, so the point nearest to q
    // stays between the two. For q = (3,5), lo = (0,0) and hi = (16,0), hi moves to 8 and 4, lo to
    // 2, hi to 3, and (3,0) is returned. Eight halvings leave about 1/256 of the edge, so on a
    // long edge the result is close to the nearest point, not exactly it.
    for (int iteration = 0; iteration < 8; ++iteration) {
        const IntPoint mid = midpoint(lo, hi);
        const std::int64_t dLo = squaredDistance(lo, q);
        const std::int64_t dHi = squaredDistance(hi, q);
        const std::int64_t dMid = squaredDistance(mid, q);
        // The ends are neighbours on the grid: the midpoint has fallen on one of them, and halving
        // again would change nothing.
        if (mid == lo || mid == hi) {
            if (dMid < dLo) {
                lo = mid;
            }
            break;
        }
        // On the exact line a midpoint cannot be farther from q than both ends, but one truncated
        // to the grid can. The nearer end is then the result.
        if (std::max(dLo, dHi) < dMid) {
            if (dHi < dLo) {
                lo = hi;
            }
            break;
        }
        (dHi < dLo ? lo : hi) = mid;
    }
    return squaredDistance(hi, q) < squaredDistance(lo, q) ? hi : lo;
}

using HullPoint = bg::model::point<std::int64_t, 2, bg::cs::cartesian>;

// Narrowing back to 32 bits loses nothing: the corners of a hull are input points, and addPoints
// took those from 32-bit coordinates.
IntegerRing hullOf(const bg::model::multi_point<HullPoint> &points)
{
    if (points.empty()) {
        return {};
    }
    // Counter-clockwise and closed: the hull ends with repeats of its first point.
    bg::model::ring<HullPoint, false, true> hull;
    bg::convex_hull(points, hull);
    IntegerRing result;
    result.reserve(hull.size());
    for (const HullPoint &p : hull) {
        result.push_back({static_cast<std::int32_t>(bg::get<0>(p)), static_cast<std::int32_t>(bg::get<1>(p))});
    }
    // Callers get an open ring, without the closing repeat. The size test leaves one point
    // standing when the hull consists of equal points.
    while (result.size() > 1 && result.back() == result.front()) {
        result.pop_back();
    }
    if (result.empty()) {
        // A hull routine that returns nothing for coinciding points still has that point.
        result.push_back({static_cast<std::int32_t>(bg::get<0>(points.front())),
                          static_cast<std::int32_t>(bg::get<1>(points.front()))});
    }
    return result;
}

void addPoints(bg::model::multi_point<HullPoint> &points, const IntegerRing &ring)
{
    for (const IntPoint &p : ring) {
        points.emplace_back(p.x, p.y);
    }
}

using SetPolygon = bp::polygon_with_holes_data<std::int32_t>;
using SetRing = bp::polygon_data<std::int32_t>;

template <typename Ring>
void convolveRings(IntegerPolygonSet &result, const Ring &s, const Ring &t)
{
    // The begin iterator of an empty ring must not be dereferenced, so such a ring becomes a null
    // range. Adding 0 to a null pointer is allowed, and convolvePointSequences returns at once for
    // it.
    const IntegerSetPoint *sBegin = s.size() == 0 ? nullptr : std::to_address(s.begin());
    const IntegerSetPoint *tBegin = t.size() == 0 ? nullptr : std::to_address(t.begin());
    convolvePointSequences(result, sBegin, sBegin + s.size(), tBegin, tBegin + t.size());
}

IntegerSetPoint firstPoint(const SetPolygon &polygon)
{
    return polygon.size() == 0 ? IntegerSetPoint(0, 0) : *polygon.begin();
}

// The addition is done unsigned because signed overflow would be undefined behaviour.
std::int32_t added(std::int32_t a, std::int32_t b)
{
    // Wraps beyond the 32-bit range; callers keep their sums inside it.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

IntegerSetPoint sum(const IntegerSetPoint &a, const IntegerSetPoint &b)
{
    return {added(a.x(), b.x()), added(a.y(), b.y())};
}

} // namespace

// Even-odd test with a ray from p towards +x, after the boundary has been ruled out edge by edge.
// In the square (0,0), (10,0), (10,10), (0,10) the point (5,5) crosses the right edge and not the
// left one: one toggle, so inside. An empty ring gives outside.
RingLocation locateInRing(const IntegerRing &ring, IntPoint p)
{
    bool inside = false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const IntPoint a = ring[i];
        const IntPoint b = ring[(i + 1) % ring.size()];
        if (vngeo::d2::isPointOnSegment(p, a, b)) {
            return RingLocation::boundary;
        }
        // The half-open comparison counts a corner at the height of p for one of its two edges
        // when the ring passes through that height, and skips horizontal edges.
        if ((a.y > p.y) != (b.y > p.y)) {
            // p is left of an upward edge or right of a downward one: the ray to +x crosses it.
            const std::int64_t side = vngeo::d2::cross(b - a, p - a);
            if ((side > 0) == (b.y > a.y)) {
                inside = !inside;
            }
        }
    }
    return inside ? RingLocation::inside : RingLocation::outside;
}

IntPoint roundedPoint(double x, double y)
{
    return {rounded(x), rounded(y)};
}

IntPoint nearestRingPoint(const IntegerRing &ring, double x, double y)
{
    // A lone point has no edge to search. An empty ring passes through the search without an edge
    // and ends at (0,0).
    if (ring.size() == 1) {
        return ring.front();
    }
    const IntPoint q{truncated(x), truncated(y)};
    IntPoint a{0, 0};
    IntPoint b{0, 0};
    long double best = std::numeric_limits<long double>::max();
    const auto consider = [&](IntPoint from, IntPoint to) {
        const long double d = segmentDistance(q, from, to);
        if (d < best) {
            best = d;
            a = from;
            b = to;
        }
    };
    for (std::size_t i = 1; i < ring.size(); ++i) {
        consider(ring[i - 1], ring[i]);
    }
    // An open ring is closed by its edge back to the first point.
    if (ring.size() > 1 && ring.back() != ring.front()) {
        consider(ring.back(), ring.front());
    }
    // q coincides with an end of the chosen edge and so lies on the ring already.
    if (q == a || q == b) {
        return q;
    }
    return bisect(q, a, b);
}

IntegerRing convexHullOfRing(const IntegerRing &ring)
{
    bg::model::multi_point<HullPoint> points;
    addPoints(points, ring);
    return hullOf(points);
}

IntegerRing convexHullOfRings(const std::vector<IntegerRing> &rings)
{
    if (rings.size() == 1) {
        return convexHullOfRing(rings.front());
    }
    bg::model::multi_point<HullPoint> points;
    for (const IntegerRing &ring : rings) {
        addPoints(points, ring);
    }
    return hullOf(points);
}

// Adds one parallelogram per pair of edges, the area swept when one edge moves along the other.
// Edges (0,0)-(10,0) and (0,0)-(0,5) give a 10 by 5 rectangle. Edges join consecutive points, so
// the one from last to first exists only if the sequence repeats its first point at the end. A
// single point adds nothing.
void convolvePointSequences(IntegerPolygonSet &result, const IntegerSetPoint *sBegin, const IntegerSetPoint *sEnd,
                            const IntegerSetPoint *tBegin, const IntegerSetPoint *tEnd)
{
    if (sBegin == sEnd || tBegin == tEnd) {
        return;
    }
    std::vector<IntegerSetPoint> quad(4);
    SetRing piece;
    for (const IntegerSetPoint *s = sBegin + 1; s != sEnd; ++s) {
        for (const IntegerSetPoint *t = tBegin + 1; t != tEnd; ++t) {
            quad[0] = sum(*(t - 1), *s);
            quad[1] = sum(*(t - 1), *(s - 1));
            quad[2] = sum(*t, *(s - 1));
            quad[3] = sum(*t, *s);
            piece.set(quad.begin(), quad.end());
            result.insert(piece);
        }
    }
}

void minkowskiSum(IntegerPolygonSet &result, const IntegerPolygonSet &a, const IntegerPolygonSet &b)
{
    // result is emptied before the inputs are read, so it must be a different object from a and b.
    result.clear();
    std::vector<SetPolygon> pa;
    std::vector<SetPolygon> pb;
    a.get(pa);
    b.get(pb);
    for (const SetPolygon &p : pa) {
        const SetRing pOuter(p.begin(), p.end());
        for (const SetPolygon &q : pb) {
            convolveRings(result, pOuter, SetRing(q.begin(), q.end()));
            for (auto h = q.begin_holes(); h != q.end_holes(); ++h) {
                convolveRings(result, pOuter, *h);
            }
        }
        for (auto g = p.begin_holes(); g != p.end_holes(); ++g) {
            for (const SetPolygon &q : pb) {
                convolveRings(result, *g, SetRing(q.begin(), q.end()));
                for (auto h = q.begin_holes(); h != q.end_holes(); ++h) {
                    convolveRings(result, *g, *h);
                }
            }
        }
        // The convolutions above cover the bands swept along the boundaries, not the interiors.
        // Moving p by a point of q, and q by a point of p, fills these: for a square of 100 and
        // one of 10 the middle comes from the moved large square.
        for (const SetPolygon &q : pb) {
            SetPolygon movedP = p;
            bp::convolve(movedP, firstPoint(q));
            result.insert(movedP);
            SetPolygon movedQ = q;
            bp::convolve(movedQ, firstPoint(p));
            result.insert(movedQ);
        }
    }
}

} // namespace vncam::manufacturer::trumpf::laser
