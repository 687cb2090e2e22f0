/*
 * Lowers the vertex count of polygon rings by moving the outline outward, or inward when `shrink`
 * is set; holes get the opposite flag. Rectilinear rings go through corner flips, each replacing
 * three corners by the opposite corner of their rectangle. Other rings first have inlets cut off
 * by short chords, then lose vertices one at a time. Both reducing loops are greedy: they take the
 * cheapest change from a cost array parallel to the ring and recompute only entries near the
 * change. The vertex limit is a target, since a loop ends early when no permitted change is left.
 */
#include "presteps/coarsening.hpp"

#include "intpolygon/boostadapt.hpp"
#include "intpolygon/intinternal.hpp"
#include "intpolygon/intring.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// The largest value, so a minimum search picks it only when no entry has a real cost; the loops
// then stop.
constexpr std::int64_t noChange = std::numeric_limits<std::int64_t>::max();

// Twice the signed area of the ring formed by vertices first..last and the chord back from last to
// first; positive when counterclockwise. The points (0,0), (2,0), (2,1) give 2 for an area of 1.
std::int64_t shoelace(const IntegerRing &ring, std::size_t first, std::size_t last)
{
    std::int64_t sum = 0;
    for (std::size_t k = first; k <= last; ++k) {
        const IntPoint &p = ring[k];
        const IntPoint &q = ring[k == last ? first : k + 1];
        sum += std::int64_t(p.x) * q.y - std::int64_t(q.x) * p.y;
    }
    return sum;
}

std::int64_t triangleArea2(const IntPoint &a, const IntPoint &b, const IntPoint &c)
{
    return std::abs(cross(b - a, c - a));
}

// ---- corner flips on the compact form -------------------------------------------------------

class CornerFlips
{
public:
    CornerFlips(const RectilinearPolygon &ring, bool clockwise, bool shrink)
        : c(ring.begin_compact(), ring.end_compact()), clockwise(clockwise), shrink(shrink)
    {
        cost.resize(c.size());
        for (std::size_t i = 0; i < c.size(); ++i) {
            cost[i] = costAt(static_cast<std::int64_t>(i));
        }
    }

    // Each flip removes two coordinates, so an odd `keep` of 5 takes a ring of 6 down to 4. The
    // result keeps more than `keep` when the remaining flips are all barred.
    RectilinearPolygon run(std::size_t keep)
    {
        while (c.size() > keep) {
            const std::int64_t w = static_cast<std::int64_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
            if (cost[static_cast<std::size_t>(w)] == noChange) {
                break;
            }
            if (!flipRectangleIsFree(w)) {
                // Barred, not removed: the entry gets a real cost again if a later flip nearby
                // recomputes it.
                cost[static_cast<std::size_t>(w)] = noChange;
                continue;
            }
            // The cost belongs to edge w, which has a corner at each end, w - 1 and w; this finds
            // the end that gave the minimum.
            const bool previous = flippable(w - 1) && (!flippable(w) || flipCost(w - 1) < flipCost(w));
            std::int64_t r = erasePair(index(previous ? w - 1 : w));
            if (c.size() >= 4) {
                // A flip that lines up two parallel edges leaves a zero-length edge.
                if (at(r) == at(r - 2)) {
                    r = erasePair(index(r - 2));
                } else if (at(r + 1) == at(r - 1)) {
                    r = erasePair(index(r - 1));
                } else if (at(r) == at(r + 2)) {
                    r = erasePair(index(r));
                } else if (at(r + 1) == at(r + 3)) {
                    r = erasePair(index(r + 1));
                }
            }
            if (c.size() < 4) {
                break;
            }
            // The cost at i reads coordinates i - 2 to i + 2, so with the gap between r - 1 and r,
            // the entries that read across it are r - 2 to r + 1.
            for (std::int64_t i = r - 2; i <= r + 1; ++i) {
                cost[index(i)] = costAt(i);
            }
        }
        RectilinearPolygon result;
        result.set_compact(c.begin(), c.end());
        return result;
    }

private:
    [[nodiscard]] std::size_t index(std::int64_t i) const
    {
        // The second modulo is needed because % keeps the sign: with n = 6, -1 becomes 5. As n is
        // even, wrapping also keeps the parity that tells x from y.
        const auto n = static_cast<std::int64_t>(c.size());
        return static_cast<std::size_t>(((i % n) + n) % n);
    }
    [[nodiscard]] std::int64_t at(std::int64_t i) const { return c[index(i)]; }

