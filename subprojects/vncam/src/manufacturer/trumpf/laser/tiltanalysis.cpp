/*
 * Estimates how far a cut part tips on the sheet's slats under its weight and the cutting gas, and
 * from that how much room a laser path must leave. Construction groups polygons that lie alike on
 * the slats. On demand, a slat layout becomes vertical crossings, then tooth points, then an
 * integer support hull; weight and gas force set against that hull give a rise or a lever. The
 * path queries turn the lever into a clearance. Const methods fill the hull, lever and rise caches
 * under mutexes, with levers and rises computed on the group's representative.
 */
#include "manufacturer/trumpf/laser/tiltanalysis.hpp"

#include "manufacturer/trumpf/laser/keyhash.hpp"
#include "vncam/manufacturer/trumpf/laser/lasertechnologydata.hpp"
#include "vncam/manufacturer/trumpf/laser/technologycode.hpp"

#include "vngeo/d2/polygonrelations.hpp"
#include "vngeo/d2/segment.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>

namespace vncam::manufacturer::trumpf::laser {

namespace {

using vngeo::Point2d;

constexpr double contactTolerance = 1e-4;

// The centre and eight points on a circle of radius 8, counter-clockwise from +x.
constexpr double d8 = 5.656854249492381;
// The tipping calculations add these offsets to the centroid, the nozzle or their common load
// point and keep the worst result, so a load slightly off its nominal place is covered too.
constexpr std::array<std::array<double, 2>, 9> stencil{{
    {0, 0}, {8, 0}, {d8, d8}, {0, 8}, {-d8, d8}, {-8, 0}, {-d8, -d8}, {0, -8}, {d8, -d8},
}};

using keyhash::bits;
using keyhash::mix;

Point2d firstVertex(const vngeo::d2::Polygon &p)
{
    return p.path.front().from;
}

// The remainder with the sign of the dividend; the divisor is at least 1.
std::int32_t residue(std::int32_t value, std::int32_t divisor)
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(value) % divisor);
}

// Rounds towards minus infinity, where plain division rounds towards zero: -7 by 5 has quotient -1
// and remainder -2, so q drops to -2. supportPointsHull needs this to put negative y values into
// the right tooth interval.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// Positive when d points to the left of u. For a u of unit length the value is the signed distance
// of d from the line along u.
double cross(double ux, double uy, double dx, double dy)
{
    return ux * dy - uy * dx;
}

// Monotone chain over integer points; a closed ring.
SupportHull closedHull(std::vector<IntPoint> points)
{
    // The chain below walks the points in this order. Sorting also puts duplicates side by side
    // for std::unique, so the size test that follows counts distinct points.
    std::sort(points.begin(), points.end(),
              [](const IntPoint &a, const IntPoint &b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // Small inputs still give a closed ring: a single A becomes A, A and a pair becomes A, B, A,
    // while no points give an empty ring. tiltLever relies on these sizes, where more than two
    // entries mean at least two distinct support points.
    if (points.size() < 3) {
        SupportHull ring = points;
        if (!ring.empty()) {
            ring.push_back(ring.front());
        }
        return ring;
    }
    const auto turn = [](const IntPoint &o, const IntPoint &a, const IntPoint &b) {
        return (static_cast<std::int64_t>(a.x) - o.x) * (static_cast<std::int64_t>(b.y) - o.y) -
               (static_cast<std::int64_t>(a.y) - o.y) * (static_cast<std::int64_t>(b.x) - o.x);
    };
    std::vector<IntPoint> hull(2 * points.size());
    std::size_t k = 0;
    for (const IntPoint &p : points) {
        // A turn of zero is popped as well, so points in the middle of a straight edge do not
        // become corners.
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0) {
            --k;
        }
        hull[k++] = p;
    }
    // The way back starts at the last point but one, and t keeps the finished lower chain from
    // being popped. Points that all lie on one line end as A, B, A, the same form as a pair.
    for (std::size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) {
            --k;
        }
        hull[k++] = points[i];
    }
    // The last point repeats the first.
    hull.resize(k);
    return hull;
}

// The point lies inside the ring or on its boundary.
bool ringContains(const SupportHull &ring, IntPoint p)
{
    if (ring.empty()) {
        return false;
    }
    bool positive = false;
    bool negative = false;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const IntPoint &a = ring[i];
        const IntPoint &b = ring[i + 1];
        const std::int64_t c = (static_cast<std::int64_t>(b.x) - a.x) * (static_cast<std::int64_t>(p.y) - a.y) -
                               (static_cast<std::int64_t>(b.y) - a.y) * (static_cast<std::int64_t>(p.x) - a.x);
        // A zero c only says that p is on the infinite line through a and b; the range test limits
        // it to the edge itself.
        if (c == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
            p.y <= std::max(a.y, b.y)) {
            return true;
        }
        positive = positive || c > 0;
        negative = negative || c < 0;
    }
    // A point strictly inside a convex ring lies on the same side of each edge, so exactly one
    // sign was seen. Rings of up to three entries enclose no area and can only succeed through the
    // edge test above.
    return ring.size() > 3 && positive != negative;
}

// Compares the turn directions at successive corners, wrapping around at the end. Straight corners
// have no say, so points that never turn count as convex.
bool isConvex(const vnstd::vector<Point2d> &v)
{
    const std::size_t n = v.size();
    int sign = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point2d &a = v[i];
        const Point2d &b = v[(i + 1) % n];
        const Point2d &c = v[(i + 2) % n];
        const double z = cross(b.x() - a.x(), b.y() - a.y(), c.x() - b.x(), c.y() - b.y());
        if (z == 0) {
            continue;
        }
        const int s = z > 0 ? 1 : -1;
        if (sign != 0 && s != sign) {
            return false;
        }
        sign = s;
    }
    return true;
}

} // namespace

