/*
 * Turns a chromosome into a layout. Its genes are decoded into an ordered list of requests, and
 * each request is placed at an extreme corner of the region left when the no-fit polygons of the
 * parts already placed are cut from the part's inner-fit region. Corners pass an exact integer
 * test, and a separate search handles fits whose region has no area. After each request a record
 * keeps the layout state and the failed rotations, which lets a later chromosome with the same
 * leading requests resume from there.
 */
#include "ga/placement.hpp"

#include "intpolygon/boostadapt.hpp"
#include "intpolygon/intinternal.hpp"
#include "intpolygon/intring.hpp"

#include <boost/polygon/polygon.hpp>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <limits>

namespace vnnest {

using vngeo::d2::IntPoint;

namespace {

// The first extreme point by `primary`, among the points of that primary value the first
// with the smallest `secondary`.
template <typename Primary, typename Secondary>
IntPoint extremePoint(std::vector<IntPoint>::iterator first, std::vector<IntPoint>::iterator last, Primary primary,
                      Secondary secondary)
{
    // The range must not be empty, since its first point is read unconditionally.
    auto candidate = first;
    for (auto it = first; it != last; ++it) {
        if (primary(*it) < primary(*candidate)) {
            candidate = it;
        }
    }
    const auto lowest = primary(*candidate);
    const auto k = std::count_if(first, last, [&](const IntPoint &p) { return primary(p) == lowest; });
    // Brings the k points that share the lowest primary value to the front, which reorders the
    // caller's range. For (2,5), (1,7), (1,3) with x as primary, k is 2 and the result is (1,3).
    // When all the points share the value there is nothing to separate.
    if (k < last - first) {
        std::nth_element(first, first + k, last,
                         [&](const IntPoint &a, const IntPoint &b) { return primary(a) < primary(b); });
    }
    IntPoint result = *first;
    for (auto it = first; it != first + k; ++it) {
        if (secondary(*it) < secondary(result)) {
            result = *it;
        }
    }
    return result;
}

constexpr auto xOf = [](const IntPoint &p) { return p.x; };
constexpr auto yOf = [](const IntPoint &p) { return p.y; };

} // namespace

// Leftmost first, then lowest: of (0,5) and (3,0) this picks (0,5), while bottomLeftPoint picks
// (3,0).
IntPoint leftBottomPoint(std::vector<IntPoint>::iterator first, std::vector<IntPoint>::iterator last)
{
    return extremePoint(first, last, xOf, yOf);
}

IntPoint bottomLeftPoint(std::vector<IntPoint>::iterator first, std::vector<IntPoint>::iterator last)
{
    return extremePoint(first, last, yOf, xOf);
}

} // namespace vnnest

