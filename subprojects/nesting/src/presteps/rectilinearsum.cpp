/*
 * Computes Minkowski sums and inner-fit rings of axis-parallel integer polygons, and answers the
 * box, region and test-point questions that go with them. A ring arrives in Boost's compact form
 * (alternating x and y coordinates), is unrolled to points for the cycle search, and returns to
 * compact form to be merged in a 90-degree polygon set, from which the result polygons are read.
 * Winding carries meaning on this path: the sign of the second operand's area decides which cycles
 * add area and which remove it. The inner fit is built on the sum with holes, which takes the sum
 * of the outlines first and then cuts out the sums with the holes. No state is kept between calls.
 */
#include "nesting/presteps/rectilinearsum.hpp"

#include "intpolygon/intinternal.hpp"
#include "intpolygon/intring.hpp"
#include "intpolygon/minkowski.hpp"
#include "intpolygon/polygonsets.hpp"
#include "intpolygon/sumcycles.hpp"

#include <boost/polygon/polygon.hpp>

#include <algorithm>
#include <limits>

namespace vngeo::d2 {

using namespace Internal;

namespace {

using Polygon90Set = boost::polygon::polygon_90_set_data<std::int32_t>;

// Boost.Polygon takes a ring into a 90-degree set vertex by vertex, the count of each
// vertex from the direction of the edge that reaches it: repeated points and edges that
// turn back on themselves give counts without their partners, and the set holds edges
// that never close (its regions come out wrong, and forming polygons of it leaks the
// open ones). A ring goes in by its corners alone.
void insertRing90(Polygon90Set &set, const RectilinearPolygon &ring, bool isHole)
{
    set.insert(rectilinearRingOf(rectilinearRingPoints(ring)), isHole);
}

Polygon90Set ringSet90(const RectilinearPolygon &ring, bool isHole = false)
{
    Polygon90Set set(boost::polygon::HORIZONTAL);
    insertRing90(set, ring, isHole);
    return set;
}

// The outer ring goes in as solid and the holes with the hole flag, so the set describes the area
// left after the holes are taken out.
void insertPolygon90(Polygon90Set &set, const RectilinearPolygonWithHoles &polygon)
{
    insertRing90(set, polygon.outer, false);
    for (const RectilinearPolygon &hole : polygon.holes) {
        insertRing90(set, hole, true);
    }
}

std::vector<RectilinearPolygonWithHoles> polygonsOf90(const Polygon90Set &set)
{
    std::vector<Polygon90WithHoles> pieces;
    set.get(pieces);
    std::vector<RectilinearPolygonWithHoles> result;
    result.reserve(pieces.size());
    for (const Polygon90WithHoles &piece : pieces) {
        result.push_back(rectilinearPolygonOf(piece));
    }
    return result;
}

// The sorted and cleaned vertex data, for region comparisons.
Polygon90Set::value_type cleanData(Polygon90Set set)
{
    // The set is a by-value copy, so cleaning it leaves the caller's set as it was.
    set.clean();
    return {set.begin(), set.end()};
}

// Negates the coordinates, which turns the ring by 180 degrees about the origin. The order of the
// coordinates stays, so x and y still alternate and the winding is kept.
RectilinearPolygon reflected(const RectilinearPolygon &ring)
{
    std::vector<std::int32_t> c(ring.begin_compact(), ring.end_compact());
    for (std::int32_t &v : c) {
        // Widened before the negation because the lowest 32-bit value has no 32-bit counterpart:
        // -(-2147483648) is 2147483648, one above the maximum.
        v = saturatedInt32(-std::int64_t(v));
    }
    RectilinearPolygon result;
    result.set_compact(c.begin(), c.end());
    return result;
}

// Adapter with the signature that sumCycles is given as its source of test points: point list in,
// candidate interior points out.
std::vector<IntPoint> rectilinearTestPoints(const IntegerRing &counterClockwise)
{
    return ringInteriorPoints(rectilinearRingOf(counterClockwise));
}

} // namespace

// ---- records and boxes -----------------------------------------------------------------

IntBox rectilinearBox(const RectilinearPolygon &ring)
{
    if (ring.size() < 2) {
        return invertedBox();
    }
    // Starting inverted lets the first point set both corners, with no special case for it.
    IntBox box = invertedBox();
    for (const IntPoint &p : rectilinearRingPoints(ring)) {
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
    }
    return box;
}

// An outline without a valid box but with holes stands for the plane outside those holes, so its
// box is the full 32-bit range. With no holes either, the invalid box is returned, and callers
// have to expect it.
IntBox rectilinearPolygonBox(const RectilinearPolygonWithHoles &polygon)
{
    const IntBox box = rectilinearBox(polygon.outer);
    if (box.isValid() || polygon.holes.empty()) {
        return box;
    }
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    return {{lowest, lowest}, {highest, highest}};
}

// Takes the outer ring away from the caller but copies the holes. The argument is reset
// explicitly, because a moved-from ring would otherwise be left in an unspecified state; a caller
// that still needs its ring must pass a copy.
RectilinearPolygonWithHoles makeRectilinearPolygonWithHoles(RectilinearPolygon &outer,
                                                            std::vector<RectilinearPolygon>::const_iterator holesBegin,
                                                            std::vector<RectilinearPolygon>::const_iterator holesEnd)
{
    RectilinearPolygonWithHoles polygon;
    polygon.outer = std::move(outer);
    outer = RectilinearPolygon();
    polygon.holes.assign(holesBegin, holesEnd);
    return polygon;
}

RectilinearPolygonWithHoles copyRectilinearPolygonWithHoles(const RectilinearPolygonWithHoles &polygon)
{
    // A local copy, since the call below empties the ring it is given.
    RectilinearPolygon outer = polygon.outer;
    const std::vector<RectilinearPolygon> holes = polygon.holes;
    return makeRectilinearPolygonWithHoles(outer, holes.begin(), holes.end());
}

// Decided by the area the set can form, not by the number of coordinates: a ring whose points lie
// on one line has coordinates but gives no piece.
bool isEmptyRectilinear(const RectilinearPolygon &ring)
{
    std::vector<RectilinearPolygon> pieces;
    ringSet90(ring).get(pieces);
    return pieces.empty();
}

void reverseRectilinearRing(RectilinearPolygon &ring)
{
    std::vector<std::int32_t> c(ring.begin_compact(), ring.end_compact());
    if (c.size() < 3) {
        return;
    }
    std::reverse(c.begin(), c.end());
    // Reversal puts a y first, while the compact form must begin with an x; moving one place round
    // restores that. For example 0,0,10,5 reverses to 5,10,0,0 and rotates to 10,0,0,5, which
    // reads as (10,0), (0,0), (0,5), (10,5), the same rectangle wound the other way.
    std::rotate(c.begin(), c.begin() + 1, c.end());
    ring.set_compact(c.begin(), c.end());
}

// Unrolls the compact form into corner points and drops consecutive repeats, so neighbouring
// points differ. Collinear points stay; rectilinearRingOf removes those.
IntegerRing rectilinearRingPoints(const RectilinearPolygon &ring)
{
    IntegerRing points;
    points.reserve(ring.size());
    for (auto it = ring.begin(); it != ring.end(); ++it) {
        const IntPoint p{(*it).x(), (*it).y()};
        if (points.empty() || !(points.back() == p)) {
            points.push_back(p);
        }
    }
    // The ring closes implicitly, so a last point equal to the first would be a zero-length edge.
    // One point is kept at least, and a ring shrunk to a single point is then caught by the
    // callers' tests for fewer than two points.
    while (points.size() > 1 && points.front() == points.back()) {
        points.pop_back();
    }
    return points;
}

RectilinearPolygon rectilinearRingOf(const IntegerRing &points)
{
    // Collinear points have to go first: the compact form holds one coordinate per corner with the
    // axes alternating, and a point in the middle of an edge has no place in it.
    const std::vector<std::int32_t> c = compactRectilinearCoordinates(removeCollinearPoints(points));
    RectilinearPolygon ring;
    ring.set_compact(c.begin(), c.end());
    return ring;
}

RectilinearPolygonWithHoles rectilinearPolygonOf(const Polygon90WithHoles &polygon)
{
    RectilinearPolygonWithHoles result;
    result.outer.set_compact(polygon.begin_compact(), polygon.end_compact());
    for (auto hole = polygon.begin_holes(); hole != polygon.end_holes(); ++hole) {
        result.holes.emplace_back().set_compact(hole->begin_compact(), hole->end_compact());
    }
    return result;
}

IntegerPolygon integerPolygonOf(const RectilinearPolygonWithHoles &polygon)
{
    IntegerPolygon result{rectilinearRingPoints(polygon.outer), {}};
    for (const RectilinearPolygon &hole : polygon.holes) {
        result.holes.push_back(rectilinearRingPoints(hole));
    }
    return result;
}

// ---- convolution, cycles and hole tests ------------------------------------------------------

std::vector<IntegerSegment> rectilinearConvolution(const RectilinearPolygon &a, const RectilinearPolygon &b)
{
    // Zero-length edges are dropped with the repeated points they make.
    const IntegerRing pa = rectilinearRingPoints(a);
    const IntegerRing pb = rectilinearRingPoints(b);
    // Fewer than two distinct neighbouring points means there is no edge to convolve.
    if (pa.size() < 2 || pb.size() < 2) {
        return {};
    }
    return convolutionSegments(pa, pb);
}

std::vector<RectilinearPolygon> rectilinearCycles(const std::vector<IntegerSegment> &segments)
{
    std::vector<RectilinearPolygon> rings;
    for (const IntegerRing &cycle : convolutionCycles(segments)) {
        rings.push_back(rectilinearRingOf(cycle));
    }
    return rings;
}

// Finds a point meant to lie inside a counter-clockwise ring, near the first corner from start
// that does not turn right. Take the L (0,0), (10,0), (10,4), (4,4), (4,10), (0,10) with start 5:
// the corner is (0,0) between (0,10) and (10,0). The middle of those neighbours, (5,5), is outside
// the L, but (4,4) lies within their box, so the result is (2,2), halfway from the corner to it.
IntPoint cornerInteriorPoint(const RectilinearPolygon &ring, std::uint32_t start)
{
    const IntegerRing v = rectilinearRingPoints(ring);
    const std::size_t n = v.size();
    if (n == 0) {
        return {};
    }
    // Indices wrap round the ring. The start is reduced as well, because callers count compact
    // coordinates, and there may be fewer points once repeats are dropped.
    const auto at = [&](std::size_t k) -> const IntPoint & { return v[k % n]; };
    std::size_t k = start % n;
    for (std::size_t step = 0;; ++step) {
        // A full round without a left turn or straight corner, as on a clockwise rectangle, falls
        // back to the start corner instead of looping forever.
        if (step == n) {
            k = start % n;
            break;
        }
        if (cross(at(k + 1) - at(k), at(k + 2) - at(k + 1)) >= 0) {
            break;
        }
        k = (k + 1) % n;
    }
    const IntPoint &p0 = at(k);
    const IntPoint &p1 = at(k + 1);
    const IntPoint &p2 = at(k + 2);
    const IntBox box{{std::min(p0.x, p2.x), std::min(p0.y, p2.y)}, {std::max(p0.x, p2.x), std::max(p0.y, p2.y)}};
    const IntPoint *nearest = nullptr;
    std::int64_t nearestDistance = 0;
    for (std::size_t j = 3; j <= n; ++j) {
        const IntPoint &w = at(k + j);
        // The comparison is strict, so vertices on the border of the box do not count; this also
        // rules out p0, which comes round again at j == n.
        if (w.x <= box.min.x || w.x >= box.max.x || w.y <= box.min.y || w.y >= box.max.y) {
            continue;
        }
        // The nearest vertex to the corner is taken so that no other vertex in the box comes
        // closer to it than the one the halfway point is measured to.
        const std::int64_t distance = squaredLength(p1 - w);
        if (!nearest || distance < nearestDistance) {
            nearest = &w;
            nearestDistance = distance;
        }
    }
    return nearest ? halfway(p1, *nearest) : halfway(p0, p2);
}

// Tries each start corner. Different starts can run on to the same corner and give the same point,
// so the list is sorted to bring duplicates together before they are erased.
std::vector<IntPoint> ringInteriorPoints(const RectilinearPolygon &ring)
{
    std::vector<IntPoint> points;
    points.reserve(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        points.push_back(cornerInteriorPoint(ring, static_cast<std::uint32_t>(i)));
    }
    std::sort(points.begin(), points.end(), lessXY);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

bool isClearOfOtherCandidates(const RectilinearPolygon &candidate, const std::vector<RectilinearPolygon> &candidates,
                              const IntPoint &p)
{
    std::vector<IntegerRing> rings;
    rings.reserve(candidates.size());
    for (const RectilinearPolygon &ring : candidates) {
        rings.push_back(rectilinearRingPoints(ring));
    }
    return isFreeTestPoint(rectilinearRingPoints(candidate), rings, p.x, p.y);
}

// Compares the covered areas, so another starting corner or extra collinear points make no
// difference.
bool sameRectilinearRegion(const RectilinearPolygon &a, const RectilinearPolygon &b)
{
    return cleanData(ringSet90(a)) == cleanData(ringSet90(b));
}

bool sameRectilinearPolygonRegion(const RectilinearPolygonWithHoles &a, const RectilinearPolygonWithHoles &b)
{
    Polygon90Set setA(boost::polygon::HORIZONTAL);
    Polygon90Set setB(boost::polygon::HORIZONTAL);
    insertPolygon90(setA, a);
    insertPolygon90(setB, b);
    return cleanData(setA) == cleanData(setB);
}

// ---- sums ------------------------------------------------------------------------------------------

std::vector<RectilinearPolygonWithHoles> rectilinearMinkowskiSum(const RectilinearPolygon &a,
                                                                 const RectilinearPolygon &b)
{
    // An operand without coordinates acts as the neutral element and the other ring comes back
    // unchanged, even if that one is empty too. This differs from a ring that has coordinates but
    // collapses to one point, which gives an empty list below.
    if (a.size() == 0) {
        return {RectilinearPolygonWithHoles{b, {}}};
    }
    if (b.size() == 0) {
        return {RectilinearPolygonWithHoles{a, {}}};
    }
    const IntegerRing pa = rectilinearRingPoints(a);
    const IntegerRing pb = rectilinearRingPoints(b);
    if (pa.size() < 2 || pb.size() < 2) {
        return {};
    }
    const SumCycles cycles = sumCycles(pa, pb, rectilinearTestPoints);
    const std::int64_t areaB = doubledSignedArea90(b);
    // For a positive area of b, cycles with positive area add and the others remove, as do the
    // holes found. For a negative area this turns round: the region cycles remove, and the holes
    // found are the solid part. That is how a clockwise hole passed as b yields the room inside
    // it. With zero area, positive cycles and holes remove while the other cycles add.
    const bool solidIsHole = areaB <= 0;
    const bool zeroIsHole = areaB != 0;
    const bool holeMode = areaB < 0;

    Polygon90Set sum(boost::polygon::HORIZONTAL);
    for (const IntegerRing &cycle : cycles.regions) {
        const RectilinearPolygon ring = rectilinearRingOf(cycle);
        sum.insert(ring, doubledSignedArea90(ring) > 0 ? solidIsHole : zeroIsHole);
    }
    for (const IntegerRing &hole : cycles.holes) {
        sum.insert(rectilinearRingOf(hole), !holeMode);
    }
    std::vector<RectilinearPolygonWithHoles> result;
    for (const RectilinearPolygonWithHoles &polygon : polygonsOf90(sum)) {
        result.push_back(copyRectilinearPolygonWithHoles(polygon));
    }
    return result;
}

// Subtracts from s the sum of x's outer ring with each given hole; holes of x play no part. The
// hole is passed second because the sum reads solid or hole from the sign of its second operand.
RectilinearPolygonWithHoles cutOperandHoles(const RectilinearPolygonWithHoles &s,
                                            const std::vector<RectilinearPolygon> &holes,
                                            const RectilinearPolygonWithHoles &x)
{
    using namespace boost::polygon::operators;
    Polygon90Set remaining(boost::polygon::HORIZONTAL);
    insertPolygon90(remaining, s);
    for (const RectilinearPolygon &hole : holes) {
        for (const RectilinearPolygonWithHoles &region : rectilinearMinkowskiSum(x.outer, hole)) {
            Polygon90Set cut(boost::polygon::HORIZONTAL);
            insertPolygon90(cut, region);
            remaining -= cut;
        }
    }
    const std::vector<RectilinearPolygonWithHoles> pieces = polygonsOf90(remaining);
    if (pieces.empty()) {
        return {};
    }
    // One polygon is returned: if the cuts split the area, it is the first piece in the order the
    // set delivers them.
    return copyRectilinearPolygonWithHoles(pieces.front());
}

namespace {

// Quick filter by bounding box: a hole smaller than the box in either direction cannot take the
// other part. A 10 x 4 hole is dropped for a 6 x 5 box because 4 < 5. Equal sizes pass, and
// passing does not yet prove that the part fits.
std::vector<RectilinearPolygon> holesTaking(const RectilinearPolygonWithHoles &polygon, const IntBox &box)
{
    std::vector<RectilinearPolygon> result;
    for (const RectilinearPolygon &hole : polygon.holes) {
        const IntBox holeBox = rectilinearBox(hole);
        if (holeBox.width() >= box.width() && holeBox.height() >= box.height()) {
            result.push_back(hole);
        }
    }
    return result;
}

} // namespace

RectilinearPolygonWithHoles rectilinearMinkowskiSumWithHoles(const RectilinearPolygonWithHoles &p,
                                                             const RectilinearPolygonWithHoles &q)
{
    const std::vector<RectilinearPolygon> holesOfP = holesTaking(p, rectilinearPolygonBox(q));
    const std::vector<RectilinearPolygon> holesOfQ = holesTaking(q, rectilinearPolygonBox(p));
    const std::vector<RectilinearPolygonWithHoles> sums = rectilinearMinkowskiSum(p.outer, q.outer);
    if (sums.empty()) {
        return {};
    }
    const RectilinearPolygonWithHoles outline = copyRectilinearPolygonWithHoles(sums.front());
    // Holes of p go first, and those of q are looked at when p has none that qualify. For holes
    // lying within their own outlines, both lists can be filled only if the boxes are equal in
    // size, so at most one list matters otherwise.
    if (!holesOfP.empty()) {
        return cutOperandHoles(outline, holesOfP, q);
    }
    if (!holesOfQ.empty()) {
        return cutOperandHoles(outline, holesOfQ, p);
    }
    return outline;
}

// Treats the region as a frame of no thickness, its outer ring and its one hole being the same
// boundary, and sums it with the part mirrored about the origin. The holes of that sum are the
// positions where the part's origin may lie. A 100 x 60 region at the origin and a 30 x 20 part
// with its lower left corner there leave positions from (0,0) to (70,40). The region is expected
// counter-clockwise, so that its reversed copy winds as a hole.
std::vector<RectilinearPolygon> rectilinearInnerFitRings(const RectilinearPolygon &region,
                                                         const RectilinearPolygonWithHoles &part)
{
    RectilinearPolygon reversed = region;
    reverseRectilinearRing(reversed);
    const std::vector<RectilinearPolygon> holes{reversed};
    // A second copy, because building the outline empties the ring it takes.
    RectilinearPolygon outer = region;
    const RectilinearPolygonWithHoles outline = makeRectilinearPolygonWithHoles(outer, holes.begin(), holes.end());
    RectilinearPolygonWithHoles mirrored{reflected(part.outer), {}};
    for (const RectilinearPolygon &hole : part.holes) {
        mirrored.holes.push_back(reflected(hole));
    }
    const RectilinearPolygonWithHoles sum = rectilinearMinkowskiSumWithHoles(outline, mirrored);
    std::vector<RectilinearPolygon> rings;
    rings.reserve(sum.holes.size());
    // Taken by value, as the sum is const and the ring is turned in place from hole winding back
    // to that of an outer ring.
    for (RectilinearPolygon hole : sum.holes) {
        reverseRectilinearRing(hole);
        rings.push_back(std::move(hole));
    }
    return rings;
}

} // namespace vngeo::d2
