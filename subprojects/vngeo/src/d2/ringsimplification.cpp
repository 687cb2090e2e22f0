/*
 * Finds where two integer segments meet and turns self-crossing integer rings into simple ones.
 * The crossing search takes a shared end point first, then 128-bit arithmetic for far-apart
 * coordinates, and otherwise the polygon library. Ring repair and the crossing graph both wrap the
 * ring as a loop without edge properties and hand it to the shared loop templates under the
 * integer rules. Repair works on rings of positive signed area, so other rings are reversed before
 * it and reversed back afterwards.
 */
#include "vngeo/d2/ringsimplification.hpp"

#include "vngeo/d2/integerring.hpp"
#include "d2/looprepair.hpp"
#include "d2/looprules.hpp"

#include <boost/polygon/polygon.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace vngeo::d2 {

using namespace Internal;

namespace {

using BoostPointData = boost::polygon::point_data<std::int32_t>;
using BoostSegment = boost::polygon::segment_data<std::int32_t>;
using PlainLoop = Loop<IntPoint, boost::no_property>;

PlainLoop loopOf(const IntegerRing &ring)
{
    // The second vector runs parallel to the points, so it needs one entry per point even though
    // the entries carry no data.
    return {ring, std::vector<boost::no_property>(ring.size())};
}

// Two segments whose end points lie 2^31 or more apart in x or in y: the polygon library
// takes differences of their coordinates in 32 bits, where those overflow.
bool spanHalfTheGrid(const IntegerSegment &a, const IntegerSegment &b)
{
    const auto span = [](std::int32_t p, std::int32_t q, std::int32_t r, std::int32_t s) {
        // Widening the maximum first makes the subtraction 64-bit: -1073741824 and 1073741824 give
        // 2147483648, one above the limit, instead of overflowing.
        return std::int64_t(std::max({p, q, r, s})) - std::min({p, q, r, s});
    };
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    return span(a.first.x, a.second.x, b.first.x, b.second.x) > limit ||
           span(a.first.y, a.second.y, b.first.y, b.second.y) > limit;
}

// floor(n / d) for d other than 0.
__extension__ __int128 floorQuotient(__int128 n, __int128 d)
{
    const __int128 q = n / d;
    // Division truncates toward zero, so an inexact negative quotient is one too high: -7 / 2
    // gives -3 with a remainder, and becomes -4.
    return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

// crossingPoint of touching segments that span half the grid, in 128-bit
// arithmetic: an end point of one that lies on the other, else the crossing of their
// lines, each coordinate rounded down as the polygon library does.
IntPoint crossingPointOfLongSegments(const IntegerSegment &a, const IntegerSegment &b)
{
    // These end point tests must precede the division below: they catch touching parallel
    // segments, for which the denominator would be 0.
    for (const IntPoint &p : {b.first, b.second}) {
        if (isPointOnSegment(p, a.first, a.second)) {
            return p;
        }
    }
    for (const IntPoint &p : {a.first, a.second}) {
        if (isPointOnSegment(p, b.first, b.second)) {
            return p;
        }
    }
    __extension__ using Wide = __int128;
    const IntVector da = a.second - a.first;
    const IntVector db = b.second - b.first;
    const IntVector w = b.first - a.first;
    // Not parallel: parallel segments that touch share a point that is an end point of one.
    const Wide denominator = Wide(da.x) * db.y - Wide(da.y) * db.x;
    const Wide numerator = Wide(w.x) * db.y - Wide(w.y) * db.x;
    const auto along = [&](std::int32_t start, std::int64_t d) {
        // Multiplying before dividing keeps the fraction until the single rounding. For
        // (0,0)-(3,3) and (0,3)-(3,0) the numerator is -9 and the denominator -18, so x is 0 +
        // floor(-27 / -18) = 1, and y likewise.
        return static_cast<std::int32_t>(start + floorQuotient(Wide(d) * numerator, denominator));
    };
    return {along(a.first.x, da.x), along(a.first.y, da.y)};
}

} // namespace

IntPoint crossingPoint(const IntegerSegment &a, const IntegerSegment &b)
{
    // A shared end point is returned exactly, without rounding; if the segments share both ends,
    // a.first wins.
    if (a.first == b.first || a.first == b.second) {
        return a.first;
    }
    if (a.second == b.first || a.second == b.second) {
        return a.second;
    }
    if (spanHalfTheGrid(a, b)) {
        return crossingPointOfLongSegments(a, b);
    }
    const std::vector<BoostSegment> input{
        BoostSegment(BoostPointData(a.first.x, a.first.y), BoostPointData(a.second.x, a.second.y)),
        BoostSegment(BoostPointData(b.first.x, b.first.y), BoostPointData(b.second.x, b.second.y))};
    std::vector<std::pair<std::size_t, BoostSegment>> pieces;
    boost::polygon::intersect_segments(pieces, input.begin(), input.end());
    const auto point = [](const BoostPointData &p) { return IntPoint{p.x(), p.y()}; };
    const auto low = [&point](const BoostSegment &s) { return point(boost::polygon::low(s)); };
    const auto high = [&point](const BoostSegment &s) { return point(boost::polygon::high(s)); };

    std::vector<BoostSegment> ofA;
    std::vector<BoostSegment> ofB;
    // The library tags each piece with the index of its input segment, so 0 means a and 1 means b.
    for (const auto &[index, piece] : pieces) {
        (index == 0 ? ofA : ofB).push_back(piece);
    }
    // Three pieces mean that one segment was cut in two by an end of the other, so the answer is
    // the point its two halves share.
    if (pieces.size() == 3) {
        const std::vector<BoostSegment> &split = ofA.size() == 2 ? ofA : ofB;
        const IntPoint l0 = low(split[0]);
        const IntPoint h0 = high(split[0]);
        const IntPoint l1 = low(split[1]);
        const IntPoint h1 = high(split[1]);
        // The halves may come in either order: (0,0)-(2,0) then (2,0)-(5,0) matches h0 with l1,
        // while the reverse order matches neither test and leaves l0, again (2,0).
        return (h0 == l1 || h0 == h1) ? h0 : l0;
    }
    const auto isEndOfB = [&](const IntPoint &p) {
        return std::any_of(ofB.begin(), ofB.end(), [&](const BoostSegment &s) { return low(s) == p || high(s) == p; });
    };
    // Candidates are cut points of a, accepted only if a piece of b also ends there. Where the
    // next piece starts at this one's high end, that joint is tried; otherwise the low end is,
    // which also finds the joint when two pieces arrive in reverse order.
    for (std::size_t k = 0; k < ofA.size(); ++k) {
        const IntPoint candidate =
            k + 1 < ofA.size() && low(ofA[k + 1]) == high(ofA[k]) ? high(ofA[k]) : low(ofA[k]);
        if (isEndOfB(candidate)) {
            return candidate;
        }
    }
    return ofB.empty() ? a.first : low(ofB.back());
}

CrossingGraph crossingGraph(const IntegerRing &ring)
{
    const PlainLoop loop = loopOf(ring);
    return graphOfPieces<IntegerLoopRules, boost::no_property>(splitAllCrossings<IntegerLoopRules, boost::no_property>(
        loopEdges<IntegerLoopRules>(loop), splitLimit(ring.size())));
}

IntegerRing simplifyPositiveRing(const IntegerRing &ring)
{
    const auto repaired = repairPositiveLoop<IntegerLoopRules, boost::no_property>(
        loopOf(ring), [](const PlainLoop &loop) { return isSimpleRing(loop.points); });
    // When the repair yields no loop, the input comes back unchanged, so a caller can't infer from
    // a returned ring that it is simple.
    return repaired ? repaired->points : ring;
}

IntegerRing toSimpleRing(const IntegerRing &ring)
{
    // A ring that is already simple keeps its points, starting point and direction, whatever the
    // sign of its area.
    if (isSimpleRing(ring)) {
        return ring;
    }
    if (ring.size() > 2 && doubledSignedArea(ring) > 0) {
        return simplifyPositiveRing(ring);
    }
    // Rings with negative or zero area, and those of fewer than three points, take this path. The
    // bow tie (0,0), (2,2), (2,0), (0,2) has doubled area 0 - 4 + 4 + 0 = 0 and so is reversed
    // too.
    IntegerRing reversed(ring.rbegin(), ring.rend());
    IntegerRing result = simplifyPositiveRing(reversed);
    // Undoes the first reversal, so that a clockwise input isn't handed back counterclockwise.
    std::reverse(result.begin(), result.end());
    return result;
}

} // namespace vngeo::d2