namespace vnnest::ga {

using vngeo::d2::IntBox;
using vngeo::d2::IntegerPolygon;
using vngeo::d2::IntegerRing;
using vngeo::d2::RectilinearPolygon;
using vngeo::d2::RectilinearPolygonWithHoles;
using namespace boost::polygon::operators;

constexpr AngleConcept rectilinear = AngleConcept::rectilinear;
// Share of the boundary's area by which a sum of part areas may miss the exact value.
constexpr double freeAreaSlack = 1e-9;

// Areas are kept doubled so that they stay whole numbers: a triangle with legs 1 and 1 gives 1
// instead of 0.5. The sign follows the ring's orientation.
std::int64_t doubledArea(const RectilinearPolygon &ring)
{
    return vngeo::d2::doubledSignedArea90(ring);
}

std::int64_t doubledArea(const IntegerRing &ring)
{
    // Fewer than three points enclose nothing, so such a ring counts as 0.
    return ring.size() < 3 ? 0 : vngeo::d2::doubledSignedArea(ring);
}

// Adds signed areas, so the sum is the net area only if the holes wind against the outer ring. A
// 10 by 10 square with an opposed 2 by 2 hole gives 200 - 8 = 192.
std::int64_t compactDoubledArea(const RectilinearPolygonWithHoles &polygon)
{
    std::int64_t sum = doubledArea(polygon.outer);
    for (const RectilinearPolygon &hole : polygon.holes) {
        sum += doubledArea(hole);
    }
    return sum;
}

std::int64_t doubledArea(const IntegerPolygon &polygon)
{
    std::int64_t sum = doubledArea(polygon.outer);
    for (const IntegerRing &hole : polygon.holes) {
        sum += doubledArea(hole);
    }
    return sum;
}

namespace {

IntegerRing outerPoints(const RectilinearPolygonWithHoles &polygon)
{
    return vngeo::d2::rectilinearRingPoints(polygon.outer);
}

const IntegerRing &outerPoints(const IntegerPolygon &polygon)
{
    return polygon.outer;
}

// Net area whatever the orientation the polygon-set library gives its rings.
template <typename Polygon>
std::int64_t netDoubledArea(const Polygon &polygon)
{
    std::int64_t sum = std::abs(doubledArea(polygon.outer));
    for (const auto &hole : polygon.holes) {
        sum -= std::abs(doubledArea(hole));
    }
    return sum;
}

// The negative of INT_MIN does not fit 32 bits and would overflow. As a double it is exactly
// 2147483648, and saturatedInt32 does the narrowing.
std::int32_t negated(std::int32_t c)
{
    return vngeo::d2::Internal::saturatedInt32(-static_cast<double>(c));
}

// Optionally reflects the ring through the origin, then shifts it. Reflecting both coordinates is
// a half turn, so the ring keeps its orientation.
RectilinearPolygon movedRing(const RectilinearPolygon &ring, bool reflect, IntPoint shift)
{
    std::vector<std::int32_t> c(ring.begin_compact(), ring.end_compact());
    // Compact coordinates alternate between x and y, starting with x, so even entries take
    // shift.x. The rectangle {0, 0, 10, 5}, reflected and shifted by (3, 4), becomes {3, 4, -7,
    // -1}.
    for (std::size_t k = 0; k < c.size(); ++k) {
        const std::int32_t v = reflect ? negated(c[k]) : c[k];
        // Adding as unsigned wraps on overflow, where a signed addition would be undefined.
        c[k] = static_cast<std::int32_t>(std::uint32_t(v) + std::uint32_t(k % 2 == 0 ? shift.x : shift.y));
    }
    RectilinearPolygon result;
    result.set_compact(c.begin(), c.end());
    return result;
}

IntegerRing movedRing(const IntegerRing &ring, bool reflect, IntPoint shift)
{
    IntegerRing result;
    result.reserve(ring.size());
    for (const IntPoint &p : ring) {
        const IntPoint q = reflect ? IntPoint{negated(p.x), negated(p.y)} : p;
        result.push_back({static_cast<std::int32_t>(std::uint32_t(q.x) + std::uint32_t(shift.x)),
                          static_cast<std::int32_t>(std::uint32_t(q.y) + std::uint32_t(shift.y))});
    }
    return result;
}

// Outer ring and holes must get the same reflection and shift, or the holes would no longer lie
// where they belong.
template <typename Polygon>
Polygon movedPolygon(const Polygon &polygon, bool reflect, IntPoint shift)
{
    Polygon result;
    result.outer = movedRing(polygon.outer, reflect, shift);
    for (const auto &hole : polygon.holes) {
        result.holes.push_back(movedRing(hole, reflect, shift));
    }
    return result;
}

// The flag marks a ring as a hole, so that its area is taken out of the set instead of added.
void insertPolygon(boost::polygon::polygon_90_set_data<std::int32_t> &set, const RectilinearPolygonWithHoles &polygon)
{
    set.insert(polygon.outer, false);
    for (const RectilinearPolygon &hole : polygon.holes) {
        set.insert(hole, true);
    }
}

void insertPolygon(boost::polygon::polygon_set_data<std::int32_t> &set, const IntegerPolygon &polygon)
{
    vngeo::d2::Internal::insertPolygon(set, polygon);
}

std::vector<RectilinearPolygonWithHoles> piecesOf(const boost::polygon::polygon_90_set_data<std::int32_t> &set)
{
    std::vector<vngeo::d2::Polygon90WithHoles> pieces;
    set.get(pieces);
    std::vector<RectilinearPolygonWithHoles> result;
    result.reserve(pieces.size());
    for (const auto &piece : pieces) {
        result.push_back(vngeo::d2::rectilinearPolygonOf(piece));
    }
    return result;
}

std::vector<IntegerPolygon> piecesOf(const boost::polygon::polygon_set_data<std::int32_t> &set)
{
    return vngeo::d2::Internal::polygonsOf(set);
}

bool contains(const std::vector<InputDescriptor> &list, std::uint32_t part)
{
    return std::find(list.begin(), list.end(), InputDescriptor(part)) != list.end();
}

// ---- exact fits ----------------------------------------------------------------------
//
// Where a part fits only exactly (as wide as the sheet, or into a gap of its own size),
// its feasible region is a segment or a point, which the polygon sets drop. Then the
// candidates are the corners of the inner-fit region, the vertices of the placed no-fit
// polygons and where their edges cross the sides of the inner-fit box, each tested
// exactly: inside or on the inner-fit region, and inside no no-fit polygon (touching it is
// allowed).

// 1 inside the ring, 0 on it, -1 outside, whatever its orientation.
int ringSide(const IntegerRing &ring, IntPoint p)
{
    bool inside = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const IntPoint &a = ring[j];
        const IntPoint &b = ring[i];
        const std::int64_t cross = (std::int64_t(b.x) - a.x) * (std::int64_t(p.y) - a.y) -
                                   (std::int64_t(b.y) - a.y) * (std::int64_t(p.x) - a.x);
        // A zero cross product only says that the point is on the edge's infinite line; the range
        // checks confirm that it lies between the two ends.
        if (cross == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
            p.y <= std::max(a.y, b.y)) {
            return 0;
        }
        // Comparing with > on both ends counts a vertex at the point's height once and ignores
        // horizontal edges. The sign of cross must match the edge's direction for the edge to be
        // on the right. For (5,5) in the square from (0,0) to (10,10), the upward edge at x = 10
        // gives 50 and toggles, while the downward edge at x = 0 also gives 50 and does not.
        if ((a.y > p.y) != (b.y > p.y) && (cross > 0) == (b.y > a.y)) {
            inside = !inside;
        }
    }
    return inside ? 1 : -1;
}

// A polygon as plain point rings, one form for both angle concepts, with the outer ring's box for
// quick rejection before the edges are walked.
struct PointRings
{
    IntegerRing outer;
    std::vector<IntegerRing> holes;
    IntBox box;
};

PointRings pointRings(const IntegerPolygon &polygon)
{
    return {polygon.outer, polygon.holes, vngeo::d2::ringBoundingBox(polygon.outer)};
}

PointRings pointRings(const RectilinearPolygonWithHoles &polygon)
{
    PointRings rings{vngeo::d2::rectilinearRingPoints(polygon.outer), {}, {}};
    for (const RectilinearPolygon &hole : polygon.holes) {
        rings.holes.push_back(vngeo::d2::rectilinearRingPoints(hole));
    }
    rings.box = vngeo::d2::ringBoundingBox(rings.outer);
    return rings;
}

// The open test, used for no-fit polygons. A point on the outer ring, on a hole's rim or within a
// hole is not inside, which is what lets parts touch and lets a part sit in a gap of another.
bool strictlyInside(const PointRings &polygon, IntPoint p)
{
    if (p.x <= polygon.box.min.x || p.x >= polygon.box.max.x || p.y <= polygon.box.min.y || p.y >= polygon.box.max.y ||
        ringSide(polygon.outer, p) != 1) {
        return false;
    }
    return std::none_of(polygon.holes.begin(), polygon.holes.end(),
                        [&](const IntegerRing &hole) { return ringSide(hole, p) >= 0; });
}

// The closed counterpart, used for inner-fit regions: the outer ring and the rims of holes belong
// to the region, and just the open interior of a hole is excluded.
bool insideOrOn(const PointRings &polygon, IntPoint p)
{
    if (p.x < polygon.box.min.x || p.x > polygon.box.max.x || p.y < polygon.box.min.y || p.y > polygon.box.max.y ||
        ringSide(polygon.outer, p) < 0) {
        return false;
    }
    return std::none_of(polygon.holes.begin(), polygon.holes.end(),
                        [&](const IntegerRing &hole) { return ringSide(hole, p) == 1; });
}

// Where the edges of the ring cross the line coordinate `axis` = c, on the grid points
// next to each crossing, within [lo, hi] of the other coordinate.
void crossingsWithLine(const IntegerRing &ring, int axis, std::int32_t c, std::int32_t lo, std::int32_t hi,
                       std::vector<IntPoint> &out)
{
    const auto along = [axis](const IntPoint &p) { return axis == 0 ? p.x : p.y; };
    const auto across = [axis](const IntPoint &p) { return axis == 0 ? p.y : p.x; };
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const IntPoint &a = ring[i];
        const IntPoint &b = ring[(i + 1) % ring.size()];
        const std::int64_t da = std::int64_t(along(a)) - c;
        const std::int64_t db = std::int64_t(along(b)) - c;
        // Skips edges parallel to the line, which would divide by zero below, and edges wholly on
        // one side. An edge that merely ends on the line is kept.
        if (da == db || (da > 0 && db > 0) || (da < 0 && db < 0)) {
            continue;
        }
        // The other coordinate at the crossing, as a fraction.
        const double t = double(-da) / double(db - da);
        // The edge from (0,0) to (10,5) meets x = 3 with da = -3 and db = 7, so t is 0.3 and v is
        // 1.5. Both (3,1) and (3,2) become candidates, as either may be the one that the exact
        // test accepts.
        const double v = across(a) + t * (double(across(b)) - across(a));
        for (const double w : {std::floor(v), std::ceil(v)}) {
            // The range is checked while the value is still a double, so the conversion that
            // follows cannot overflow. A crossing exactly on the grid is added twice;
            // firstExactCandidate removes duplicates.
            if (w >= lo && w <= hi) {
                const auto k = static_cast<std::int32_t>(w);
                out.push_back(axis == 0 ? IntPoint{c, k} : IntPoint{k, c});
            }
        }
    }
}