// Truncates towards zero, -3.9 to -3. NaN and values that do not fit give the smallest int32,
// where a plain cast would be undefined behaviour.
std::int32_t toInt32(double value)
{
    constexpr double low = -2147483648.0;
    constexpr double high = 2147483648.0;
    // The negated form catches NaN, for which both comparisons are false. The lower bound is low -
    // 1, exclusive, because -2147483648.5 still truncates to a valid value.
    if (!(value > low - 1 && value < high)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// The addend is the largest double below 0.5. With 0.5 itself, an input of 0.49999999999999994
// would add up to 1 and round up; this way it gives 0, while 2.5 still gives 3 and -2.5 gives -3.
double roundHalfAway(double value)
{
    return std::trunc(value + std::copysign(0.49999999999999994, value));
}

// The inset is rounded up to a whole unit, 1.2 to 2. The positions are kept in the order given and
// must ascend, as the grouping and exactSlatCrossings read them from left to right.
ExactSlats makeExactSlats(std::vector<ExactSlatPosition> positions, double inset)
{
    return ExactSlats{std::move(positions), toInt32(std::ceil(inset))};
}

PeriodicSlats makePeriodicSlats(double first, double last)
{
    return PeriodicSlats{toInt32(first), toInt32(last)};
}

// Without explicit bounds the shift covers one slat pitch from 0, with the fraction cut off: a
// pitch of 66.7 gives an end of 66.
PeriodicSlats makePeriodicSlats(const TiltParameters &parameters)
{
    return PeriodicSlats{0, toInt32(parameters.slatPitch)};
}

namespace tiltdetail {

// The innermost constant, 0 to 3 across these overloads, starts the chain differently for each key
// layout. The casts take negative numbers by their 32-bit pattern.
std::size_t KeyHash::operator()(const std::tuple<std::int32_t, std::int32_t, std::uint32_t> &k) const noexcept
{
    return mix(mix(mix(0, static_cast<std::uint32_t>(std::get<0>(k))), static_cast<std::uint32_t>(std::get<1>(k))),
               std::get<2>(k));
}

std::size_t KeyHash::operator()(const std::tuple<std::int32_t, std::int32_t, std::int32_t> &k) const noexcept
{
    return mix(mix(mix(1, static_cast<std::uint32_t>(std::get<0>(k))), static_cast<std::uint32_t>(std::get<1>(k))),
               static_cast<std::uint32_t>(std::get<2>(k)));
}

std::size_t KeyHash::operator()(const std::tuple<std::int32_t, std::int32_t, std::int32_t, std::uint32_t> &k) const noexcept
{
    return mix(mix(mix(mix(2, static_cast<std::uint32_t>(std::get<0>(k))), static_cast<std::uint32_t>(std::get<1>(k))),
                   static_cast<std::uint32_t>(std::get<2>(k))),
               std::get<3>(k));
}

std::size_t KeyHash::operator()(const LeverKey &k) const noexcept
{
    std::size_t h = mix(mix(mix(3, bits(k.centroidY)), bits(k.centroidX)), bits(k.area));
    // The two flags share one word, eight bits apart, so they cannot overlap: both set give 257,
    // only fragmented gives 256.
    h = mix(h, (static_cast<std::uint64_t>(k.fragmented) << 8) | k.linked);
    h = mix(h, static_cast<std::uint32_t>(k.sample));
    h = mix(h, static_cast<std::uint32_t>(k.xResidue));
    return mix(h, k.representative);
}

} // namespace tiltdetail

// ---- set-up and groups ------------------------------------------------------------------

TiltAnalysis::TiltAnalysis(TiltParameters parameters, CutTechnology &&technology, std::string_view technologyCode,
                           std::shared_ptr<const PartHandler> &&partHandler, SlatConfiguration &&slats)
    : thickness(parameters.thickness)
    , materialClass(parameters.materialClass)
    , slatPitch(parameters.slatPitch)
    , toothPitch(parameters.toothPitch)
    , sagCoefficient(parameters.sagCoefficient)
    , technology(std::move(technology))
    , technologyCode(technologyCode)
    , partHandler(std::move(partHandler))
    , slatConfiguration(std::move(slats))
{
    // The integer parts of both pitches divide the residues.
    if (!(slatPitch >= 1) || !(toothPitch >= 1)) {
        // The negated comparisons reject NaN as well. A pitch of 0.9 would truncate to 0 and make
        // residue divide by zero.
        throw VNexception("TiltAnalysis: slatPitch and toothPitch must be at least 1");
    }
    for (auto *cache : {&hullCache}) {
        cache->max_load_factor(1.0);
    }
    hullTemplateCache.max_load_factor(1.0);
    leverCache.max_load_factor(1.0);
    auxiliaryCache.max_load_factor(1.0);
    riseCache.max_load_factor(1.0);
    // Runs last because grouping reads partHandler, slatConfiguration and slatPitch, which must be
    // in place and checked by then.
    rebuildGroups();
}

// The pressure of the big contour is used for the load on each polygon, whatever the contour type
// of that polygon.
double TiltAnalysis::gasPressure() const
{
    return technology.gasPressures[static_cast<std::size_t>(ContourType::bigContour)];
}

// Builds both directions of the mapping: groups lists the polygons of a group, groupOf gives the
// group of a polygon. They reflect the polygons and the slat layout at the time of the call.
void TiltAnalysis::rebuildGroups()
{
    groups.clear();
    groupOf.clear();
    if (std::holds_alternative<ExactSlats>(slatConfiguration)) {
        groupByExactSlats();
    } else if (std::holds_alternative<PeriodicSlats>(slatConfiguration)) {
        groupByPeriodicSlats();
    }
    // Every polygon stands in exactly one group.
    groupOf.assign(partHandler->polygons.size(), std::numeric_limits<std::uint32_t>::max());
    for (std::size_t g = groups.size(); g-- > 0;) {
        for (const std::uint32_t i : groups[g]) {
            groupOf[i] = static_cast<std::uint32_t>(g);
        }
    }
}

// Polygons share a group when they have the same contour class and their first vertices sit at the
// same whole-number place within the slat pitch. With a pitch of 50, first vertices at x 120.7 and
// 270.2 both have residue 20.
void TiltAnalysis::groupByPeriodicSlats()
{
    const std::int32_t p = toInt32(slatPitch);
    const auto &polygons = partHandler->polygons;
    const auto &classes = partHandler->contourClass;
    std::vector<std::int32_t> residues;
    residues.reserve(groups.size());
    for (std::uint32_t i = 0; i < polygons.size(); ++i) {
        const std::int32_t r = residue(toInt32(firstVertex(polygons[i]).x()), p);
        bool placed = false;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // Comparing with the first member is enough, because each later member was let in for
            // having the same class and residue.
            const std::uint32_t k = groups[g].front();
            if (classes[k] == classes[i] && residues[g] == r) {
                groups[g].push_back(i);
                placed = true;
                break;
            }
        }
        if (!placed) {
            groups.push_back({i});
            residues.push_back(r);
        }
    }
}

// Polygons share a group when their contour class is the same and the slats under their bounding
// boxes have the same relative positions and the same second and third values. Polygons over no
// slat have an empty signature and match each other within a class.
void TiltAnalysis::groupByExactSlats()
{
    const ExactSlats &slats = std::get<ExactSlats>(slatConfiguration);
    const auto &polygons = partHandler->polygons;
    const auto &classes = partHandler->contourClass;
    using Signature = std::vector<ExactSlatPosition>;
    std::vector<Signature> signatures;
    for (std::uint32_t i = 0; i < polygons.size(); ++i) {
        const auto &box = polygons[i].boundingBox();
        const double xMin = box.lower.x();
        const double xMax = box.upper.x();
        Signature signature;
        // The margin of 0.0001 counts a slat that just touches the box edge. lo is the first slat
        // not left of the box and hi the first one right of it, which bounds the slats under the
        // box only if positions ascend.
        const auto lo = std::find_if(slats.positions.begin(), slats.positions.end(),
                                     [&](const ExactSlatPosition &s) { return s.x + 0.0001 >= xMin; });
        if (lo != slats.positions.end()) {
            const auto hi = std::find_if(slats.positions.begin(), slats.positions.end(),
                                         [&](const ExactSlatPosition &s) { return s.x - 0.0001 > xMax; });
            // Slat positions are stored relative to the whole-number left edge, so that equal
            // layouts compare equal anywhere on the sheet. A box from 100.4 to 230 over slats at
            // 110 and 170 gives 10 and 70.
            const std::int32_t f = toInt32(std::floor(xMin));
            for (auto s = lo; s < hi; ++s) {
                signature.push_back({static_cast<std::int32_t>(static_cast<std::int64_t>(s->x) - f), s->second,
                                     s->third});
            }
        }
        bool placed = false;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const std::uint32_t k = groups[g].front();
            if (classes[k] == classes[i] && signatures[g] == signature) {
                groups[g].push_back(i);
                placed = true;
                break;
            }
        }
        if (!placed) {
            groups.push_back({i});
            signatures.push_back(std::move(signature));
        }
    }
}

