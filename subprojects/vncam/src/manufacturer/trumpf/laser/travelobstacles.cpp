// Cut polygons as travel obstacles: a convex outline around the part grown by a safety
// margin, a wider outline whose corners become the nodes of the travel graph, and the
// nodes that the new outline covers taken out of the graph.

#include "integerrings.hpp"
#include "sheetprogrambuilder.hpp"

#include <boost/polygon/polygon.hpp>
#include <d2/integerring.hpp>

#include <algorithm>

namespace vncam::manufacturer::trumpf::laser {

using vngeo::d2::IntegerRing;
using vngeo::d2::IntPoint;

namespace {

namespace bp = boost::polygon;

// The set-packed form of a node: x in the high, y in the low 32 bits.
std::uint64_t packed(IntPoint p)
{
    return (std::uint64_t(std::uint32_t(p.x)) << 32) | std::uint32_t(p.y);
}

// The outline grown by the margin, read back as plain rings (holes joined into them).
std::vector<IntegerRing> grownRings(const std::vector<IntegerSetPoint> &outline, bp::direction_1d winding,
                                    std::int32_t margin)
{
    IntegerPolygonSet set;
    set.insert_vertex_sequence(outline.begin(), outline.end(), winding, false);
    set.resize(margin);
    std::vector<bp::polygon_data<std::int32_t>> pieces;
    set.get(pieces);
    std::vector<IntegerRing> rings;
    rings.reserve(pieces.size());
    for (const auto &piece : pieces) {
        IntegerRing ring;
        for (auto it = piece.begin(); it != piece.end(); ++it) {
            ring.push_back({it->x(), it->y()});
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

std::array<std::int32_t, 4> boxOf(const IntegerRing &ring)
{
    std::array<std::int32_t, 4> box{ring.front().x, ring.front().y, ring.front().x, ring.front().y};
    for (const IntPoint &p : ring) {
        box[0] = std::min(box[0], p.x);
        box[1] = std::min(box[1], p.y);
        box[2] = std::max(box[2], p.x);
        box[3] = std::max(box[3], p.y);
    }
    return box;
}

} // namespace

void SheetProgramBuilder::markPolygonCut(std::uint32_t polygon, std::int32_t cutValue, bool registerObstacle)
{
    polygonCut[polygon] = true;
    polygonCutValue[polygon] = cutValue;
    vngeo::d1::IndexRanges().swap(cutIntervals[polygon]);
    currentPolygon = static_cast<std::int32_t>(polygon);
    if (registerObstacle) {
        registerTravelObstacle(polygon);
    }
}

void SheetProgramBuilder::registerTravelObstacle(std::uint32_t polygon)
{
    if (!qualifiesAsObstacle(polygon)) {
        return;
    }
    // A part held by microjoints tilts less: a narrower margin suffices.
    const std::int32_t margin = partHandler->microjointPositions[polygon].empty() ? 30 : 15;
    const std::vector<IntPoint> outline = integerOutline(partHandler->polygons[polygon]);
    std::vector<IntegerSetPoint> points;
    points.reserve(outline.size());
    for (const IntPoint &p : outline) {
        points.emplace_back(p.x, p.y);
    }
    const IntegerRing ring(outline.begin(), outline.end());
    const bp::direction_1d winding =
        outline.size() <= 2 || vngeo::d2::doubledSignedArea(ring) >= 0 ? bp::COUNTERCLOCKWISE : bp::CLOCKWISE;
    const std::vector<IntegerRing> inner = grownRings(points, winding, margin);
    const std::vector<IntegerRing> outer = grownRings(points, winding, margin + 3);
    if (inner.empty() || outer.empty()) {
        return;
    }
    const IntegerRing hull = convexHullOfRings(inner);
    const IntegerRing outerHull = convexHullOfRings(outer);

    for (std::size_t i = 0; i < travelNodes.size(); ++i) {
        if (travelNodeValid[i] && locateInRing(hull, travelNodes[i]) != RingLocation::outside) {
            travelNodeValid[i] = false;
        }
    }
    for (const IntPoint &p : outerHull) {
        if (!isOnSheet(p) || travelNodeSet.contains(packed(p))) {
            continue;
        }
        const bool covered = std::any_of(obstacles.begin(), obstacles.end(), [&](const TravelObstacle &o) {
            return locateInRing(o.outline, p) != RingLocation::outside;
        });
        if (!covered) {
            travelNodeSet.insert(packed(p));
            travelNodes.push_back(p);
            travelNodeValid.push_back(true);
        }
    }
    obstacles.push_back({boxOf(hull), hull, outerHull, static_cast<std::int32_t>(polygon)});
    travelPending = true;
}

} // namespace vncam::manufacturer::trumpf::laser
