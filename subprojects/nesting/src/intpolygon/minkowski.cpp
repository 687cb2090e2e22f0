#include "intpolygon/minkowski.hpp"

#include "intpolygon/intinternal.hpp"
#include "intpolygon/intring.hpp"
#include "intpolygon/outlinerepair.hpp"
#include "intpolygon/polygonsets.hpp"
#include "intpolygon/ringgraph.hpp"
#include "intpolygon/sumcycles.hpp"

#include <boost/functional/hash.hpp>
#include <boost/polygon/segment_utils.hpp>
#include <boost/unordered_map.hpp>

#include <algorithm>
#include <optional>
#include <variant>

namespace vngeo::d2 {

using namespace Internal;
using namespace boost::polygon::operators;

namespace {

// u runs with v: parallel and pointing the same way.
bool runsWith(const IntVector &u, const IntVector &v)
{
    return cross(u, v) == 0 && dot(u, v) > 0;
}

IntPoint sumPoint(const IntPoint &a, const IntPoint &b)
{
    return translatedPoint(a, b.x, b.y);
}

IntegerRing translatedRing(const IntegerRing &ring, const IntPoint &by)
{
    IntegerRing result;
    result.reserve(ring.size());
    for (const IntPoint &p : ring) {
        result.push_back(sumPoint(p, by));
    }
    return result;
}

struct IntPointHash
{
    std::size_t operator()(const IntPoint &p) const noexcept
    {
        std::size_t seed = 0;
        boost::hash_combine(seed, p.x);
        boost::hash_combine(seed, p.y);
        return seed;
    }
};

// Whether the ring contains the point or has it on its boundary.
bool touchesOrContains(const BoostRing &ring, const IntPoint &p)
{
    return boost::polygon::contains(ring, toBoost(p), true);
}

// Whether the place s shows the candidate to be a real hole: s - A misses B (B counter-
// clockwise), or s - A lies inside B (B clockwise, the fit region of A in the hole B).
bool confirmsHole(const IntPoint &s, const IntegerRing &a, const IntegerRing &b, int n)
{
    // The operand A turned about the origin and moved to s.
    IntegerRing t;
    t.reserve(a.size());
    for (const IntPoint &q : a) {
        t.push_back(translatedPoint({saturatedInt32(-std::int64_t(q.x)), saturatedInt32(-std::int64_t(q.y))}, s.x, s.y));
    }
    const std::vector<IntegerPolygon> overlap = polygonsOf(intersectRing(ringSet(t), b));
    if (n == -1) {
        return overlap.size() == 1 && polygonsEqual(overlap.front(), IntegerPolygon{t, {}});
    }
    return overlap.empty();
}

// The candidates of K (clockwise cycles of the convolution) that are real holes stay, in a
// new order. A candidate is decided by its first free test point strictly inside it; a
// point on or outside its boundary (the middle of a thin corner, truncated onto the grid)
// would test the wrong place and make a false hole or lose a real one.
void testHoleCandidates(std::vector<IntegerRing> &candidates, const IntegerRing &a, const IntegerRing &b, int n,
                        InteriorPointsOf interiorPoints)
{
    std::size_t accepted = 0;
    while (accepted < candidates.size()) {
        std::size_t index = accepted;
        while (true) {
            const IntegerRing p = candidates[index];
            const IntegerRing counterClockwise(p.rbegin(), p.rend());
            const BoostRing ring = toBoostRing(counterClockwise);
            std::optional<IntPoint> testPoint;
            for (const IntPoint &s : interiorPoints(counterClockwise)) {
                if (boost::polygon::contains(ring, toBoost(s), false) && isFreeTestPoint(p, candidates, s.x, s.y)) {
                    testPoint = s;
                    break;
                }
            }
            if (testPoint) {
                if (confirmsHole(*testPoint, a, b, n)) {
                    std::swap(candidates[index], candidates[accepted]);
                    ++accepted;
                } else {
                    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(index));
                }
                break;
            }
            if (index + 1 == candidates.size()) {
                // No usable test point: not taken as a hole.
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(index));
                break;
            }
            ++index;
        }
    }
}

// A counter-clockwise ring that turns left (or runs straight) at every vertex and winds
// once: its edge directions go round exactly one full turn.
bool isConvexCounterClockwise(const IntegerRing &ring)
{
    const std::size_t n = ring.size();
    if (n < 3 || ringOrientation(ring) != 1) {
        return false;
    }
    int upturns = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const IntVector u = ring[(i + 1) % n] - ring[i];
        const IntVector v = ring[(i + 2) % n] - ring[(i + 1) % n];
        if ((u.x == 0 && u.y == 0) || cross(u, v) < 0) {
            return false;
        }
        if (u.y < 0 && v.y >= 0) {
            ++upturns;
        }
    }
    return upturns == 1;
}

