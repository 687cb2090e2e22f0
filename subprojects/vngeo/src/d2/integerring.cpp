#include "vngeo/d2/integerring.hpp"
#include "d2/edgesweep.hpp"

#include <boost/polygon/polygon.hpp>

#include <algorithm>
#include <vector>

namespace vngeo::d2 {

IntegerSegment ringEdge(const IntegerRing &ring, std::uint32_t i)
{
    const std::size_t next = i + 1 == ring.size() ? 0 : i + 1;
    return {ring[i], ring[next]};
}

bool isPointOnSegment(const IntPoint &p, const IntPoint &s, const IntPoint &e)
{
    // The cross product is twice the area of the triangle (s, p, e), which lies on the grid:
    // below the square of the grid's side, 2^64, in magnitude. Its products may leave signed
    // 64 bits there, so it is taken modulo 2^64, in unsigned arithmetic, where it is 0
    // exactly when it is 0.
    const IntVector u = p - s;
    const IntVector v = e - s;
    using Unsigned = std::uint64_t;
    return Unsigned(u.x) * Unsigned(v.y) == Unsigned(u.y) * Unsigned(v.x) && std::min(s.x, e.x) <= p.x &&
           p.x <= std::max(s.x, e.x) && std::min(s.y, e.y) <= p.y && p.y <= std::max(s.y, e.y);
}

namespace {

using BoostPointData = boost::polygon::point_data<std::int32_t>;
using BoostSegment = boost::polygon::segment_data<std::int32_t>;

BoostSegment boostSegment(const IntegerSegment &s)
{
    return {BoostPointData(s.first.x, s.first.y), BoostPointData(s.second.x, s.second.y)};
}

} // namespace

bool segmentsTouch(const IntegerSegment &a, const IntegerSegment &b)
{
    const auto &[aStart, aEnd] = a;
    const auto &[bStart, bEnd] = b;
    if (isPointOnSegment(bStart, aStart, aEnd) || isPointOnSegment(bEnd, aStart, aEnd) ||
        isPointOnSegment(aStart, bStart, bEnd) || isPointOnSegment(aEnd, bStart, bEnd)) {
        return true;
    }
    // A zero-length segment meets another only at its point, which the end point test
    // has answered.
    if (aStart == aEnd || bStart == bEnd) {
        return false;
    }
    return boost::polygon::intersects(boostSegment(a), boostSegment(b), true);
}

std::optional<std::pair<std::size_t, std::size_t>> firstMeetingEdges(const IntegerRing &ring)
{
    const auto edgeAt = [&ring](std::uint32_t i) { return ringEdge(ring, i); };
    const auto xOf = [](const IntPoint &p) { return p.x; };
    const auto touch = [](const IntegerSegment &a, const IntegerSegment &b) { return segmentsTouch(a, b); };
    return sweep::firstMeetingEdges(ring.size(), edgeAt, xOf, touch, decltype(IntPoint::x){0});
}

bool isSimpleRing(const IntegerRing &ring)
{
    return !firstMeetingEdges(ring).has_value();
}

std::int64_t doubledSignedArea(const IntegerRing &ring)
{
    const std::size_t n = ring.size();
    if (n < 3) {
        return 0;
    }
    // Relative to the first point: the same sum with smaller products.
    const IntPoint o = ring.front();
    std::int64_t sum = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        sum += cross(ring[i] - o, ring[i + 1] - o);
    }
    return sum;
}

void mirrorPositionSequence(EdgeOrigins &origins)
{
    if (origins.empty()) {
        return;
    }
    const std::int64_t last = origins.back().segmentIndex;
    for (EdgeOrigin &e : origins) {
        e.segmentIndex = last - e.segmentIndex;
    }
    std::reverse(origins.begin(), origins.end());
    std::rotate(origins.begin(), origins.begin() + 1, origins.end());
}

} // namespace vngeo::d2
