/*
 * Checks that every ring has at least three points, that outer rings run counter-clockwise and
 * holes clockwise, and that no two edges cross. The edges of all polygons are collected in one
 * list while the rings are checked, so the crossing search at the end also finds crossings between
 * different polygons. Problems are reported through vnstd::checkFailed with the caller's `where`.
 */
#include "intpolygon/intchecks.hpp"

#include "intpolygon/intring.hpp"


#include <algorithm>
#include <cstdint>
#include <string>

namespace vngeo::d2 {

namespace {

std::string pointText(IntPoint p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// The sign of (b - a) x (c - a), exact.
int orientation(IntPoint a, IntPoint b, IntPoint c)
{
    // Widened before subtracting, as the difference of two 32-bit coordinates can need 33 bits.
    const std::int64_t d = (std::int64_t(b.x) - a.x) * (std::int64_t(c.y) - a.y) -
                           (std::int64_t(b.y) - a.y) * (std::int64_t(c.x) - a.x);
    return (d > 0) - (d < 0);
}

// An edge with the index of its polygon, which is kept for the failure message.
struct RingEdge
{
    IntPoint from;
    IntPoint to;
    std::size_t polygon;
};

} // namespace

void checkIntegerPolygons(const std::vector<IntegerPolygon> &polygons, std::string_view where)
{
    std::vector<RingEdge> edges;
    std::vector<vnstd::CheckBox> boxes;
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        const IntegerPolygon &polygon = polygons[k];
        for (std::size_t r = 0; r <= polygon.holes.size(); ++r) {
            const IntegerRing &ring = r == 0 ? polygon.outer : polygon.holes[r - 1];
            const std::string name =
                "polygon " + std::to_string(k) + (r == 0 ? " outer ring" : " hole " + std::to_string(r - 1));
            if (ring.size() < 3) {
                vnstd::checkFailed(where, name + " has fewer than three points");
            }
            const std::int64_t area = doubledSignedArea(ring);
            // A ring with zero area fails in either role.
            if (r == 0 ? area <= 0 : area >= 0) {
                vnstd::checkFailed(where, name + (r == 0 ? " is not counter-clockwise" : " is not clockwise"));
            }
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const IntPoint p = ring[i], q = ring[(i + 1) % ring.size()];
                edges.push_back({p, q, k});
                // boxes[i] must stay the box of edges[i], because the search below hands box
                // indices back as edge indices.
                boxes.push_back({double(std::min(p.x, q.x)), double(std::min(p.y, q.y)), double(std::max(p.x, q.x)),
                                 double(std::max(p.y, q.y))});
            }
        }
    }
    // Both products must be negative: each edge has its ends strictly on opposite sides of the
    // other. Neighbouring edges that share a point, touching edges and collinear overlaps give a
    // zero and pass. (0, 0) - (4, 4) and (0, 4) - (4, 0) give -1 twice and are reported.
    const auto crossing = vnstd::firstCrossingPair(boxes, [&](std::size_t i, std::size_t j) {
        const RingEdge &e = edges[i], &g = edges[j];
        return orientation(e.from, e.to, g.from) * orientation(e.from, e.to, g.to) < 0 &&
               orientation(g.from, g.to, e.from) * orientation(g.from, g.to, e.to) < 0;
    });
    if (crossing) {
        const RingEdge &e = edges[crossing->first], &g = edges[crossing->second];
        vnstd::checkFailed(where, "the edge " + pointText(e.from) + " - " + pointText(e.to) + " of polygon " +
                        std::to_string(e.polygon) + " crosses the edge " + pointText(g.from) + " - " +
                        pointText(g.to) + " of polygon " + std::to_string(g.polygon));
    }
}

} // namespace vngeo::d2