// Groups are filled in index order, so this is the lowest polygon index of the group. Results
// computed for it stand for the other members.
std::uint32_t TiltAnalysis::groupRepresentative(std::uint32_t polygon) const
{
    return groups[groupOf[polygon]].front();
}

// References returned earlier by supportHull and tiltLever point into these caches and must not be
// used after this call.
void TiltAnalysis::clearCaches()
{
    hullCache.clear();
    leverCache.clear();
    auxiliaryCache.clear();
}

// Takes the points to the left of the directed line; if none is there, the result is 0. It is a
// true distance only for a direction of unit length, otherwise it is scaled by that length.
double TiltAnalysis::largestOffsetFromLine(std::uint32_t polygon, Point2d origin, Point2d direction) const
{
    double best = 0;
    for (const Point2d &p : partHandler->polygons[polygon].points()) {
        best = std::max(best, direction.x() * (p.y() - origin.y()) - direction.y() * (p.x() - origin.x()));
    }
    return best;
}

std::int32_t TiltAnalysis::xResidue(std::uint32_t polygon) const
{
    return residue(toInt32(firstVertex(partHandler->polygons[polygon]).x()), toInt32(slatPitch));
}

// ---- support hulls --------------------------------------------------------------------------

const SupportHull &TiltAnalysis::supportHull(std::uint32_t polygon, std::int32_t shift, std::int32_t phase) const
{
    // Held through the whole computation, since computeSupportHull writes into hullCache. fillHull
    // takes templateMutex inside it, so the order is hullMutex first, and the reverse order could
    // deadlock.
    const std::lock_guard lock(hullMutex);
    const HullKey key{phase, shift, polygon};
    if (const auto found = hullCache.find(key); found != hullCache.end()) {
        return found->second;
    }
    computeSupportHull(polygon, shift, phase);
    // No configuration: no support.
    return hullCache.try_emplace(key).first->second;
}

// Fills the cache ahead of use without returning the hull. An entry already present stays as it
// is, because the stores use try_emplace.
void TiltAnalysis::ensureSupportHull(std::uint32_t polygon, std::int32_t shift, std::int32_t phase) const
{
    const std::lock_guard lock(hullMutex);
    computeSupportHull(polygon, shift, phase);
}

// The caller must hold hullMutex. The result is not returned but left in hullCache under the
// polygon, shift and phase.
void TiltAnalysis::computeSupportHull(std::uint32_t polygon, std::int32_t shift, std::int32_t phase) const
{
    if (std::holds_alternative<ExactSlats>(slatConfiguration)) {
        computeExactSupportHull(polygon, shift, phase);
    } else if (std::holds_alternative<PeriodicSlats>(slatConfiguration)) {
        computePeriodicSupportHull(polygon, shift, phase);
    }
}

// Stores a freshly computed hull twice: as a template together with the first vertex it belongs
// to, and as the hull of this polygon. fillHull calls it with templateMutex held.
void TiltAnalysis::storeHull(const TemplateKey &key, std::uint32_t polygon, std::int32_t shift, std::int32_t phase,
                             const std::vector<SlatCrossing> &crossings) const
{
    const Point2d origin = firstVertex(partHandler->polygons[polygon]);
    const HullKey hullKey{phase, shift, polygon};
    // Having no crossings is cached as an empty hull too, so the slats are not intersected again
    // for the same key.
    if (crossings.empty()) {
        hullTemplateCache.try_emplace(key, HullTemplate{origin, {}});
        hullCache.try_emplace(hullKey);
        return;
    }
    SupportHull hull = supportPointsHull(crossings, phase, toInt32(toothPitch));
    // The template takes a copy here, before the next line moves the hull away.
    hullTemplateCache.try_emplace(key, HullTemplate{origin, hull});
    hullCache.try_emplace(hullKey, std::move(hull));
}

