/*
 * Moves integer rings and polygons into Boost.Polygon sets and back, and builds the boolean
 * operations on these conversions. Insertion reads the winding off the ring itself, so rings of
 * either sense may come in, and holes go in with the opposite hole flag. On the way back outer
 * rings are turned counter-clockwise and holes clockwise. The operations at the end build their
 * result in a set of their own and leave the arguments unchanged.
 */
#include "intpolygon/polygonsets.hpp"

#include "intpolygon/intchecks.hpp"
#include "intpolygon/intring.hpp"

#include <algorithm>

namespace vngeo::d2 {

namespace Internal {

void insertRingWithWinding(PolygonSet &set, const IntegerRing &ring, bool counterClockwise, bool isHole)
{
    if (ring.size() < 2) {
        return;
    }
    set.insert_vertex_sequence(ring.begin(), ring.end(),
                               counterClockwise ? boost::polygon::COUNTERCLOCKWISE : boost::polygon::CLOCKWISE, isHole);
}

void insertRing(PolygonSet &set, const IntegerRing &ring, bool isHole)
{
    // Orientation 0, a ring without area, goes in as counter-clockwise.
    insertRingWithWinding(set, ring, ringOrientation(ring) >= 0, isHole);
}

void insertPolygon(PolygonSet &set, const IntegerPolygon &polygon, bool isHole)
{
    insertRing(set, polygon.outer, isHole);
    for (const IntegerRing &hole : polygon.holes) {
        // The flag is relative to the polygon: with isHole true the outer ring cuts out and its
        // holes add.
        insertRing(set, hole, !isHole);
    }
}

PolygonSet ringSet(const IntegerRing &ring)
{
    PolygonSet set;
    insertRing(set, ring);
    return set;
}

PolygonSet polygonSet(const IntegerPolygon &polygon)
{
    PolygonSet set;
    insertPolygon(set, polygon);
    return set;
}

namespace {

IntegerRing withOrientation(IntegerRing ring, int wanted)
{
    const int orientation = ringOrientation(ring);
    // A ring of orientation 0 has no sense to correct and keeps its order.
    if (orientation != 0 && orientation != wanted) {
        std::reverse(ring.begin(), ring.end());
    }
    return ring;
}

} // namespace

std::vector<IntegerPolygon> polygonsOf(const PolygonSet &set)
{
    std::vector<BoostRingWithHoles> pieces;
    set.get(pieces);
    std::vector<IntegerPolygon> result;
    result.reserve(pieces.size());
    for (const BoostRingWithHoles &piece : pieces) {
        IntegerPolygon polygon;
        polygon.outer = withOrientation(fromBoostRing(piece), 1);
        for (auto hole = piece.begin_holes(); hole != piece.end_holes(); ++hole) {
            polygon.holes.push_back(withOrientation(fromBoostRing(*hole), -1));
        }
        result.push_back(std::move(polygon));
    }
    ZORV_CHECK(checkIntegerPolygons(result, "the pieces of a polygon set"));
    return result;
}

std::vector<IntegerRing> ringsOf(const PolygonSet &set)
{
    std::vector<BoostRing> pieces;
    set.get(pieces);
    std::vector<IntegerRing> result;
    result.reserve(pieces.size());
    for (const BoostRing &piece : pieces) {
        // Each ring comes out counter-clockwise here, whereas polygonsOf also hands out clockwise
        // holes.
        result.push_back(withOrientation(fromBoostRing(piece), 1));
    }
    return result;
}

} // namespace Internal

using namespace Internal;
using namespace boost::polygon::operators;

PolygonSet subtractRing(const PolygonSet &set, const IntegerRing &ring)
{
    PolygonSet result = set;
    result -= ringSet(ring);
    return result;
}

PolygonSet uniteRing(const PolygonSet &set, const IntegerRing &ring)
{
    // Union is symmetric, so the small set of the ring can be the start and `set` needs no copy;
    // the subtraction above has to copy it.
    PolygonSet result = ringSet(ring);
    result |= set;
    return result;
}

PolygonSet intersectRing(const PolygonSet &set, const IntegerRing &ring)
{
    PolygonSet result = ringSet(ring);
    result &= set;
    return result;
}

PolygonSet subtractPolygon(const PolygonSet &set, const IntegerPolygon &polygon)
{
    PolygonSet result = set;
    result -= polygonSet(polygon);
    return result;
}

} // namespace vngeo::d2