// Minimum above maximum stands for a rotation without an inner-fit box, whose region then comes
// from its polygon set.
IntBox invertedBox()
{
    return {{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
}

// Boxes that share just an edge or a corner count as overlapping, since touching positions are
// allowed.
bool overlapsBox(const IntBox &a, const IntBox &b)
{
    return a.max.x >= b.min.x && a.min.x <= b.max.x && a.max.y >= b.min.y && a.min.y <= b.max.y;
}

bool inBox(const IntBox &box, const IntPoint &p)
{
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
}

// The first of the candidates by the mode's order (leftmost, then lowest; or lowest, then
// leftmost) that lies in the closed region and inside none of the no-fit polygons;
// reorders the candidates.
IntPoint firstExactCandidate(std::vector<IntPoint> &candidates, std::int32_t mode,
                             const std::function<bool(const IntPoint &)> &inRegion,
                             const std::vector<PointRings> &blocked)
{
    // Mode 0 orders by x and then y, other values by y and then x. The key holds both coordinates,
    // so equal points end up next to each other and std::unique removes them all.
    const auto key = [mode](const IntPoint &p) { return mode == 0 ? std::pair(p.x, p.y) : std::pair(p.y, p.x); };
    std::sort(candidates.begin(), candidates.end(),
              [&](const IntPoint &a, const IntPoint &b) { return key(a) < key(b); });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const IntPoint &c : candidates) {
        if (inRegion(c) &&
            std::none_of(blocked.begin(), blocked.end(), [&](const PointRings &b) { return strictlyInside(b, c); })) {
            return c;
        }
    }
    // Also the result for an empty candidate list, so callers need no separate check.
    return notPlaced;
}

// The feasible position of a part whose feasible region has no area: the corners of the
// inner-fit region (its exact box, or the pieces of its set), the vertices of the no-fit
// polygons that reach it and where their edges cross the sides of the box.
template <AngleConcept concept_>
IntPoint exactFitPosition(const PolygonInformation<concept_> &information, const PlacementRequest &request,
                          const IntBox &fitBox, const std::vector<PointRings> &noFits)
{
    std::vector<PointRings> regions;
    std::vector<IntPoint> candidates;
    IntBox reach = fitBox;
    if (fitBox.isValid()) {
        // A box without width or height yields the same corner more than once, which does no harm
        // because duplicates are removed later.
        candidates = {fitBox.min, {fitBox.max.x, fitBox.min.y}, fitBox.max, {fitBox.min.x, fitBox.max.y}};
    } else {
        const std::uint64_t flat = information.innerFitSets.flatNumber(InputDescriptor(request.partIndex),
                                                                       std::uint32_t(request.rotationIndex));
        for (const auto &piece : piecesOf(information.innerFitSets.data[flat])) {
            regions.push_back(pointRings(piece));
            candidates.insert(candidates.end(), regions.back().outer.begin(), regions.back().outer.end());
        }
        if (regions.empty()) {
            return notPlaced;
        }
        // One box around all the pieces. It only narrows the search for candidates; inRegion still
        // decides whether a point belongs to a piece.
        reach = regions.front().box;
        for (const PointRings &r : regions) {
            reach = {{std::min(reach.min.x, r.box.min.x), std::min(reach.min.y, r.box.min.y)},
                     {std::max(reach.max.x, r.box.max.x), std::max(reach.max.y, r.box.max.y)}};
        }
    }
    for (const PointRings &rings : noFits) {
        // A polygon out of reach can supply no candidate. It stays in noFits, which goes
        // unfiltered to the final test.
        if (!overlapsBox(rings.box, reach)) {
            continue;
        }
        const auto collect = [&](const IntegerRing &ring) {
            std::copy_if(ring.begin(), ring.end(), std::back_inserter(candidates),
                         [&](const IntPoint &p) { return inBox(reach, p); });
            // Crossings are computed for a box alone. For a region made of pieces, the candidates
            // are the pieces' corners and the no-fit vertices.
            if (fitBox.isValid()) {
                for (const std::int32_t x : {fitBox.min.x, fitBox.max.x}) {
                    crossingsWithLine(ring, 0, x, fitBox.min.y, fitBox.max.y, candidates);
                }
                for (const std::int32_t y : {fitBox.min.y, fitBox.max.y}) {
                    crossingsWithLine(ring, 1, y, fitBox.min.x, fitBox.max.x, candidates);
                }
            }
        };
        // Holes supply candidates like the outer ring does, because a hole in a no-fit polygon is
        // a place where the part fits within another.
        collect(rings.outer);
        std::for_each(rings.holes.begin(), rings.holes.end(), collect);
    }
    const std::function<bool(const IntPoint &)> inRegion = [&](const IntPoint &c) {
        return fitBox.isValid() ? inBox(fitBox, c)
                                : std::any_of(regions.begin(), regions.end(),
                                              [&](const PointRings &r) { return insideOrOn(r, c); });
    };
    return firstExactCandidate(candidates, request.mode, inRegion, noFits);
}

} // namespace