namespace {

// The template's hull moved onto the polygon that starts at origin.
SupportHull movedHull(const HullTemplate &t, Point2d origin)
{
    // The shift is a whole number, so the moved hull stays on integer points. A template taken at
    // x 20 and a polygon starting at 120.7 give a dx of 100.
    const std::int32_t dx = toInt32(std::trunc(origin.x()) - t.reference.x());
    const std::int32_t dy = toInt32(std::trunc(origin.y()) - t.reference.y());
    SupportHull hull = t.hull;
    for (IntPoint &p : hull) {
        p.x += dx;
        p.y += dy;
    }
    return hull;
}

} // namespace

void TiltAnalysis::computePeriodicSupportHull(std::uint32_t polygon, std::int32_t shift, std::int32_t phase) const
{
    const Point2d origin = firstVertex(partHandler->polygons[polygon]);
    // The key holds the position of the first vertex relative to the teeth and slats, not the
    // shift itself. With a slat pitch of 50, x 120 at shift 5 and x 130 at shift 15 both give 15,
    // so within one contour class and equal tooth offset the hull is only moved, not recomputed.
    fillHull(TemplateKey{residue(toInt32(origin.y()), toInt32(toothPitch)) - phase,
                         residue(toInt32(origin.x()), toInt32(slatPitch)) - shift, partHandler->contourClass[polygon]},
             polygon, shift, phase, [&] { return periodicSlatCrossings(polygon, shift); });
}

void TiltAnalysis::computeExactSupportHull(std::uint32_t polygon, std::int32_t shift, std::int32_t phase) const
{
    // Exact slats do not repeat, so the group takes the place of the residues: its members have
    // the same slats below them. The crossings do not depend on the shift, which only takes part
    // in the key.
    fillHull(TemplateKey{phase, shift, static_cast<std::int32_t>(groupRepresentative(polygon))}, polygon, shift, phase,
             [&] { return exactSlatCrossings(polygon); });
}

// Looks for a template first and calls crossings only when there is none, as intersecting the
// polygon with the slats is the costly part. Expects hullMutex to be held, because it writes
// hullCache.
void TiltAnalysis::fillHull(const TemplateKey &key, std::uint32_t polygon, std::int32_t shift, std::int32_t phase,
                            const std::function<std::vector<SlatCrossing>()> &crossings) const
{
    const std::lock_guard lock(templateMutex);
    if (const auto found = hullTemplateCache.find(key); found != hullTemplateCache.end()) {
        hullCache.try_emplace(HullKey{phase, shift, polygon},
                              movedHull(found->second, firstVertex(partHandler->polygons[polygon])));
        return;
    }
    storeHull(key, polygon, shift, phase, crossings());
}

std::vector<SlatCrossing> TiltAnalysis::periodicSlatCrossings(std::uint32_t polygon, std::int32_t shift) const
{
    const auto &box = partHandler->polygons[polygon].boundingBox();
    const double x0 = box.lower.x();
    const double x1 = box.upper.x();
    const double p = slatPitch;
    std::vector<SlatCrossing> crossings;
    // Slats stand at shift plus multiples of p, and the loop starts below the box. With x0 130, p
    // 50 and shift 5 it visits 55 and 105, which are skipped, then 155. The extra pitch matters
    // for negative x0, where fmod is negative too: x0 -30 and shift 25 start at -25, a slat that
    // would otherwise be missed.
    for (double x = (shift + x0) - (std::fmod(x0, p) + p); x <= x1; x += p) {
        if (x >= x0) {
            if (const auto extent = verticalExtent(polygon, x, box)) {
                crossings.push_back({toInt32(x), extent->first, extent->second});
            }
        }
    }
    return crossings;
}

std::vector<SlatCrossing> TiltAnalysis::exactSlatCrossings(std::uint32_t polygon) const
{
    const ExactSlats &slats = std::get<ExactSlats>(slatConfiguration);
    const auto &box = partHandler->polygons[polygon].boundingBox();
    const double x0 = box.lower.x();
    const double x1 = box.upper.x();
    std::vector<std::int64_t> xs;
    for (const ExactSlatPosition &s : slats.positions) {
        if (s.x + 0.0001 >= x0 && s.x - 0.0001 <= x1) {
            xs.push_back(s.x);
        }
    }
    // front and back below need at least one slat.
    if (xs.empty()) {
        return {};
    }
    // Moves the outermost slats under the part inwards. With a single slat both lines change the
    // same entry and cancel out.
    xs.front() += slats.edgeInset;
    xs.back() -= slats.edgeInset;
    // The inset can swap two close slats: 100 and 103 with an inset of 5 become 105 and 98.
    std::sort(xs.begin(), xs.end());
    std::vector<SlatCrossing> crossings;
    for (const std::int64_t x : xs) {
        // Drops positions that the inset or the tolerance above has left outside the box on the
        // left.
        if (static_cast<double>(x) >= x0) {
            if (const auto extent = verticalExtent(polygon, static_cast<double>(x), box)) {
                crossings.push_back({toInt32(static_cast<double>(x)), extent->first, extent->second});
            }
        }
    }
    return crossings;
}

std::optional<std::pair<std::int32_t, std::int32_t>>
TiltAnalysis::verticalExtent(std::uint32_t polygon, double x, const vngeo::Box<double, 2> &box) const
{
    // The search range is 0.01 larger than the box at both ends, so the highest and lowest parts
    // of the outline do not fall on its limits.
    const auto span = keyhash::verticalSpan(partHandler->polygons[polygon].path, x, box.lower.y() - 0.01,
                                            box.upper.y() + 0.01);
    if (!span) {
        return std::nullopt;
    }
    return std::pair{toInt32(span->first), toInt32(span->second)};
}