    // The edge that ends at vertex i.
    [[nodiscard]] IntVector edge(std::int64_t i) const
    {
        // Vertex i is made of coordinates i and i + 1, and vertex i - 1 of i - 1 and i. They share
        // coordinate i, so the edge runs along the other axis.
        const std::int64_t delta = at(i + 1) - at(i - 1);
        return index(i) % 2 == 0 ? IntVector{0, delta} : IntVector{delta, 0};
    }
    [[nodiscard]] IntPoint vertex(std::int64_t i) const
    {
        const auto a = static_cast<std::int32_t>(at(i));
        const auto b = static_cast<std::int32_t>(at(i + 1));
        return index(i) % 2 == 0 ? IntPoint{a, b} : IntPoint{b, a};
    }
    [[nodiscard]] std::int64_t turn(std::int64_t k) const
    {
        const IntVector u = edge(k);
        const IntVector v = edge(k + 1);
        return u.x * v.y - u.y * v.x;
    }
    // On a counterclockwise ring, growing flips the right turns (notches) and shrinking the left
    // turns (protruding corners). A clockwise ring swaps the two.
    [[nodiscard]] bool flippable(std::int64_t k) const { return ((turn(k) < 0) != clockwise) != shrink; }
    [[nodiscard]] std::int64_t flipCost(std::int64_t k) const
    {
        const IntVector u = edge(k);
        const IntVector v = edge(k + 1);
        // Each edge has one zero component, so the sums are signed lengths and the product is the
        // area of the rectangle between the two edges.
        return std::abs(u.x + u.y) * std::abs(v.x + v.y);
    }
    [[nodiscard]] std::int64_t costAt(std::int64_t i) const
    {
        std::int64_t best = noChange;
        if (flippable(i)) {
            best = flipCost(i);
        }
        if (flippable(i - 1)) {
            best = std::min(best, flipCost(i - 1));
        }
        return best;
    }

    // No vertex other than w-2 .. w+1 lies in the rectangle that the flip at w would
    // cut or add (borders included).
    [[nodiscard]] bool flipRectangleIsFree(std::int64_t w) const
    {
        const IntVector a = edge(w - 1);
        const IntVector b = edge(w + 1);
        std::int64_t k = w;
        // Neighbours in opposite directions make a U, whose two corners turn the same way, so both
        // can flip or neither can. In the other branch they make a step, where the corners turn
        // opposite ways and just one can flip.
        if (a.x * b.x + a.y * b.y <= 0) {
            if (!flippable(w - 1)) {
                return true;
            }
            if (squaredLength(b) >= squaredLength(a)) {
                k = w - 1;
            }
        } else {
            const std::int64_t t = turn(w - 1);
            if ((t > 0 && clockwise != shrink) || (t <= 0 && clockwise == shrink)) {
                k = w - 1;
            }
        }
        const IntPoint p = vertex(k - 1);
        const IntPoint q = vertex(k + 1);
        const IntBox box{{std::min(p.x, q.x), std::min(p.y, q.y)}, {std::max(p.x, q.x), std::max(p.y, q.y)}};
        const auto n = static_cast<std::int64_t>(c.size());
        for (std::int64_t j = 0; j < n; ++j) {
            const std::size_t jj = index(j);
            if (jj == index(w - 2) || jj == index(w - 1) || jj == index(w) || jj == index(w + 1)) {
                continue;
            }
            const IntPoint v = vertex(j);
            if (v.x >= box.min.x && v.x <= box.max.x && v.y >= box.min.y && v.y <= box.max.y) {
                return false;
            }
        }
        return true;
    }