// An area of 0 marks a rotation that has not been used in this row, so those cells are left out.
std::vector<std::int64_t> usedRotationAreas(const std::vector<std::vector<RotationUse>> &rows, std::uint32_t row)
{
    std::vector<std::int64_t> values;
    values.reserve(rows[row].size());
    for (const RotationUse &cell : rows[row]) {
        if (cell.rotationArea != 0) {
            values.push_back(cell.rotationArea);
        }
    }
    return values;
}

// Returns 0 when the row has no used rotation, a value that no used cell can have.
std::int64_t smallestUsedRotationArea(const std::vector<std::vector<RotationUse>> &rows, std::uint32_t row)
{
    const std::vector<std::int64_t> values = usedRotationAreas(rows, row);
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// Returns the free share of the area, the extents in x and y as shares of the box, and a penalty
// for mixing rotations of unequal area. The start area, the box's width and height and the
// boundary's doubled area must not be 0, as each is a divisor. An extent of 30 in a box from 10 to
// 50 gives 20 / 40 = 0.5.
std::array<double, 4> placementMeasures(const LayoutState &state)
{
    // Extents relative to the boundary's box, so that a sheet away from the origin is
    // measured like one at it.
    const IntBox &box = state.boundaryBox;
    const auto share = [](std::int32_t extent, std::int32_t lower, std::int32_t upper) {
        return (double(extent) - double(lower)) / (double(upper) - double(lower));
    };
    double total = 0.0;
    for (std::uint32_t r = 0; r < state.rotationUse.size(); ++r) {
        const std::vector<std::int64_t> values = usedRotationAreas(state.rotationUse, r);
        if (values.empty()) {
            continue;
        }
        const std::int64_t c = *std::min_element(values.begin(), values.end());
        if (c == 0) {
            continue;
        }
        // The count covers the whole row, not just the larger rotations. With 3 uses at area 100
        // and 2 at area 120, the row adds 5 * (120 - 100) = 100 before the division by the
        // boundary's doubled area.
        std::uint64_t count = 0;
        for (const RotationUse &cell : state.rotationUse[r]) {
            count += cell.count;
        }
        for (const std::int64_t p : values) {
            if (p != c) {
                total += static_cast<double>(count) * static_cast<double>(p - c);
            }
        }
    }
    return {state.freeArea / state.startArea, share(state.extent.x, box.min.x, box.max.x),
            share(state.extent.y, box.min.y, box.max.y), total / static_cast<double>(state.boundaryDoubledArea)};
}

// Stops at the first difference. A later match does not count, because each position depends on
// the requests placed before it.
std::size_t commonRequestPrefix(const std::vector<PlacementRequest> &a, const std::vector<PlacementRequest> &b)
{
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t k = 0;
    while (k < n && a[k] == b[k]) {
        ++k;
    }
    return k;
}

// Genes are indexed by instance, not by position in the order. Sorting moves indices alone, so an
// instance keeps its own rotation and mode genes wherever it lands.
template <AngleConcept concept_>
std::vector<PlacementRequest> decodeChromosome(const BoundaryNestor &nestor,
                                               const PolygonInformation<concept_> &information,
                                               const Chromosome &chromosome)
{
    const std::size_t n = chromosome.orderKeys.size();
    std::vector<std::int64_t> entryAreas(nestor.demand.size(), 0);
    for (std::size_t e = 0; e < nestor.demand.size(); ++e) {
        const auto &variants = information.variants[nestor.demand[e].partIndex];
        // The first variant stands for the part's size in the sort, whichever rotation its gene
        // selects. A part without variants counts as 0.
        entryAreas[e] = variants.empty() ? 0 : doubledArea(variants.front().shape.outer);
    }
    std::vector<std::int64_t> areas(n);
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        areas[i] = entryAreas[nestor.instances[i]];
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), GeneOrderLess{chromosome.orderKeys, areas});
    std::vector<PlacementRequest> requests;
    requests.reserve(n);
    for (const std::uint32_t i : order) {
        PlacementRequest request;
        request.demandIndex = nestor.instances[i];
        request.partIndex = nestor.demand[request.demandIndex].partIndex;
        const auto k = static_cast<std::uint32_t>(information.variants[request.partIndex].size());
        // The remainder maps any gene to an existing variant: with 4 variants, genes 1 and 5 both
        // select rotation 1. A part without variants gets -1, which placeRequests skips.
        request.rotationIndex = k != 0 ? static_cast<std::int32_t>(chromosome.rotationGenes[i] % k) : -1;
        request.mode = chromosome.modeGenes[i] & 1;
        requests.push_back(request);
    }
    return requests;
}

