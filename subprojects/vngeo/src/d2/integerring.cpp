#include "d2/integerring.hpp"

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
    if (cross(p - s, e - s) != 0) {
        return false;
    }
    return std::min(s.x, e.x) <= p.x && p.x <= std::max(s.x, e.x) && std::min(s.y, e.y) <= p.y &&
           p.y <= std::max(s.y, e.y);
}

namespace {

using BoostPointData = boost::polygon::point_data<std::int32_t>;
using BoostSegment = boost::polygon::segment_data<std::int32_t>;

struct EdgeRecord
{
    std::int32_t index;
    IntPoint start;
    IntPoint end;

    [[nodiscard]] std::int32_t minX() const { return std::min(start.x, end.x); }
    [[nodiscard]] std::int32_t maxX() const { return std::max(start.x, end.x); }
};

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
    const std::size_t n = ring.size();
    if (n == 0) {
        return std::nullopt;
    }
    std::vector<EdgeRecord> edges;
    edges.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [start, end] = ringEdge(ring, static_cast<std::uint32_t>(i));
        edges.push_back({static_cast<std::int32_t>(i), start, end});
    }
    std::sort(edges.begin(), edges.end(), [](const EdgeRecord &a, const EdgeRecord &b) { return a.minX() < b.minX(); });
    const auto successor = [n](std::int32_t k) { return static_cast<std::size_t>(k) + 1 == n ? 0 : k + 1; };
    for (std::size_t a = 0; a < n; ++a) {
        const EdgeRecord &edgeA = edges[a];
        for (std::size_t b = a + 1; b < n; ++b) {
            const EdgeRecord &edgeB = edges[b];
            if (successor(edgeA.index) == edgeB.index || successor(edgeB.index) == edgeA.index) {
                continue;
            }
            if (edgeA.maxX() < edgeB.minX()) {
                break;
            }
            if (segmentsTouch({edgeA.start, edgeA.end}, {edgeB.start, edgeB.end})) {
                const auto i = static_cast<std::size_t>(edgeA.index);
                const auto j = static_cast<std::size_t>(edgeB.index);
                return std::make_pair(std::min(i, j), std::max(i, j));
            }
        }
    }
    return std::nullopt;
}

bool isSimpleRing(const IntegerRing &ring)
{
    return !firstMeetingEdges(ring).has_value();
}

void mirrorPositionSequence(PositionEntries &entries)
{
    if (entries.empty()) {
        return;
    }
    const std::int64_t last = entries.back().position;
    for (PositionEntry &e : entries) {
        e.position = last - e.position;
    }
    std::reverse(entries.begin(), entries.end());
    std::rotate(entries.begin(), entries.begin() + 1, entries.end());
}

} // namespace vngeo::d2