    // Erases coordinates k and k+1; returns the index of the coordinate that follows.
    std::int64_t erasePair(std::size_t k)
    {
        if (k + 1 < c.size()) {
            c.erase(c.begin() + static_cast<std::ptrdiff_t>(k), c.begin() + static_cast<std::ptrdiff_t>(k + 2));
            cost.erase(cost.begin() + static_cast<std::ptrdiff_t>(k), cost.begin() + static_cast<std::ptrdiff_t>(k + 2));
            return k < c.size() ? static_cast<std::int64_t>(k) : 0;
        }
        // The pair wraps round the end. Dropping the last and first coordinates leaves a y in
        // front, so both arrays are rotated by one to put x back on even indices: x0 y0 x1 y1 x2
        // y2 without y2 and x0 becomes x1 y1 x2 y0.
        c.pop_back();
        c.erase(c.begin());
        cost.pop_back();
        cost.erase(cost.begin());
        if (!c.empty()) {
            std::rotate(c.begin(), c.begin() + 1, c.end());
            std::rotate(cost.begin(), cost.begin() + 1, cost.end());
        }
        return 0;
    }

    // Coordinates alternate, x at even indices and y at odd ones. `cost` has one entry per
    // coordinate and must be erased and rotated with it.
    std::vector<std::int32_t> c;
    std::vector<std::int64_t> cost;
    bool clockwise;
    bool shrink;
};

// ---- vertex reduction ----------------------------------------------------------------------------

struct ReductionCandidate
{
    std::int64_t cost = noChange;
    IntPoint point;
};

bool rightTurn(const IntVector &u, const IntVector &v)
{
    return u.x * v.y - v.x * u.y < 0;
}

// Rounds one coordinate towards the side the normal points to: 2.3 becomes 3 for a positive
// normal, 2 for a negative one and 2, the nearest, for zero.
std::int32_t roundedOutward(double value, std::int64_t normal)
{
    if (normal > 0) {
        return saturatedInt32(std::ceil(value));
    }
    if (normal < 0) {
        return saturatedInt32(std::floor(value));
    }
    return saturatedInt32(std::round(value));
}

// Rates the cheapest change at p1. A corner turning the way that may be cut costs twice the
// triangle it leaves. Otherwise the edge p1-p2 may collapse into the point where its neighbours,
// extended, meet.
ReductionCandidate reductionCandidate(const IntPoint &p0, const IntPoint &p1, const IntPoint &p2, const IntPoint &p3,
                                      const BoostRing &ring, bool clockwise, bool shrink)
{
    const IntVector e1 = p1 - p0;
    const IntVector e2 = p2 - p1;
    const IntVector e3 = p3 - p2;
    if (cross(e1, e2) == 0) {
        return {0, {}};
    }
    const bool r1 = rightTurn(e1, e2) != clockwise;
    if (r1 != shrink) {
        return {triangleArea2(p0, p1, p2), {}};
    }
    const std::int64_t h = cross(e2, e3);
    // The neighbours must not be parallel, both corners must turn the same way, and the
    // neighbours' directions must differ by less than a right angle, which keeps the meeting point
    // from running far off to the wrong side.
    if (cross(e1, e3) == 0 || h == 0 || ((h < 0) != clockwise) != r1 || dot(e1, e3) <= 0) {
        return {};
    }
    // Solves for the point p2 + s * e3 on the line of e1. With p0 (0,0), p1 (8,0), p2 (10,2) and
    // p3 (14,10), s is -16 / 64 = -0.25, the meeting point is (9,0) and the cost is 2.
    const double s = static_cast<double>(e1.x * (std::int64_t(p0.y) - p2.y) - e1.y * (std::int64_t(p0.x) - p2.x)) /
                     static_cast<double>(cross(e1, e3));
    const double x = p2.x + s * static_cast<double>(e3.x);
    const double y = p2.y + s * static_cast<double>(e3.y);
    const IntVector normal = clockwise != shrink ? IntVector{-e2.y, e2.x} : IntVector{e2.y, -e2.x};
    const IntPoint meeting{roundedOutward(x, normal.x), roundedOutward(y, normal.y)};
    const std::int64_t c1 = cross(e1, meeting - p1);
    const std::int64_t c3 = cross(e3, meeting - p2);
    const bool outside = clockwise ? (c1 >= 0 && c3 >= 0) : (c1 <= 0 && c3 <= 0);
    // Rounding can move the point off both lines, so its side is checked again in integers. A
    // point in or on the ring is refused, and when shrinking no edge is collapsed at all.
    if (shrink || !outside || boost::polygon::contains(ring, toBoost(meeting), true) != shrink) {
        return {noChange, meeting};
    }
    return {triangleArea2(p1, p2, meeting), meeting};
}

} // namespace

