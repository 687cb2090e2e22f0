#include "d2/ringsimplification.hpp"

#include "d2/integerring.hpp"
#include "d2/looprepair.hpp"
#include "d2/looprules.hpp"

#include <boost/polygon/polygon.hpp>

#include <algorithm>
#include <cstdint>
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
    return {ring, std::vector<boost::no_property>(ring.size())};
}

} // namespace

IntPoint crossingPoint(const IntegerSegment &a, const IntegerSegment &b)
{
    if (a.first == b.first || a.first == b.second) {
        return a.first;
    }
    if (a.second == b.first || a.second == b.second) {
        return a.second;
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
    for (const auto &[index, piece] : pieces) {
        (index == 0 ? ofA : ofB).push_back(piece);
    }
    if (pieces.size() == 3) {
        const std::vector<BoostSegment> &split = ofA.size() == 2 ? ofA : ofB;
        const IntPoint l0 = low(split[0]);
        const IntPoint h0 = high(split[0]);
        const IntPoint l1 = low(split[1]);
        const IntPoint h1 = high(split[1]);
        return (h0 == l1 || h0 == h1) ? h0 : l0;
    }
    const auto isEndOfB = [&](const IntPoint &p) {
        return std::any_of(ofB.begin(), ofB.end(), [&](const BoostSegment &s) { return low(s) == p || high(s) == p; });
    };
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
    return repaired ? repaired->points : ring;
}

IntegerRing toSimpleRing(const IntegerRing &ring)
{
    if (isSimpleRing(ring)) {
        return ring;
    }
    if (ring.size() > 2 && doubledSignedArea(ring) > 0) {
        return simplifyPositiveRing(ring);
    }
    IntegerRing reversed(ring.rbegin(), ring.rend());
    IntegerRing result = simplifyPositiveRing(reversed);
    std::reverse(result.begin(), result.end());
    return result;
}

} // namespace vngeo::d2