// The state of an empty sheet. It sets up one row per demand entry and one cell per variant, which
// recordRotationUse later addresses by demand index and rotation index.
template <AngleConcept concept_>
LayoutState startState(const BoundaryNestor &nestor, const PolygonInformation<concept_> &information)
{
    LayoutState state;
    state.startArea = information.boundaryArea;
    state.freeArea = information.boundaryArea;
    state.boundaryDoubledArea = doubledArea(information.boundary);
    if constexpr (concept_ == rectilinear) {
        state.boundaryBox = vngeo::d2::rectilinearBox(information.boundary);
    } else {
        state.boundaryBox = vngeo::d2::ringBoundingBox(information.boundary);
    }
    state.rotationUse.reserve(nestor.demand.size());
    for (const PartDemand &entry : nestor.demand) {
        state.rotationUse.emplace_back(information.variants[entry.partIndex].size());
    }
    return state;
}

// The no-fit polygon of the requested part against one placed part, in sheet coordinates. The
// record must be a placed one, because its position is used as the shift, and both rotation
// indices must be valid.
template <AngleConcept concept_>
typename ModelTypes<concept_>::Polygon placedNoFitPolygon(const PolygonInformation<concept_> &information,
                                                          const PlacementRequest &request,
                                                          const PlacedPartRecord &placed)
{
    const auto &table = information.noFitPolygons;
    const InputDescriptor part(request.partIndex);
    const InputDescriptor other(placed.request.partIndex);
    const auto variant = std::uint32_t(request.rotationIndex);
    const auto otherVariant = std::uint32_t(placed.request.rotationIndex);
    const std::uint64_t i = table.flatNumber(part, variant);
    const std::uint64_t j = table.flatNumber(other, otherVariant);
    // The table holds the pair once, as the positions of the lower-numbered variant
    // relative to the other; the other order is its reflection.
    return movedPolygon(information.noFitPolygon(part, variant, other, otherVariant), i > j, placed.position);
}