// ---- rings ---------------------------------------------------------------------------------------

RectilinearPolygon coarsenRectilinearRing(const RectilinearPolygon &ring, bool clockwise, bool shrink,
                                          std::uint64_t maxVertices)
{
    const std::size_t keep = static_cast<std::size_t>(std::max<std::uint64_t>(maxVertices, 4));
    if (ring.size() <= keep) {
        return ring;
    }
    return CornerFlips(ring, clockwise, shrink).run(keep);
}

bool segmentContainsPoint(const IntegerSegment &segment, const IntPoint &point)
{
    const auto &[a, b] = segment;
    const IntVector d = b - a;
    std::int64_t g = 0;
    std::int64_t h = 0;
    if (d.x != 0 && d.y != 0) {
        if (d.x * (std::int64_t(point.y) - a.y) != (std::int64_t(point.x) - a.x) * d.y) {
            return false;
        }
        g = std::int64_t(point.x) - a.x;
        h = d.x;
    } else if (d.x == 0 && d.y != 0) {
        g = std::int64_t(point.y) - a.y;
        h = d.y;
    } else if (d.y == 0 && d.x != 0) {
        g = std::int64_t(point.x) - a.x;
        h = d.x;
    } else {
        // A segment of zero length contains no point, not even its own.
        return false;
    }
    // The start point itself lies on the segment, whichever way the segment runs.
    if ((g != 0 && (g < 0) != (h < 0)) || std::abs(g) > std::abs(h)) {
        return false;
    }
    const double t = static_cast<double>(g) / static_cast<double>(h);
    // For a vertical or horizontal segment this comparison is what rejects points off its line:
    // (3,5) against (0,0)-(0,10) gives t = 0.5 but x = 0.
    return std::int64_t(a.x) + static_cast<std::int64_t>(std::trunc(t * static_cast<double>(d.x))) == point.x &&
           std::int64_t(a.y) + static_cast<std::int64_t>(std::trunc(t * static_cast<double>(d.y))) == point.y;
}

bool chordCrossesEdge(const IntegerSegment &chord, const IntegerSegment &edge)
{
    // Touching is not crossing. Without this, the ring edges that share an end with the chord
    // could count against it.
    if (segmentContainsPoint(chord, edge.first) || segmentContainsPoint(chord, edge.second) ||
        segmentContainsPoint(edge, chord.first) || segmentContainsPoint(edge, chord.second)) {
        return false;
    }
    return boost::polygon::intersects(BoostSegment(toBoost(edge.first), toBoost(edge.second)),
                                      BoostSegment(toBoost(chord.first), toBoost(chord.second)), false);
}

