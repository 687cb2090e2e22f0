/*
 * Turns polygon regions into the forms the area tests compare: Areas, brepkit's plain rings, and
 * text requests for the shapely reference. A test collects definitions and questions in one list
 * of lines, sends it through askOracle and reads the answers in the order asked. Definitions go
 * before the questions that name them, and a later batch has to repeat them.
 */
#include "areatestshapes.hpp"

#include "shapelyrun.hpp"

#include "vngeo/d2/path.hpp"

namespace areatest {

Area areaOf(const InnerOuterPolygon &r)
{
    return vngeo::d2::createArea(r);
}

Area areaOf(const std::vector<InnerOuterPolygon> &regions)
{
    return vngeo::d2::createArea(regions);
}

brepkit::PlainRegion plainRings(const std::vector<InnerOuterPolygon> &regions)
{
    brepkit::PlainRegion rings;
    const auto add = [&](const Polygon &p) {
        // Only each segment's start is stored, so a ring closes implicitly from its last point to
        // its first, and a curved segment would be reduced to its chord.
        for (const Segment &s : p.path) {
            rings.points.push_back({s.from.x(), s.from.y()});
        }
        rings.ringEnds.push_back(static_cast<std::uint32_t>(rings.points.size()));
    };
    for (const InnerOuterPolygon &r : regions) {
        add(r.outerPolygon);
        for (const Polygon &h : r.innerPolygons) {
            add(h);
        }
        // Ends are running totals, one past the last: a square with one triangular hole gives
        // ringEnds {4, 7} and faceEnds {2}.
        rings.faceEnds.push_back(static_cast<std::uint32_t>(rings.ringEnds.size()));
    }
    return rings;
}

// ---- the shapely reference ---------------------------------------------------------------------

std::vector<std::string> askOracle(const std::vector<std::string> &requests)
{
    return vngeotest::askShapely(VNGEO_AREA_ORACLE_SCRIPT, "areaoracle", requests);
}

void defineRegion(std::vector<std::string> &requests, const std::string &name,
                  const std::vector<InnerOuterPolygon> &regions)
{
    // A boolean may leave nothing, and later requests still need the name defined.
    if (regions.empty()) {
        requests.push_back("empty " + name);
    }
    const std::vector<std::string> lines = vngeotest::regionLines(name, regions);
    requests.insert(requests.end(), lines.begin(), lines.end());
}

void defineRegion(std::vector<std::string> &requests, const std::string &name, const Area &area)
{
    defineRegion(requests, name, vngeo::d2::innerOuterPolygons(area, 1e-4, 1e-4, 1e-4));
}

const std::vector<std::pair<vngeo::d2::BooleanOperationType, std::string>> &oracleOperations()
{
    using vngeo::d2::BooleanOperationType;
    // The mosaic test picks its second operation by index, so reordering these changes the
    // combinations it covers.
    static const std::vector<std::pair<BooleanOperationType, std::string>> operations = {
        {BooleanOperationType::unite, "union"},
        {BooleanOperationType::intersect, "intersection"},
        {BooleanOperationType::subtract, "difference"},
        {BooleanOperationType::symmetricDifference, "symdiff"},
    };
    return operations;
}

double boundaryLength(const std::vector<InnerOuterPolygon> &regions)
{
    double length = 0;
    // Holes add to the length: a 10 by 10 square with a 4 by 4 hole gives 56.
    for (const InnerOuterPolygon &r : regions) {
        length += vngeo::d2::length(r.outerPolygon.path);
        for (const Polygon &h : r.innerPolygons) {
            length += vngeo::d2::length(h.path);
        }
    }
    return length;
}

} // namespace areatest
