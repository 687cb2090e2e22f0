/*
 * Turns integer rings into rings with axis-parallel edges only, and those into Boost's compact
 * form. Two right triangles over each oblique edge are taken away to shrink the region or added to
 * grow it, and the largest piece that results is kept. toPolygon90 then cuts loops, drops
 * collinear points and restores the sense of the input ring. toPolygon90WithHoles applies this to
 * the outer ring and, with the flag reversed, to the holes.
 */
#include "nesting/intpolygon/rectilinear.hpp"

#include "intpolygon/intring.hpp"
#include "intpolygon/polygonsets.hpp"

#include <algorithm>

namespace vngeo::d2 {

using namespace Internal;
using namespace boost::polygon::operators;

namespace {

Polygon90 compactForm(const IntegerRing &ring)
{
    const std::vector<std::int32_t> coordinates = compactRectilinearCoordinates(ring);
    Polygon90 polygon;
    polygon.set_compact(coordinates.begin(), coordinates.end());
    return polygon;
}

// Cuts off loops at repeated vertices, the smaller loop each time, until none is left.
IntegerRing withoutLoops(IntegerRing ring)
{
    while (true) {
        const auto [first, last] = findLoopToCut(ring);
        if (first == ring.size()) {
            return ring;
        }
        if (first < last) {
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(first), ring.begin() + static_cast<std::ptrdiff_t>(last));
        } else {
            // Here the loop to cut runs over the ring's end, so the stretch from last up to first
            // is what stays. In the other case first 2 and last 5 erase the vertices 2, 3 and 4.
            ring = IntegerRing(ring.begin() + static_cast<std::ptrdiff_t>(last), ring.begin() + static_cast<std::ptrdiff_t>(first));
        }
    }
}

} // namespace

// Sums over the compact coordinates, which alternate between x and y. The rectangle 4 by 3 at the
// origin has the coordinates 0, 0, 4, 3: the terms are 0, 12, 12 and 0, so the result is 24,
// positive for counter-clockwise. The products are formed in 64 bits.
std::int64_t doubledSignedArea90(const Polygon90 &polygon)
{
    const std::vector<std::int32_t> c(polygon.begin_compact(), polygon.end_compact());
    const std::size_t n = c.size();
    if (n < 4) {
        return 0;
    }
    std::int64_t sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t next = c[(k + 1) % n];
        const std::int64_t difference = std::int64_t(c[k]) - c[(k + 2) % n];
        sum += k % 2 == 0 ? next * difference : -next * difference;
    }
    return sum;
}

IntegerRing rectilinearRing(const IntegerRing &ring, bool shrink)
{
    PolygonSet steps;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto [p, q] = ringEdge(ring, static_cast<std::uint32_t>(i));
        // For the edge from (0, 0) to (4, 3) the corners are (4, 0) and (0, 3). The triangles lie
        // on either side of the edge, so one of them matters for shrinking and the other for
        // growing.
        if (p.x != q.x && p.y != q.y) {
            insertRing(steps, {p, {q.x, p.y}, q});
            insertRing(steps, {p, {p.x, q.y}, q});
        }
    }
    PolygonSet region = ringSet(ring);
    if (shrink) {
        region -= steps;
    } else {
        region |= steps;
    }
    const std::vector<IntegerRing> pieces = ringsOf(region);
    const IntegerRing *best = nullptr;
    std::int64_t bestArea = 0;
    for (const IntegerRing &piece : pieces) {
        const std::int64_t area = std::abs(doubledSignedArea(piece));
        // The first piece is taken even with area 0; on equal areas the earlier piece stays.
        if (!best || area > bestArea) {
            best = &piece;
            bestArea = area;
        }
    }
    return best ? *best : IntegerRing{};
}

Polygon90 toPolygon90(const IntegerRing &ring, bool shrink)
{
    const IntegerRing rectilinear = removeCollinearPoints(withoutLoops(rectilinearRing(ring, shrink)));
    Polygon90 compact = compactForm(rectilinear);
    const int wanted = ringOrientation(ring);
    const std::int64_t area = doubledSignedArea90(compact);
    const int actual = area > 0 ? 1 : (area < 0 ? -1 : 0);
    // The pieces come counter-clockwise out of the set, so a clockwise input ring is compacted
    // again from its vertices in reverse.
    if (wanted != actual) {
        compact = compactForm(IntegerRing(rectilinear.rbegin(), rectilinear.rend()));
    }
    return compact;
}

Polygon90WithHoles toPolygon90WithHoles(const IntegerPolygon &polygon, bool shrink)
{
    const Polygon90 outer = toPolygon90(polygon.outer, shrink);
    std::vector<Polygon90> holes;
    holes.reserve(polygon.holes.size());
    for (const IntegerRing &hole : polygon.holes) {
        Polygon90 compact = toPolygon90(hole, !shrink);
        // A hole that vanished on the way is left out.
        if (compact.size() > 0) {
            holes.push_back(std::move(compact));
        }
    }
    Polygon90WithHoles result;
    result.set_compact(outer.begin_compact(), outer.end_compact());
    result.set_holes(holes.begin(), holes.end());
    return result;
}

} // namespace vngeo::d2