IntegerRing closeInlets(const IntegerRing &ring, std::int64_t areaLimit, bool clockwise, bool shrink,
                        double chordLimit)
{
    const std::size_t n = ring.size();
    if (n == 0) {
        return {};
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::size_t i = 0; i + 2 < n; ++i) {
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i != 0 || j != n - 1) {
                pairs.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
            }
        }
    }
    // `chordLimit` bounds the squared length. The partition leaves the chosen pairs in no promised
    // order, and the loop below takes them first come, first served, so another algorithm here may
    // close different inlets.
    const auto selectedEnd = std::partition(pairs.begin(), pairs.end(), [&](const auto &pair) {
        return static_cast<double>(squaredLength(ring[pair.first] - ring[pair.second])) < chordLimit;
    });
    std::vector<char> removed(n, 0);
    for (auto it = pairs.begin(); it != selectedEnd; ++it) {
        const auto [i, j] = *it;
        if (removed[i] || removed[j]) {
            continue;
        }
        const IntPoint &a = ring[i];
        const IntPoint &b = ring[j];
        const IntVector d = b - a;
        bool permitted = true;
        for (std::size_t k = i + 1; k < j && permitted; ++k) {
            const bool right = (std::int64_t(ring[k].y) - a.y) * d.x < (std::int64_t(ring[k].x) - a.x) * d.y;
            // All vertices between i and j must lie on the side where cutting them off moves the
            // outline the permitted way. One exactly on the chord counts as left.
            permitted = (right != clockwise) == shrink;
        }
        if (!permitted) {
            continue;
        }
        bool crossed = false;
        for (std::size_t k = 0; k < n && !crossed; ++k) {
            if (k >= i && k <= j) {
                continue;
            }
            crossed = chordCrossesEdge({a, b}, {ring[k], ring[(k + 1) % n]});
        }
        // The limit is compared with twice the area cut off. The tests use the input ring,
        // including vertices already marked as removed.
        if (crossed || std::abs(shoelace(ring, i, j)) > areaLimit) {
            continue;
        }
        for (std::size_t k = i + 1; k < j; ++k) {
            removed[k] = 1;
        }
    }
    IntegerRing result;
    result.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (!removed[k]) {
            result.push_back(ring[k]);
        }
    }
    return result;
}

IntegerRing reduceRingVertices(const IntegerRing &ring, bool clockwise, bool shrink, std::uint64_t maxVertices)
{
    IntegerRing r = removeCollinearPoints(ring);
    if (r.size() <= maxVertices || r.size() <= 3) {
        return r;
    }
    const std::size_t keep = static_cast<std::size_t>(std::max<std::uint64_t>(maxVertices, 3));
    const auto at = [&](std::int64_t i) -> const IntPoint & {
        const auto m = static_cast<std::int64_t>(r.size());
        return r[static_cast<std::size_t>(((i % m) + m) % m)];
    };
    const auto candidateAt = [&](std::int64_t i) {
        return reductionCandidate(at(i - 1), at(i), at(i + 1), at(i + 2), toBoostRing(r), clockwise, shrink);
    };
    std::vector<ReductionCandidate> candidates;
    candidates.reserve(r.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        candidates.push_back(candidateAt(static_cast<std::int64_t>(i)));
    }
    while (r.size() > keep) {
        const auto best = std::min_element(candidates.begin(), candidates.end(), [](const auto &u, const auto &v) {
            if (u.cost != v.cost) {
                return u.cost < v.cost;
            }
            return lessXY(u.point, v.point);
        });
        if (best->cost == noChange) {
            break;
        }
        const auto k = static_cast<std::int64_t>(best - candidates.begin());
        const IntPoint point = best->point;
        const IntVector u = at(k) - at(k - 1);
        const IntVector v = at(k + 1) - at(k);
        // Repeats the choice made in reductionCandidate, whose result does not say which of the
        // two changes it rated; the conditions must stay in step.
        const bool removal = cross(u, v) == 0 || (rightTurn(u, v) != clockwise) != shrink;
        if (!removal) {
            // The meeting point replaces p2 and the erase below drops p1. The modulo covers k as
            // the last index, where p2 is vertex 0.
            r[static_cast<std::size_t>(k + 1) % r.size()] = point;
        }
        r.erase(r.begin() + k);
        candidates.erase(candidates.begin() + k);
        const auto m = static_cast<std::int64_t>(r.size());
        // Candidate i reads vertices i - 1 to i + 2. A removal affects k - 2 to k; a collapse also
        // changes the vertex now at k, which candidate k + 1 reads too.
        for (std::int64_t i = k - 2; i <= (removal ? k : k + 1); ++i) {
            candidates[static_cast<std::size_t>(((i % m) + m) % m)] = candidateAt(i);
        }
    }
    return r;
}