// The lower half-plane of directions (pointing down, or left along the axis) comes after
// the upper one when edges are sorted by angle from the x axis.
int directionHalf(const IntVector &d)
{
    return d.y < 0 || (d.y == 0 && d.x < 0) ? 1 : 0;
}

// The sum of two convex counter-clockwise rings: both edge sequences merged by angle from
// the lowest vertices, in exact integer arithmetic.
IntegerRing convexSum(const IntegerRing &a, const IntegerRing &b)
{
    const auto lowest = [](const IntegerRing &ring) {
        return static_cast<std::size_t>(std::min_element(ring.begin(), ring.end(), [](const IntPoint &p, const IntPoint &q) {
                                            return p.y != q.y ? p.y < q.y : p.x < q.x;
                                        }) -
                                        ring.begin());
    };
    const std::size_t na = a.size();
    const std::size_t nb = b.size();
    const std::size_t ia = lowest(a);
    const std::size_t ib = lowest(b);
    const auto edgeA = [&](std::size_t k) { return a[(ia + k + 1) % na] - a[(ia + k) % na]; };
    const auto edgeB = [&](std::size_t k) { return b[(ib + k + 1) % nb] - b[(ib + k) % nb]; };
    std::int64_t x = std::int64_t(a[ia].x) + b[ib].x;
    std::int64_t y = std::int64_t(a[ia].y) + b[ib].y;
    IntegerRing sum;
    sum.reserve(na + nb);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < na || j < nb) {
        sum.push_back({saturatedInt32(x), saturatedInt32(y)});
        IntVector d;
        if (j == nb) {
            d = edgeA(i++);
        } else if (i == na) {
            d = edgeB(j++);
        } else {
            const IntVector u = edgeA(i);
            const IntVector v = edgeB(j);
            const bool aFirst = directionHalf(u) != directionHalf(v) ? directionHalf(u) < directionHalf(v) : cross(u, v) >= 0;
            d = aFirst ? u : v;
            ++(aFirst ? i : j);
        }
        x += d.x;
        y += d.y;
    }
    return removeCollinearPoints(sum);
}

} // namespace

// ---- reduced convolution -------------------------------------------------------------

namespace {

// A ring's vertex k with the next one and the directions of its incoming and outgoing
// edges.
struct Corner
{
    IntPoint at;
    IntPoint after;
    IntVector in;
    IntVector out;
};

Corner cornerOf(const IntegerRing &ring, std::size_t k)
{
    const std::size_t n = ring.size();
    const IntPoint &at = ring[k];
    const IntPoint &after = ring[(k + 1) % n];
    return {at, after, at - ring[(k + n - 1) % n], after - at};
}

} // namespace

std::vector<IntegerSegment> convolutionSegments(const IntegerRing &a, const IntegerRing &b)
{
    std::vector<IntegerSegment> segments;
    const std::size_t na = a.size();
    const std::size_t nb = b.size();
    segments.reserve(na * nb);
    for (std::size_t k = 0; k < na; ++k) {
        const Corner ca = cornerOf(a, k);
        const bool aTurnsRight = cross(ca.in, ca.out) < 0;
        for (std::size_t j = 0; j < nb; ++j) {
            const Corner cb = cornerOf(b, j);
            // An edge of A at vertex b: its direction in B's cone, which excludes the
            // incoming and includes the outgoing direction.
            if (cross(cb.in, cb.out) >= 0 &&
                (runsWith(ca.out, cb.out) ||
                 (cross(cb.out, ca.out) < 0 && (cross(cb.in, ca.out) >= 0 || cross(cb.in, cb.out) == 0) &&
                  !runsWith(ca.out, cb.in) && !runsWith(cb.in, cb.out)))) {
                segments.emplace_back(sumPoint(ca.at, cb.at), sumPoint(ca.after, cb.at));
            }
            // An edge of B at vertex a: A's cone includes the incoming and excludes the
            // outgoing direction.
            if (!aTurnsRight &&
                (runsWith(cb.out, ca.in) ||
                 (cross(ca.out, cb.out) < 0 && (cross(ca.in, cb.out) >= 0 || cross(ca.in, ca.out) == 0) &&
                  !runsWith(ca.in, ca.out) && !runsWith(cb.out, ca.out)))) {
                segments.emplace_back(sumPoint(cb.at, ca.at), sumPoint(cb.after, ca.at));
            }
        }
    }
    return segments;
}