// Corners of the smallest piece, so that narrow gaps are filled before open space. Pieces that tie
// all contribute: net doubled areas of 40, 12 and 12 give the corners of both small ones. Without
// pieces the result is empty.
template <AngleConcept concept_>
std::vector<IntPoint> smallestPieceCandidates(const std::vector<typename ModelTypes<concept_>::Polygon> &pieces)
{
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    for (const auto &piece : pieces) {
        smallest = std::min(smallest, netDoubledArea(piece));
    }
    std::vector<IntPoint> candidates;
    for (const auto &piece : pieces) {
        if (netDoubledArea(piece) == smallest) {
            const auto &points = outerPoints(piece);
            candidates.insert(candidates.end(), points.begin(), points.end());
        }
    }
    return candidates;
}

// The feasible region of one part rotation during one placement: its inner-fit region less
// the no-fit polygons of the first `recordsTaken` placed-part records, which also stand in
// `noFits` for the exact tests. A later request of the rotation takes off only the parts
// placed since, so that each boolean works on the region's frontier and the new no-fit
// polygons instead of on every no-fit polygon of the layout again.
template <AngleConcept concept_>
struct FeasibleRegion
{
    // Tells a region that has not been loaded yet from one that has been cut down to nothing.
    bool started = false;
    typename ModelTypes<concept_>::InnerFitSet region;
    std::size_t recordsTaken = 0;
    std::vector<PointRings> noFits;
};

// Brings the region up to date with the layout. It relies on placedParts growing at the end alone
// between calls; with recordsTaken at 3 and 5 records, just the last two are looked at.
template <AngleConcept concept_>
void updateFeasibleRegion(FeasibleRegion<concept_> &feasible, const PolygonInformation<concept_> &information,
                          const PlacementRequest &request, const std::vector<PlacedPartRecord> &placedParts,
                          std::uint64_t flat)
{
    if (!feasible.started) {
        feasible.region = information.innerFitSets.data[flat];
        feasible.started = true;
    }
    typename ModelTypes<concept_>::InnerFitSet blocked;
    bool any = false;
    for (std::size_t k = feasible.recordsTaken; k < placedParts.size(); ++k) {
        if (placedParts[k].isPlaced()) {
            const auto noFit = placedNoFitPolygon(information, request, placedParts[k]);
            insertPolygon(blocked, noFit);
            feasible.noFits.push_back(pointRings(noFit));
            any = true;
        }
    }
    // Counts the unplaced records as well, because it is an index into placedParts and not the
    // number of no-fit polygons.
    feasible.recordsTaken = placedParts.size();
    // Skips the costly boolean operation when no part has been placed since the last update.
    if (any) {
        feasible.region -= blocked;
    }
}