// Reduces each crossing to the outermost teeth that lie within it and returns the hull around
// them. Teeth stand at phase plus multiples of toothPitch.
SupportHull TiltAnalysis::supportPointsHull(std::vector<SlatCrossing> crossings, std::int32_t phase,
                                            std::int32_t toothPitch)
{
    if (crossings.size() == 1) {
        // Never a single line of support.
        SlatCrossing copy = crossings.front();
        copy.x += 1;
        crossings.push_back(copy);
    }
    const std::int64_t t = toothPitch;
    // Unlike residue, this remainder is never negative, which the comparisons with phase depend
    // on.
    const auto mod = [t](std::int64_t y) { return y - t * floorDiv(y, t); };
    std::vector<IntPoint> points;
    const auto point = [&points](std::int32_t x, std::int64_t y) {
        points.push_back({x, static_cast<std::int32_t>(y)});
    };
    for (const SlatCrossing &c : crossings) {
        // f becomes the first tooth at or above yMin. With pitch 10, phase 3 and yMin 25 the start
        // is 23, and since 3 is less than the remainder 5, f moves up to 33.
        std::int64_t f = t * floorDiv(c.yMin, t) + phase;
        if (phase < mod(c.yMin)) {
            f += t;
        }
        std::int64_t l = c.yMax;
        // l becomes the last tooth at or below yMax, which is itself a tooth when the remainders
        // match. With pitch 10, phase 3 and yMax 47 it is 43; for yMax 30 the first guess of 33 is
        // too high and drops to 23.
        if (phase != mod(c.yMax)) {
            l = t * floorDiv(c.yMax, t) + phase;
            if (phase >= mod(c.yMax)) {
                l -= t;
            }
        }
        // No tooth lies within the crossing, so its two ends serve as support instead. With pitch
        // 10 and phase 3 this happens for 24 to 30, where f is 33 and l is 23.
        if (l < f) {
            point(c.x, c.yMin);
            point(c.x, c.yMax);
        } else if (l == f) {
            point(c.x, f);
        } else {
            point(c.x, f);
            point(c.x, l);
        }
    }
    return closedHull(std::move(points));
}

// ---- loads and tipping ------------------------------------------------------------------------

PartLoad TiltAnalysis::loadAt(std::uint32_t polygon, std::uint32_t nozzleSample) const
{
    // The net area carries the weight, so an area of 10000 at thickness 2 weighs about 0.52 for
    // material class 2 and about 1.54 for the others. nozzleSample is used as an index without a
    // check; tiltLever and maxTiltRise clamp it beforehand.
    const NetAreaAndCentroid net = partHandler->netAreaAndCentroid(PolygonDescriptor(polygon));
    const double density = materialClass == 2 ? 2.66 : 7.85;
    const double weight = density * net.area * thickness * 9.806649999999999e-06;
    const Point2d nozzle = partHandler->polygons[polygon].samplePoints().first[nozzleSample];
    const double d = nozzleDiameter();
    return {net.centroid, weight, nozzle, gasPressure() * d * d * 0.17278759594743864};
}

// The angle grows in proportion to the moment and stops at a right angle. Beyond that its sine
// would fall again, and a larger moment would yield a smaller rise.
double TiltAnalysis::sagAngle(double moment) const
{
    const double factor = materialClass == 0 ? 0.02916666666666667
                          : materialClass == 2 ? 0.07500000000000001
                                               : 0.025;
    return std::min(std::numbers::pi / 2,
                    moment * sagCoefficient * std::pow(thickness, -sagExponent) * factor);
}

// Treats the line through pivot along u as a hinge: loads to its right press down, and the outline
// to its left goes up. u must have unit length, since both the distances and the moments are taken
// from it directly.
void TiltAnalysis::evaluateTippingAxis(std::uint32_t polygon, Point2d pivot, Point2d u, const PartLoad &load,
                                       TiltResult &best) const
{
    double h = 0;
    for (const Point2d &v : partHandler->polygons[polygon].points()) {
        // h is the distance of the farthest point on the rising side, 0 if there is none.
        h = std::max(h, cross(u.x(), u.y(), v.x() - pivot.x(), v.y() - pivot.y()));
    }
    const auto candidate = [&](double m) {
        const double angle = sagAngle(m);
        const double rise = std::sin(angle) * h;
        if (rise > best.rise) {
            best = {rise, angle, m};
        }
    };
    for (const auto &s : stencil) {
        const Point2d c(load.centroid.x() + s[0], load.centroid.y() + s[1]);
        const double m = ((c.x() - pivot.x()) * u.y() - (c.y() - pivot.y()) * u.x()) * load.weight;
        // Weight alone is tried first, then together with the gas at each nozzle offset. A
        // negative m does not tip the part, but it still enters the total below as a counterweight
        // to the gas.
        if (m > 0) {
            candidate(m);
        }
        for (const auto &t : stencil) {
            const Point2d q(load.nozzle.x() + t[0], load.nozzle.y() + t[1]);
            const double total = ((q.x() - pivot.x()) * u.y() - (q.y() - pivot.y()) * u.x()) * load.gasForce + m;
            if (total > 0) {
                candidate(total);
            }
        }
    }
}