std::vector<IntegerRing> convolutionCycles(const std::vector<IntegerSegment> &segments)
{
    std::vector<BoostSegment> input;
    input.reserve(segments.size());
    for (const auto &[from, to] : segments) {
        input.emplace_back(toBoost(from), toBoost(to));
    }
    std::vector<std::pair<std::size_t, BoostSegment>> pieces;
    boost::polygon::intersect_segments(pieces, input.begin(), input.end());

    RingGraph graph;
    boost::unordered_map<IntPoint, RingGraphVertex, IntPointHash> vertices;
    vertices.reserve(pieces.size());
    const auto vertexOf = [&](const IntPoint &p) {
        const auto [it, inserted] = vertices.try_emplace(p, 0);
        if (inserted) {
            it->second = boost::add_vertex(p, graph);
        }
        return it->second;
    };
    for (const auto &[source, piece] : pieces) {
        IntPoint from{piece.low().x(), piece.low().y()};
        IntPoint to{piece.high().x(), piece.high().y()};
        // Pieces without length carry no boundary.
        if (from == to) {
            continue;
        }
        const IntVector sourceDirection = segments[source].second - segments[source].first;
        if (dot(sourceDirection, to - from) < 1) {
            std::swap(from, to);
        }
        const RingGraphVertex u = vertexOf(from);
        const RingGraphVertex v = vertexOf(to);
        boost::add_edge(u, v, graph);
    }
    std::vector<IntegerRing> cycles;
    ringsFromEdgeGraph(graph, cycles);
    return cycles;
}

// ---- sums of rings -----------------------------------------------------------------------

SumCycles Internal::sumCycles(const IntegerRing &a, const IntegerRing &b, InteriorPointsOf interiorPoints)
{
    std::vector<IntegerRing> cycles = convolutionCycles(convolutionSegments(a, b));
    cycles.erase(std::remove_if(cycles.begin(), cycles.end(), enclosesNoArea), cycles.end());
    SumCycles result;
    result.orientationB = ringOrientation(b);
    for (IntegerRing &cycle : cycles) {
        (ringOrientation(cycle) == -1 ? result.holes : result.regions).push_back(std::move(cycle));
    }
    testHoleCandidates(result.holes, a, b, result.orientationB, interiorPoints);
    return result;
}

bool enclosesNoArea(const IntegerRing &ring)
{
    // The signed area is the integral of the winding number: where it is not 0 the ring
    // covers something, and the polygon set is needed only for rings that cancel out.
    if (ring.size() >= 3 && doubledSignedArea(ring) != 0) {
        return false;
    }
    return polygonsOf(ringSet(ring)).empty();
}

namespace {

// The two sets cover the same area: their symmetric difference is empty.
bool coverTheSame(PolygonSet a, const PolygonSet &b)
{
    a ^= b;
    return polygonsOf(a).empty();
}

} // namespace

bool ringsEqual(const IntegerRing &a, const IntegerRing &b)
{
    return a == b || coverTheSame(ringSet(a), ringSet(b));
}

bool polygonsEqual(const IntegerPolygon &a, const IntegerPolygon &b)
{
    return a == b || coverTheSame(polygonSet(a), polygonSet(b));
}

bool isFreeTestPoint(const IntegerRing &p, const std::vector<IntegerRing> &candidates, std::int32_t x, std::int32_t y)
{
    const IntPoint points[] = {{x, y},
                               translatedPoint({x, y}, -1, 0),
                               translatedPoint({x, y}, 1, 0),
                               translatedPoint({x, y}, 0, -1),
                               translatedPoint({x, y}, 0, 1)};
    for (const IntegerRing &q : candidates) {
        const BoostRing ring = toBoostRing(q);
        const bool hit = std::any_of(std::begin(points), std::end(points),
                                     [&](const IntPoint &s) { return touchesOrContains(ring, s); });
        // Rings equal to p do not count; the comparison is only needed on a hit.
        if (hit && !ringsEqual(q, p)) {
            return false;
        }
    }
    return true;
}