// Handles the requests in order and appends one record for each. Returns true if stop interrupted
// it, which leaves the state and the records part way, and false once all requests are done. On a
// resumed placement, state must belong to the last record.
template <AngleConcept concept_>
bool placeRequests(const BoundaryNestor &nestor, const PolygonInformation<concept_> &information,
                   const std::vector<PlacementRequest> &requests, LayoutState &state,
                   std::vector<PlacedPartRecord> &placedParts, const std::function<bool()> &stop)
{
    // The records do not carry the remaining resource, so it is worked out again from the parts
    // placed before a resume.
    double remainingResource = information.partLimit;
    for (const PlacedPartRecord &record : placedParts) {
        if (record.isPlaced()) {
            remainingResource -= nestor.parts[record.request.partIndex].limitValue;
        }
    }
    // A resumed placement must also inherit the failures, or it would try rotations that an
    // uninterrupted run skips.
    std::vector<PartRotation> failedRotations =
        placedParts.empty() ? std::vector<PartRotation>{} : placedParts.back().failedRotations;
    placedParts.reserve(placedParts.size() + requests.size());
    // One slot per part rotation, filled on first use. These regions are not kept in the records,
    // so after a resume the first use of a rotation subtracts all the parts already placed.
    std::vector<FeasibleRegion<concept_>> regions(information.innerFitSets.data.size());

    for (const PlacementRequest &request : requests) {
        IntPoint position = notPlaced;
        const PartRotation pair{request.partIndex, request.rotationIndex};
        if (stop && stop()) {
            return true;
        }
        // A rotation that failed once is not tried again in this layout: further parts only cut
        // more from its region. The test for a negative index also protects the unsigned
        // conversions below.
        const bool skipped = request.rotationIndex < 0 || contains(information.unplaceableInputs, request.partIndex) ||
                             std::find(failedRotations.begin(), failedRotations.end(), pair) != failedRotations.end();
        if (!skipped) {
            // With a boundary area of 1000000 the slack below is 0.001, so a part of area 500 is
            // still tried when the running free area has come out as 499.9995.
            const api::PreprocessedIop &part = nestor.parts[request.partIndex];
            // The free area may fall short of an exactly fitting last part by the residue
            // of its sums.
            if (remainingResource >= part.limitValue &&
                state.freeArea >= part.netArea - freeAreaSlack * information.boundaryArea) {
                const std::uint64_t flat = information.innerFitSets.flatNumber(InputDescriptor(request.partIndex),
                                                                               std::uint32_t(request.rotationIndex));
                FeasibleRegion<concept_> &feasible = regions[flat];
                updateFeasibleRegion(feasible, information, request, placedParts, flat);
                const std::vector<PointRings> &noFits = feasible.noFits;
                const IntBox fitBox =
                    flat < information.innerFitBoxes.data.size() ? information.innerFitBoxes.data[flat] : invertedBox();
                // The polygon sets put crossings on the grid, up to a unit into a no-fit
                // polygon: a corner counts only when the exact test passes it.
                std::vector<IntPoint> candidates = smallestPieceCandidates<concept_>(piecesOf(feasible.region));
                // Where the rotation has an inner-fit box, the corner must also lie in it. Without
                // a box, the corners of the region's pieces are tested against the no-fit polygons
                // alone.
                position = firstExactCandidate(
                    candidates, request.mode,
                    [&](const IntPoint &c) { return !fitBox.isValid() || inBox(fitBox, c); }, noFits);
                // Reached when the region has no pieces left, and also when none of the smallest
                // piece's corners passes the exact test.
                if (position == notPlaced) {
                    position = exactFitPosition(information, request, fitBox, noFits);
                }
            }
            if (position == notPlaced) {
                failedRotations.push_back(pair);
            } else {
                const auto &shape = information.variants[request.partIndex][request.rotationIndex].shape;
                // Free area, resource, extent and rotation use must all be updated before the
                // record is added, since the record copies the state.
                state.freeArea -= part.netArea;
                remainingResource -= part.limitValue;
                std::int32_t maxX = INT_MIN;
                std::int32_t maxY = INT_MIN;
                for (const IntPoint &p : outerPoints(shape)) {
                    maxX = std::max(maxX, p.x);
                    maxY = std::max(maxY, p.y);
                }
                // The shape's coordinates are relative to its position, so its largest x plus the
                // position is its right side on the sheet. A part at 40 with maxX 15 moves the
                // extent to 55 if it was smaller.
                state.extent.x = std::max(state.extent.x, static_cast<std::int32_t>(std::uint32_t(position.x) + std::uint32_t(maxX)));
                state.extent.y = std::max(state.extent.y, static_cast<std::int32_t>(std::uint32_t(position.y) + std::uint32_t(maxY)));
                state.recordRotationUse(request.demandIndex, std::uint32_t(request.rotationIndex), doubledArea(shape));
            }
        }
        // Skipped and failed requests are recorded too, with notPlaced as position. Record k
        // therefore always belongs to request k, which placeChromosome needs when it copies a
        // prefix of records.
        placedParts.push_back({request, position, state, failedRotations});
    }
    return false;
}