// Returns the largest rise found over the load offsets, with the angle and moment that caused it.
// If no load tips the part, the result keeps its initial value.
TiltResult TiltAnalysis::tiltRise(std::uint32_t polygon, std::uint32_t nozzleSample, const SupportHull &hull,
                                  std::uint32_t pivotSample) const
{
    const vngeo::d2::Polygon &shape = partHandler->polygons[polygon];
    const Point2d pivot = shape.samplePoints().first[pivotSample];
    const PartLoad load = loadAt(polygon, nozzleSample);
    TiltResult best;
    if (hull.empty()) {
        // No support at all: the part turns about the pivot.
        const double r = load.weight / (load.gasForce + load.weight);
        // The part sinks towards the load, so the points that rise are those on the far side of
        // the pivot, with a negative projection on the load direction. The callers rule out a zero
        // length before the division.
        const auto evaluate = [&](double dx, double dy, double moment) {
            const double l = std::sqrt(dx * dx + dy * dy);
            const double ux = dx / l;
            const double uy = dy / l;
            const double angle = sagAngle(moment);
            double h = 0;
            for (const Point2d &v : shape.points()) {
                h = std::max(h, -((v.x() - pivot.x()) * ux + (v.y() - pivot.y()) * uy));
            }
            const double rise = std::sin(angle) * h;
            if (rise > best.rise) {
                best = {rise, angle, moment};
            }
        };
        for (const auto &s : stencil) {
            const double cx = load.centroid.x() + s[0];
            const double cy = load.centroid.y() + s[1];
            double dx = cx - pivot.x();
            double dy = cy - pivot.y();
            if (dx * dx + dy * dy > 1.0000000000000002e-08) {
                evaluate(dx, dy, load.weight * std::sqrt(dx * dx + dy * dy));
            }
            for (const auto &t : stencil) {
                const double qx = load.nozzle.x() + t[0];
                const double qy = load.nozzle.y() + t[1];
                // Nozzle positions closer than 12 to the pivot are left out.
                if ((qx - pivot.x()) * (qx - pivot.x()) + (qy - pivot.y()) * (qy - pivot.y()) < 144) {
                    continue;
                }
                // The combined load acts at the weighted mean of both points. With weight 1 and
                // gas force 3, r is 0.25, so it acts a quarter of the way from nozzle to centroid,
                // and the moment is 4 times its distance from the pivot.
                dx = r * cx + (1 - r) * qx - pivot.x();
                dy = r * cy + (1 - r) * qy - pivot.y();
                if (dx * dx + dy * dy > 1.0000000000000002e-08) {
                    evaluate(dx, dy, (load.weight + load.gasForce) * std::sqrt(dx * dx + dy * dy));
                }
            }
        }
    } else {
        // The ring's last point repeats its first.
        std::vector<std::pair<double, IntPoint>> around;
        for (std::size_t k = 0; k + 1 < hull.size(); ++k) {
            around.emplace_back(std::atan2(hull[k].y - pivot.y(), hull[k].x - pivot.x()), hull[k]);
        }
        // Sorting by angle around the pivot makes neighbouring entries bound the empty sectors
        // between support points.
        std::stable_sort(around.begin(), around.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        const std::size_t n = around.size();
        for (std::size_t k = 0; k < n; ++k) {
            const double b = around[k].first;
            const double e = around[(k + 1) % n].first;
            const double o = b <= 0 ? b + std::numbers::pi : b - std::numbers::pi;
            // A gap is a sector without support wider than half a turn, counted counter-clockwise
            // from b to e; o is the direction opposite to b. Angles 0.5 and then -0.5 leave about
            // 5.3 free and are a gap, while 2.5 and then -2.5 leave about 1.3 and are not.
            const bool gap = b <= 0 ? (e < b || e > o) : (o < e && e < b);
            if (!gap) {
                continue;
            }
            const IntPoint sk = around[k].second;
            const IntPoint sn = around[(k + 1) % n].second;
            const double ax = sn.x - pivot.x();
            const double ay = sn.y - pivot.y();
            if (ax * ax + ay * ay > 1e-4) {
                const double l = std::sqrt(ax * ax + ay * ay);
                evaluateTippingAxis(polygon, pivot, Point2d(ax / l, ay / l), load, best);
            }
            // This axis runs from the support point to the pivot, the one above from the pivot to
            // the support point. That keeps the unsupported sector to the right of both, the side
            // where evaluateTippingAxis counts loads as tipping.
            const double bx = pivot.x() - sk.x;
            const double by = pivot.y() - sk.y;
            if (bx * bx + by * by > 1e-4) {
                const double l = std::sqrt(bx * bx + by * by);
                evaluateTippingAxis(polygon, pivot, Point2d(bx / l, by / l), load, best);
            }
            // Two sectors wider than half a turn cannot exist around one point, so the search ends
            // here.
            break;
        }
    }
    // For circles only the rise is reduced; the angle and moment stay as found.
    if (shape.isCircle()) {
        best.rise *= 0.55;
    }
    return best;
}

// Returns the farthest distances to the left of the line from a to b, 0 or more, and to its right,
// 0 or less. The points a and b must differ, as their distance is the divisor.
std::pair<double, double> TiltAnalysis::extentAcross(std::uint32_t polygon, Point2d a, Point2d b) const
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double high = 0;
    double low = 0;
    for (const Point2d &v : partHandler->polygons[polygon].points()) {
        const double s = (v.y() - a.y()) * dx - (v.x() - a.x()) * dy;
        high = std::max(high, s);
        low = std::min(low, s);
    }
    const double length = std::sqrt(dx * dx + dy * dy);
    return {high / length, low / length};
}

LeverPair TiltAnalysis::tippingLever(std::uint32_t polygon, const SupportHull &hull, Point2d point) const
{
    const IntPoint rounded{toInt32(point.x() + 0.5), toInt32(point.y() + 0.5)};
    // A load point on or within the support hull does not tip the part, so there is no lever.
    if (ringContains(hull, rounded)) {
        return {};
    }
    std::optional<Point2d> nearest;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const Point2d h0(hull[i].x, hull[i].y);
        const Point2d h1(hull[(i + 1) % hull.size()].x, hull[(i + 1) % hull.size()].y);
        const double ex = h1.x() - h0.x();
        const double ey = h1.y() - h0.y();
        const double ee = ex * ex + ey * ey;
        // The last entry repeats the first, so the edge that wraps around has no length. A hull of
        // one distinct point has only such edges and leaves nearest unset.
        if (ee == 0) {
            continue;
        }
        const double pe = point.x() * ex + point.y() * ey;
        Point2d candidate;
        // Finds the closest point on the edge by projection, held at the ends. For the edge (0,0)
        // to (10,0) and the point (14,3) the projection 140 exceeds 100, so the corner (10,0) is
        // taken at squared distance 25.
        if (pe < h0.x() * ex + h0.y() * ey) {
            candidate = h0;
        } else if (pe > h1.x() * ex + h1.y() * ey) {
            candidate = h1;
        } else {
            const double t = ((point.x() - h0.x()) * ex + (point.y() - h0.y()) * ey) / ee;
            candidate = Point2d(h0.x() + ex * t, h0.y() + ey * t);
        }
        const double d = vngeo::squaredDistance(candidate, point);
        if (d < best) {
            best = d;
            nearest = candidate;
        }
    }
    // A load within 2 of the support still counts as supported; best is a squared distance.
    if (!nearest || best < 4) {
        return {};
    }
    const Point2d n = *nearest;
    // The hinge passes through the nearest support point at right angles to the direction of the
    // load, turned so that behind lies away from the load and beyond towards it. With support at
    // (10,0), load at (14,0) and an outline from x -20 to 40, behind is 30 and beyond is -30.
    const auto [behind, beyond] =
        extentAcross(polygon, n, Point2d(n.x() + (n.y() - point.y()), n.y() + (point.x() - n.x())));
    return {behind, beyond};
}