IntegerRing coarsenRing(const IntegerRing &ring, std::int64_t areaLimit, bool shrink, std::uint64_t maxVertices,
                        double chordLimit)
{
    if (ring.empty()) {
        return {};
    }
    bool clockwise = false;
    if (ring.size() > 2) {
        const std::int64_t area = shoelace(ring, 0, ring.size() - 1);
        if (area < 0) {
            // Only clockwise rings can vanish here. With a limit of 1500, a clockwise 20 by 30
            // rectangle (-1200) is dropped, while the same rectangle counterclockwise stays.
            if (areaLimit >= -area) {
                return {};
            }
            clockwise = true;
        }
    }
    return reduceRingVertices(closeInlets(ring, areaLimit, clockwise, shrink, chordLimit), clockwise, shrink,
                              maxVertices);
}

// ---- polygons --------------------------------------------------------------------------------------

RectilinearPolygonWithHoles coarsenPolygonWithHoles(const RectilinearPolygonWithHoles &polygon, std::int64_t,
                                                    bool shrink, std::uint64_t maxVertices, double)
{
    // Each ring's direction comes from its own area sign, so holes may run either way.
    const auto clockwise = [](const RectilinearPolygon &ring) { return doubledSignedArea90(ring) < 0; };
    RectilinearPolygonWithHoles result;
    result.outer = coarsenRectilinearRing(polygon.outer, clockwise(polygon.outer), shrink, maxVertices);
    for (const RectilinearPolygon &hole : polygon.holes) {
        RectilinearPolygon coarse = coarsenRectilinearRing(hole, clockwise(hole), !shrink, maxVertices);
        if (coarse.size() != 0) {
            result.holes.push_back(std::move(coarse));
        }
    }
    return result;
}

IntegerPolygon coarsenPolygonWithHoles(const IntegerPolygon &polygon, std::int64_t areaLimit, bool shrink,
                                       std::uint64_t maxVertices, double chordLimit)
{
    IntegerPolygon result;
    result.outer = coarsenRing(polygon.outer, areaLimit, shrink, maxVertices, chordLimit);
    for (const IntegerRing &hole : polygon.holes) {
        // Shrinking a hole grows the polygon, hence the inverted flag.
        IntegerRing coarse = coarsenRing(hole, areaLimit, !shrink, maxVertices, chordLimit);
        if (!coarse.empty()) {
            result.holes.push_back(std::move(coarse));
        }
    }
    return result;
}

std::int64_t coarseningAreaLimit(double s)
{
    // Compared with doubled areas, so s = 1 allows a true area of 750. The cast drops the
    // fraction.
    return static_cast<std::int64_t>(1500.0 * s);
}

double coarseningChordLimit(double s)
{
    // A squared length: with s = 1, a chord of 31 passes (961) and one of 32 does not (1024).
    return 1000.0 * s;
}

IntegerPolygon simplifiedPartPolygon(const IntegerPolygon &polygon, double s)
{
    return coarsenPolygonWithHoles(simplifyPolygonWithHoles(polygon), coarseningAreaLimit(s), false,
                                   coarseningMaxVertices, coarseningChordLimit(s));
}

RectilinearPolygonWithHoles simplifiedPartPolygon90(const IntegerPolygon &polygon, double s)
{
    return coarsenPolygonWithHoles(rectilinearPolygonOf(toPolygon90WithHoles(polygon, false)), coarseningAreaLimit(s),
                                   false, coarseningMaxVertices, coarseningChordLimit(s));
}

} // namespace vngeo::d2