// Reuses work from the collected individuals. If 6 of 10 requests match a member's first 6, its 6
// records are copied and just 4 requests are placed. Returns null when stopped.
template <AngleConcept concept_>
SharedPlacement placeChromosome(const BoundaryNestor &nestor, const PolygonInformation<concept_> &information,
                                const Chromosome &chromosome, const std::function<bool()> &stop)
{
    std::vector<PlacementRequest> requests = decodeChromosome(nestor, information, chromosome);
    const std::size_t n = requests.size();
    const PlacementRecord *source = nullptr;
    std::size_t longest = 0;
    for (const Individual &member : nestor.collectedIndividuals) {
        // Members without a finished placement have no records to reuse.
        if (!member.fitness || !member.fitness->placement) {
            continue;
        }
        const std::size_t shared = commonRequestPrefix(requests, member.fitness->placement->requests);
        // All the requests match, so the existing placement is shared instead of rebuilt. This can
        // happen with different genes, since the comparison is made on the decoded requests.
        if (shared == n) {
            return member.fitness->placement;
        }
        if (shared > longest) {
            longest = shared;
            source = member.fitness->placement.get();
        }
    }
    auto result = std::make_shared<PlacementRecord>();
    LayoutState state;
    std::vector<PlacementRequest> remaining;
    // A source is set only when at least one request matched, so the copied list is not empty and
    // back() is valid.
    if (source) {
        result->placedParts.assign(source->placedParts.begin(),
                                   source->placedParts.begin() + static_cast<std::ptrdiff_t>(longest));
        state = result->placedParts.back().state;
        remaining.assign(requests.begin() + static_cast<std::ptrdiff_t>(longest), requests.end());
    } else {
        state = startState(nestor, information);
        remaining = requests;
    }
    // An interrupted placement is dropped whole, so no incomplete record can later serve as a
    // source for others.
    if (placeRequests(nestor, information, remaining, state, result->placedParts, stop)) {
        return nullptr;
    }
    // Stored last, with the full list and not just the remaining part, because later prefix
    // comparisons start at the first request.
    result->requests = std::move(requests);
    return result;
}

// The templates are defined in this source file, so other translation units can link to them only
// if they are instantiated here for each angle concept.
#define VNNEST_PLACEMENT_INSTANCES(C)                                                                                 \
    template std::vector<PlacementRequest> decodeChromosome<C>(const BoundaryNestor &, const PolygonInformation<C> &, \
                                                               const Chromosome &);                                   \
    template LayoutState startState<C>(const BoundaryNestor &, const PolygonInformation<C> &);                        \
    template SharedPlacement placeChromosome<C>(const BoundaryNestor &, const PolygonInformation<C> &,               \
                                                const Chromosome &, const std::function<bool()> &);                  \
    template bool placeRequests<C>(const BoundaryNestor &, const PolygonInformation<C> &,                            \
                                   const std::vector<PlacementRequest> &, LayoutState &,                             \
                                   std::vector<PlacedPartRecord> &, const std::function<bool()> &);                  \
    template std::vector<IntPoint> smallestPieceCandidates<C>(const std::vector<ModelTypes<C>::Polygon> &);          \
    template ModelTypes<C>::Polygon placedNoFitPolygon<C>(const PolygonInformation<C> &, const PlacementRequest &,   \
                                                          const PlacedPartRecord &);
VNNEST_PLACEMENT_INSTANCES(AngleConcept::rectilinear)
VNNEST_PLACEMENT_INSTANCES(AngleConcept::general)
#undef VNNEST_PLACEMENT_INSTANCES

} // namespace vnnest::ga
