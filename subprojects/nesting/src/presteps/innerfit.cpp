/*
 * Finds where a part's reference point can lie inside a boundary by summing the boundary's bare
 * outline with the reflected part and returning the holes of that sum.
 */
#include "presteps/innerfit.hpp"

#include "intpolygon/intring.hpp"
#include "intpolygon/minkowski.hpp"

#include <algorithm>

namespace vngeo::d2 {

IntegerPolygon makePolygonWithHoles(IntegerRing &outer, std::vector<IntegerRing>::const_iterator holesBegin,
                                    std::vector<IntegerRing>::const_iterator holesEnd)
{
    IntegerPolygon polygon;
    polygon.outer = std::move(outer);
    outer.clear();
    polygon.holes.assign(holesBegin, holesEnd);
    return polygon;
}

std::vector<IntegerRing> innerFitRings(const IntegerRing &boundary, const IntegerPolygon &part)
{
    // The boundary reversed is its own hole, so the outline encloses no area and the sum covers
    // just the positions where the part touches the boundary line.
    const std::vector<IntegerRing> reversed{IntegerRing(boundary.rbegin(), boundary.rend())};
    IntegerRing outer = boundary;
    const IntegerPolygon outline = makePolygonWithHoles(outer, reversed.begin(), reversed.end());
    IntegerPolygon reflected = part;
    scalePolygon(reflected, -1.0);
    const IntegerPolygon sum = minkowskiSum(outline, reflected);
    std::vector<IntegerRing> rings;
    rings.reserve(sum.holes.size());
    for (const IntegerRing &hole : sum.holes) {
        // A hole runs opposite to an outer ring, so reversing it gives the region an outer ring's
        // direction.
        rings.push_back(removeCollinearPoints(IntegerRing(hole.rbegin(), hole.rend())));
    }
    return rings;
}

} // namespace vngeo::d2