// Applies tippingLever to the common load point of weight and gas at each stencil offset. The two
// extremes are kept separately, so behind and beyond may come from different offsets.
LeverPair TiltAnalysis::tippingLevers(std::uint32_t polygon, std::uint32_t nozzleSample, const SupportHull &hull) const
{
    const PartLoad load = loadAt(polygon, nozzleSample);
    const double c = load.weight / (load.gasForce + load.weight);
    const double zx = c * load.centroid.x() + (1 - c) * load.nozzle.x();
    const double zy = c * load.centroid.y() + (1 - c) * load.nozzle.y();
    LeverPair result;
    for (const auto &s : stencil) {
        const LeverPair lever = tippingLever(polygon, hull, Point2d(zx + s[0], zy + s[1]));
        result.behind = std::max(result.behind, lever.behind);
        result.beyond = std::min(result.beyond, lever.beyond);
    }
    if (partHandler->polygons[polygon].isCircle()) {
        result.behind *= 0.55;
        result.beyond *= 0.55;
    }
    return result;
}

// ---- queries ---------------------------------------------------------------------------------------

ShiftRange TiltAnalysis::slatShiftRange(std::uint32_t representative) const
{
    // The range receives a pointer to this object, so it should not be used after the analysis is
    // gone. The shift limits come from the configuration, and the tooth pitch is cut to a whole
    // number.
    if (const auto *periodic = std::get_if<PeriodicSlats>(&slatConfiguration)) {
        return {this, representative, periodic->shiftBegin, 2, 2, periodic->shiftEnd, toInt32(toothPitch)};
    }
    if (std::holds_alternative<ExactSlats>(slatConfiguration)) {
        return {this, representative, 0, 1, 1, 1, 1};
    }
    // No slats: nothing is evaluated.
    return {this, representative, std::numeric_limits<std::int32_t>::max(), 1, 1, 0, 0};
}

// A negative sample turns into a huge unsigned number and so ends at the last sample, just like
// one that is too large: of 240 samples, 500 and -1 both give 239. The polygon needs at least one
// sample.
std::uint32_t TiltAnalysis::clampedSample(std::uint32_t polygon, std::int32_t sample) const
{
    const std::size_t n = partHandler->polygons[polygon].samplePoints().first.size();
    return static_cast<std::uint32_t>(std::min<std::uint32_t>(static_cast<std::uint32_t>(n - 1),
                                                              static_cast<std::uint32_t>(sample)));
}

const LeverPair &TiltAnalysis::tiltLever(std::uint32_t polygon, std::int32_t sample, bool ignoreLinks) const
{
    const bool fragmented = partHandler->polygonFlags[polygon] == 1;
    const bool linked = !ignoreLinks && !partHandler->linkedPolygons[polygon].empty();
    const NetAreaAndCentroid net = partHandler->netAreaAndCentroid(PolygonDescriptor(polygon));
    const Point2d origin = firstVertex(partHandler->polygons[polygon]);
    // Distances are taken from the first vertex and rounded, so polygons of a group with nearly
    // the same net shape share an entry. ignoreLinks only shows in linked, which lets a call that
    // ignores links reuse the value of an unlinked polygon.
    const LeverKey key{roundHalfAway(net.centroid.y() - origin.y()),
                       roundHalfAway(net.centroid.x() - origin.x()),
                       roundHalfAway(net.area),
                       static_cast<std::uint8_t>(fragmented),
                       static_cast<std::uint8_t>(linked),
                       sample,
                       xResidue(polygon),
                       groupRepresentative(polygon)};
    // Stays locked while the value is computed, and supportHull takes hullMutex inside it. Code
    // that already holds hullMutex must therefore not call this method.
    const std::lock_guard lock(leverMutex);
    if (const auto found = leverCache.find(key); found != leverCache.end()) {
        return found->second;
    }
    const std::uint32_t r = key.representative;
    LeverPair value;
    // A fragmented polygon gets a fixed lever without any support calculation. A linked one keeps
    // the default value, unless the caller ignores links.
    if (fragmented) {
        value = {fragmentedLever, 0};
    } else if (!linked) {
        const std::uint32_t s = clampedSample(r, sample);
        const vngeo::d2::Polygon &shape = partHandler->polygons[r];
        slatShiftRange(r).forEach([&](std::int32_t shift, std::int32_t phase) {
            const SupportHull &hull = supportHull(r, shift, phase);
            // With fewer than two distinct support points no lever can be measured. A concave
            // outline then counts as tipping over its larger dimension, recorded as a negative
            // beyond, while a convex one adds nothing for this layout.
            if (hull.size() > 2) {
                const LeverPair lever = tippingLevers(r, s, hull);
                value.behind = std::max(value.behind, lever.behind);
                value.beyond = std::min(value.beyond, lever.beyond);
            } else if (shape.points().size() >= 3 && !isConvex(shape.points())) {
                value.beyond = std::min(value.beyond, -std::max(shape.width(), shape.height()));
            }
        });
    }
    return leverCache.try_emplace(key, value).first->second;
}