std::vector<IntegerPolygon> minkowskiSumRings(const IntegerRing &a, const IntegerRing &b)
{
    if (a.empty()) {
        return {IntegerPolygon{b, {}}};
    }
    if (b.empty()) {
        return {IntegerPolygon{a, {}}};
    }
    if (a.size() == 1) {
        return {IntegerPolygon{translatedRing(b, a.front()), {}}};
    }
    if (b.size() == 1) {
        return {IntegerPolygon{translatedRing(a, b.front()), {}}};
    }
    // Two convex operands need no cycles and no hole tests.
    if (isConvexCounterClockwise(a) && isConvexCounterClockwise(b)) {
        return {IntegerPolygon{convexSum(a, b), {}}};
    }
    const SumCycles cycles = sumCycles(a, b, interiorPointCandidates);
    PolygonSet sum;
    for (const IntegerRing &cycle : cycles.regions) {
        insertRingWithWinding(sum, cycle, true, ringOrientation(cycle) != cycles.orientationB);
    }
    for (const IntegerRing &hole : cycles.holes) {
        insertRingWithWinding(sum, hole, false, cycles.orientationB != -1);
    }
    std::vector<IntegerPolygon> result = polygonsOf(sum);
    for (IntegerPolygon &polygon : result) {
        polygon = simplifyPolygonWithHoles(polygon);
    }
    return result;
}

IntegerPolygon subtractHoleRegions(const IntegerPolygon &sum, const std::vector<IntegerRing> &holes,
                                   const IntegerPolygon &other)
{
    PolygonSet set = polygonSet(sum);
    for (const IntegerRing &hole : holes) {
        for (const IntegerPolygon &region : minkowskiSumRings(other.outer, hole)) {
            set = subtractPolygon(set, region);
        }
    }
    const std::vector<IntegerPolygon> pieces = polygonsOf(set);
    if (pieces.empty()) {
        return {};
    }
    return simplifyPolygonWithHoles(pieces.front());
}

// ---- sums and offsets of polygons ------------------------------------------------------------

namespace {

// Copies of the holes of `polygon` whose box is at least as wide and as high as `box`.
std::vector<IntegerRing> holesTaking(const IntegerPolygon &polygon, const IntBox &box)
{
    std::vector<IntegerRing> result;
    for (const IntegerRing &hole : polygon.holes) {
        const IntBox holeBox = ringBoundingBox(hole);
        if (holeBox.width() >= box.width() && holeBox.height() >= box.height()) {
            result.push_back(hole);
        }
    }
    return result;
}

} // namespace

IntegerPolygon minkowskiSum(const IntegerPolygon &a, const IntegerPolygon &b)
{
    const IntBox boxA = integerBoundingBox(a);
    const IntBox boxB = integerBoundingBox(b);
    const std::vector<IntegerRing> holesOfA = holesTaking(a, boxB);
    const std::vector<IntegerRing> holesOfB = holesTaking(b, boxA);
    const std::vector<IntegerPolygon> sums = minkowskiSumRings(a.outer, b.outer);
    if (sums.empty()) {
        return {};
    }
    const IntegerPolygon &outline = sums.front();
    if (!holesOfA.empty()) {
        return subtractHoleRegions(outline, holesOfA, b);
    }
    if (!holesOfB.empty()) {
        return subtractHoleRegions(outline, holesOfB, a);
    }
    return outline;
}

void scalePolygon(IntegerPolygon &polygon, double factor)
{
    const auto scaleRing = [factor](IntegerRing &ring) {
        for (IntPoint &p : ring) {
            p.x = saturatedInt32(static_cast<double>(p.x) * factor);
            p.y = saturatedInt32(static_cast<double>(p.y) * factor);
        }
    };
    scaleRing(polygon.outer);
    for (IntegerRing &hole : polygon.holes) {
        scaleRing(hole);
    }
}

IntegerPolygon offsetPolygon(const std::int32_t &z, const IntegerPolygon &polygon, const PolygonOffset &offset)
{
    if (offset.valueless_by_exception()) {
        throw std::bad_variant_access();
    }
    IntegerPolygon working;
    if (offset.index() == 0) {
        working = offsetPolygonByEdges(z, polygon, std::get<0>(offset));
    } else {
        const std::int32_t e = std::get<1>(offset);
        // Growing nothing gives nothing (the sum with an empty operand would be the square).
        if (e > 0 && !polygon.outer.empty()) {
            const IntegerPolygon square{{{-e, -e}, {e, -e}, {e, e}, {-e, e}}, {}};
            working = minkowskiSum(polygon, square);
        } else {
            working = polygon;
        }
    }
    IntegerPolygon simple;
    simple.holes.reserve(working.holes.size());
    for (const IntegerRing &hole : working.holes) {
        simple.holes.push_back(toSimpleRing(hole));
    }
    simple.outer = toSimpleRing(working.outer);
    return simplifyPolygonWithHoles(simple);
}

} // namespace vngeo::d2