// Finds the worst rise over the slat shifts and phases, computed on the group's representative and
// cached. riseMutex is held meanwhile and hullMutex is taken inside it.
double TiltAnalysis::maxTiltRise(std::uint32_t polygon, std::int32_t nozzleSample, std::int32_t pivotSample) const
{
    const std::uint32_t r = groupRepresentative(polygon);
    const RiseKey key{pivotSample, nozzleSample, xResidue(polygon), r};
    const std::lock_guard lock(riseMutex);
    if (const auto found = riseCache.find(key); found != riseCache.end()) {
        return found->second;
    }
    // Both samples are clamped to the representative's last one; the key keeps them.
    const std::uint32_t nozzle = clampedSample(r, nozzleSample);
    const std::uint32_t pivot = clampedSample(r, pivotSample);
    double rise = 0;
    slatShiftRange(r).forEach([&](std::int32_t shift, std::int32_t phase) {
        rise = std::max(rise, tiltRise(r, nozzle, supportHull(r, shift, phase), pivot).rise);
    });
    return riseCache.try_emplace(key, rise).first->second;
}

// A lever of 3 or more behind the hinge makes a polygon prone to tilting, with links ignored.
// Fragmented polygons are decided by their fixed lever alone.
bool TiltAnalysis::isTiltProne(std::uint32_t polygon, std::int32_t sample) const
{
    if (partHandler->polygonFlags[polygon] == 1) {
        return fragmentedLever > 0;
    }
    return std::abs(tiltLever(polygon, sample, true).behind) >= 3;
}

bool TiltAnalysis::hasTiltProneSample(std::uint32_t polygon) const
{
    if (partHandler->polygonFlags[polygon] == 1) {
        return fragmentedLever > 0;
    }
    const std::size_t n = partHandler->polygons[polygon].samplePoints().first.size();
    // Tests every 120th sample only: with 300 samples these are 0, 120 and 240. The first hit ends
    // the search.
    for (std::size_t sample = 0; sample < n; sample += 120) {
        if (std::abs(tiltLever(polygon, static_cast<std::int32_t>(sample), true).behind) >= 3) {
            return true;
        }
    }
    return false;
}

double TiltAnalysis::technologyClearance(double lever) const
{
    return interpolateTechnologyValue(technologyCode, approachCode(), lever);
}

// The extra margin applies only to polygons that are neither fragmented nor linked to others.
double TiltAnalysis::margin(std::uint32_t polygon) const
{
    return partHandler->polygonFlags[polygon] != 1 && partHandler->linkedPolygons[polygon].empty() ? clearanceMargin
                                                                                                   : 0.0;
}

// Rejects a path that touches the polygon, then requires a distance that grows out of the lever,
// the margin and extraDistance. With checkVertices, a path that fails this distance gets a second,
// narrower test instead of being refused at once.
bool TiltAnalysis::isPathClear(const vngeo::d2::Path &path, std::uint32_t polygon, std::int32_t sample,
                               bool checkVertices, double extraDistance) const
{
    const vngeo::d2::Polygon &shape = partHandler->polygons[polygon];
    if (vngeo::d2::overlaps(path, shape, contactTolerance)) {
        return false;
    }
    const double lever = tiltLever(polygon, sample, false).behind;
    const double d = margin(polygon) + technologyClearance(lever) + extraDistance;
    if (!vngeo::d2::intersects(path, shape, d, contactTolerance)) {
        return true;
    }
    if (!checkVertices) {
        return false;
    }
    // The second test looks only at the polygon's points against the straight segments of the
    // path; other segment types are passed over.
    for (const Point2d &v : shape.points()) {
        for (const vngeo::d2::Segment &s : path) {
            if (s.type != vngeo::d2::Segment::Type::line) {
                continue;
            }
            const double along = (v.x() - s.from.x()) * (s.to.x() - s.from.x()) +
                                 (v.y() - s.from.y()) * (s.to.y() - s.from.y());
            // Points level with or behind the start of the segment do not block it. For a segment
            // from (0,0) to (10,0), the point (-2,1) has an along of -20 and is ignored, while
            // (3,1) has 30 and is measured.
            if (along > 0 && vngeo::d2::isNear(s, v, d, contactTolerance)) {
                return false;
            }
        }
    }
    return true;
}

// Only the lever of b counts, so swapping a and b can change the answer. The comparison uses
// bounding boxes, and clearanceMargin is added without the conditions in margin.
bool TiltAnalysis::arePolygonsApartForTilt(std::uint32_t a, std::uint32_t b, std::int32_t sample, double distance1,
                                           double distance2) const
{
    const double lever = tiltLever(b, sample, false).behind;
    return vngeo::d2::areBoundingBoxesApart(partHandler->polygons[a], partHandler->polygons[b],
                                            technologyClearance(lever) + clearanceMargin + distance1 + distance2);
}

// The variant without tilt: the clearance is taken for a lever of 0, so no support hull is needed.
bool TiltAnalysis::isPathClearOfPolygon(const vngeo::d2::Path &path, std::uint32_t polygon, double distance) const
{
    const vngeo::d2::Polygon &shape = partHandler->polygons[polygon];
    if (vngeo::d2::overlaps(path, shape, contactTolerance)) {
        return false;
    }
    return !vngeo::d2::intersects(path, shape, distance + margin(polygon) + technologyClearance(0), contactTolerance);
}

// Checks only the part of the outline between the two samples, so a path may come close to the
// rest of the polygon. Neither margin nor a lever enters the distance.
bool TiltAnalysis::isPathClearOfSubPath(const vngeo::d2::Path &path, std::uint32_t polygon, std::int32_t fromSample,
                                        std::int32_t toSample, double distance) const
{
    const vngeo::d2::Polygon &shape = partHandler->polygons[polygon];
    const auto &sub = shape.subPath(vngeo::d1::IntervalIndex(static_cast<std::uint32_t>(fromSample)),
                                    vngeo::d1::IntervalIndex(static_cast<std::uint32_t>(toSample)));
    return !vngeo::d2::areNear(path, sub, technologyClearance(0) + distance, contactTolerance);
}

} // namespace vncam::manufacturer::trumpf::laser
