/*
 * Builds, for each angle concept in the settings, the regions where every part variant fits the
 * sheet and the no-fit polygons of the variant pairs. Variants are picked by rotation, tested
 * against the boundary, and renumbered so that only the fitting ones count; the pair tables are
 * sized and addressed by that numbering, so the inner fit has to be finished first. No-fit
 * polygons come from the cache where it holds them and otherwise from jobs that may run on a pool.
 * Pairs whose job starts after the deadline are handed to a shared object that computes them at
 * the first request, under a lock.
 */
#include "presteps/polygoninformation.hpp"

#include "nesting/api/preprocessing.hpp"
#include "common/workerpool.hpp"
#include "intpolygon/boostadapt.hpp"
#include "intpolygon/intconversion.hpp"
#include "intpolygon/intinternal.hpp"
#include "intpolygon/intring.hpp"
#include "intpolygon/minkowski.hpp"
#include "nesting/intpolygon/rectilinear.hpp"
#include "presteps/coarsening.hpp"
#include "presteps/innerfit.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <climits>
#include <limits>
#include <string>
#include <thread>

namespace vnnest {

using vngeo::d2::IntBox;
using vngeo::d2::IntPoint;
using vngeo::d2::IntegerPolygon;
using vngeo::d2::IntegerRing;
using vngeo::d2::RectilinearPolygon;
using vngeo::d2::RectilinearPolygonWithHoles;

namespace {

constexpr AngleConcept rectilinear = AngleConcept::rectilinear;
constexpr AngleConcept general = AngleConcept::general;

// Where two edges of a general convolution cross, the crossing is put on the integer
// grid, up to one unit off the exact point, so an exact sum can miss a sliver of the true
// one. No-fit polygons of the general model grow, and its inner-fit regions shrink, by
// this margin before they are coarsened: one unit for the rounding and one for the
// rounding of the margin's own sum. Rectilinear crossings are always on the grid.
constexpr std::int32_t crossingRoundingMargin = 2;

// Counter-clockwise square from (-2, -2) to (2, 2). Summing with it moves an outline by the margin
// along both axes.
vngeo::d2::IntegerRing marginSquare()
{
    constexpr std::int32_t e = crossingRoundingMargin;
    return {{-e, -e}, {e, -e}, {e, e}, {-e, e}};
}

// Both overloads return twice the signed area, which is a whole number for grid coordinates: a 10
// by 10 square gives 200 in magnitude. Sharing one name lets the templates below call them for
// either ring type.
std::int64_t doubledRingArea(const RectilinearPolygon &ring)
{
    return vngeo::d2::doubledSignedArea90(ring);
}

std::int64_t doubledRingArea(const IntegerRing &ring)
{
    // A point or a segment encloses nothing, so it counts as zero without reaching the area
    // routine.
    return ring.size() <= 2 ? 0 : vngeo::d2::doubledSignedArea(ring);
}

// The result refers into the record, so the record must outlive every use of it.
template <AngleConcept concept_>
const typename ModelTypes<concept_>::Polygon &outlineOf(const api::PreprocessedIopImpl &record)
{
    if constexpr (concept_ == rectilinear) {
        return record.polygon90;
    } else {
        return record.simplifiedPolygon;
    }
}

IntBox boxOf(const RectilinearPolygonWithHoles &polygon)
{
    return vngeo::d2::rectilinearPolygonBox(polygon);
}

IntBox boxOf(const IntegerPolygon &polygon)
{
    return vngeo::d2::integerBoundingBox(polygon);
}

// The integer boundary ring is its own box: four corners, axis-parallel edges.
bool isBoxRing(const IntegerRing &ring, const IntBox &box)
{
    if (ring.size() != 4 || !box.isValid()) {
        return false;
    }
    for (const IntPoint &p : ring) {
        if ((p.x != box.min.x && p.x != box.max.x) || (p.y != box.min.y && p.y != box.max.y)) {
            return false;
        }
    }
    // Lying on corners is not enough: (0, 0), (10, 10), (10, 0), (0, 10) visits all four, but its
    // first edge is a diagonal.
    for (std::size_t i = 0; i < 4; ++i) {
        const IntPoint &a = ring[i];
        const IntPoint &b = ring[(i + 1) % 4];
        if (a.x != b.x && a.y != b.y) {
            return false;
        }
    }
    return true;
}

// A negative worker count is treated like 0, which means one thread per hardware thread. The
// standard lets hardware_concurrency return 0 when the number is unknown, so callers must accept 0
// as well.
std::uint32_t effectiveThreads(const api::GlobalSettings &settings)
{
    const auto configured = static_cast<std::uint32_t>(std::max(0, settings.geneticAlgorithm.workerCount));
    return configured != 0 ? configured : std::thread::hardware_concurrency();
}

// The job over every input, on a pool when the list is long enough, else in this thread.
template <typename In, typename Fn>
auto runJobs(const std::vector<In> &inputs, std::uint32_t threads, Fn fn)
{
    using Out = std::decay_t<std::invoke_result_t<Fn &, const In &>>;
    // Callers match output k with input k, so both branches have to keep the order of the inputs.
    // On the pool fn runs in several threads at once and must not change shared state. A thread
    // count of 0 is raised to 1 for the pool.
    if (presteps::runsOnPool(inputs.size(), threads)) {
        vnstd::pooled::WorkerPool<In, Out, Fn> pool(std::max<std::uint32_t>(threads, 1), fn);
        return pool.run(inputs);
    }
    std::vector<Out> outputs;
    outputs.reserve(inputs.size());
    for (const In &input : inputs) {
        outputs.push_back(fn(input));
    }
    return outputs;
}

} // namespace

// Turns group sizes into start positions and returns the total: counts {2, 0, 3} give offsets {0,
// 2, 2} and 5. An empty group keeps an offset, so positions in both vectors still match.
std::uint64_t exclusiveOffsets(const std::vector<std::uint64_t> &counts, std::vector<std::uint64_t> &offsets)
{
    offsets.clear();
    offsets.reserve(counts.size());
    std::uint64_t total = 0;
    for (const std::uint64_t count : counts) {
        offsets.push_back(total);
        // Tested before the addition, because unsigned arithmetic would wrap silently and later
        // groups would overlap earlier ones.
        if (count > std::numeric_limits<std::uint64_t>::max() - total) {
            throw VNexception("too many part variants for the polygon tables: " + std::to_string(total) + " + " +
                              std::to_string(count));
        }
        total += count;
    }
    return total;
}

// Number of unordered pairs among n items, counting each item with itself: n * (n + 1) / 2. For n
// = 4 the factors are 2 and 5, giving 10; for n = 5 they are 5 and 3, giving 15. Throws when the
// product overflows or exceeds the limit.
std::uint64_t triangleSize(std::uint64_t n, std::uint64_t limit)
{
    std::uint64_t product = 0;
    // Halve the even factor first so that the product alone must fit.
    const std::uint64_t a = n % 2 == 0 ? n / 2 : n;
    const std::uint64_t b = n % 2 == 0 ? n + 1 : (n + 1) / 2;
    // The largest 64-bit value needs its own test: it is odd, so n + 1 wraps to 0, b becomes 0 and
    // the product would pass as an empty table.
    if (n == std::numeric_limits<std::uint64_t>::max() || __builtin_mul_overflow(a, b, &product) ||
        product > limit) {
        throw VNexception("no-fit table of " + std::to_string(n) + " part variants cannot be addressed");
    }
    return product;
}

namespace presteps {

// A count of 0 stands for an unknown number of threads and may still use the pool; exactly 1 keeps
// the work in the calling thread.
bool runsOnPool(std::size_t jobCount, std::uint32_t threadCount)
{
    return threadCount != 1 && jobCount >= poolJobThreshold;
}

// Lists every unordered pair of variants once, including a variant with itself. With inputs 0 and
// 1 having 2 and 1 variants there are 3 variants in all and 6 keys. The counts are indexed by
// input number, not by position in placeable, and placeable must not repeat an input.
std::vector<NfpConfig> noFitKeys(const std::vector<InputDescriptor> &placeable, const std::vector<std::uint64_t> &counts)
{
    std::vector<NfpConfig> keys;
    for (std::size_t a = 0; a < placeable.size(); ++a) {
        const InputDescriptor p = placeable[a];
        for (std::uint32_t v = 0; v < counts[p.value()]; ++v) {
            for (std::size_t b = a; b < placeable.size(); ++b) {
                const InputDescriptor q = placeable[b];
                // Within one input the second variant starts at the first, otherwise (v, w) and
                // (w, v) would both be listed. For different inputs the order of placeable already
                // prevents that.
                for (std::uint32_t w = q == p ? v : 0; w < counts[q.value()]; ++w) {
                    keys.push_back({p, v, q, w});
                }
            }
        }
    }
    return keys;
}

// Smallest doubled area of any outer ring, over all inputs and variants. Holes are ignored, and
// the absolute value makes the ring direction irrelevant. Without any record the result is the
// largest 64-bit value.
template <AngleConcept concept_>
std::int64_t smallestPartArea(const PreprocessedTable &parts)
{
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    for (const auto &records : parts) {
        for (const auto &record : records) {
            smallest = std::min(smallest, std::abs(doubledRingArea(outlineOf<concept_>(*record).outer)));
        }
    }
    return smallest;
}

// Copies the outlines into one row per input and keeps just the holes that reach the threshold. No
// part can lie in a hole with less area than the smallest part, so leaving such holes out loses no
// placement and makes the sums cheaper. The threshold is a doubled area, as smallestPartArea
// returns it.
template <AngleConcept concept_>
VariantTable<concept_> buildNfpSources(const PreprocessedTable &parts, std::int64_t threshold)
{
    VariantTable<concept_> table;
    table.reserve(parts.size());
    for (const auto &records : parts) {
        // The row is added even when the input has no records, so the row number stays equal to
        // the input number.
        auto &entry = table.emplace_back();
        for (const auto &record : records) {
            const auto &outline = outlineOf<concept_>(*record);
            // The source holds a plain pointer to its record and does not keep the record alive.
            NfpSource<concept_> source{{outline.outer, {}}, record->placement, record.get()};
            for (const auto &hole : outline.holes) {
                if (std::abs(doubledRingArea(hole)) >= threshold) {
                    source.shape.holes.push_back(hole);
                }
            }
            entry.push_back(std::move(source));
        }
    }
    return table;
}

// Shrinks an inner-fit region by the rounding margin and coarsens what is left. A region of 10 by
// 10 becomes 6 by 6, since 2 units go on each side; one narrower than 4 units leaves nothing. A
// region with a narrow neck can fall apart, hence the list.
std::vector<IntegerPolygon> safeInnerFitRegions(const IntegerRing &ring, double scale)
{
    // The places where the margin square around the reference point fits in the region.
    const IntegerRing hole(ring.rbegin(), ring.rend());
    std::vector<IntegerPolygon> regions;
    for (const IntegerPolygon &piece : vngeo::d2::minkowskiSumRings(marginSquare(), hole)) {
        IntegerPolygon coarse =
            vngeo::d2::coarsenPolygonWithHoles(piece, vngeo::d2::coarseningAreaLimit(scale), true,
                                               vngeo::d2::coarseningMaxVertices, vngeo::d2::coarseningChordLimit(scale));
        // Two points are enough, because a region that collapsed to a segment still holds
        // positions. Empty and single-point results are dropped.
        if (coarse.outer.size() >= 2) {
            regions.push_back(std::move(coarse));
        }
    }
    return regions;
}

// Range of the reference point for which the part's box stays inside the boundary's box. With a
// boundary from 0 to 100 and a part from -10 to 20, x runs from 0 - (-10) = 10 to 100 - 20 = 80. A
// part exactly as wide as the sheet gives a valid box of width 0.
IntBox rectangleInnerFitBox(const IntBox &boundary, const IntBox &part)
{
    // Two 32-bit coordinates can differ by more than 32 bits hold, so the subtraction is done in
    // 64 bits and the range is checked afterwards.
    const auto low = [](std::int32_t outer, std::int32_t inner) { return std::int64_t(outer) - inner; };
    const std::int64_t x0 = low(boundary.min.x, part.min.x);
    const std::int64_t y0 = low(boundary.min.y, part.min.y);
    const std::int64_t x1 = low(boundary.max.x, part.max.x);
    const std::int64_t y1 = low(boundary.max.y, part.max.y);
    const auto fits32 = [](std::int64_t v) {
        return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
    };
    if (!part.isValid() || x0 > x1 || y0 > y1 || !fits32(x0) || !fits32(y0) || !fits32(x1) || !fits32(y1)) {
        // The inverted box means that no position exists; computeInnerFit recognises it with
        // isValid and skips the variant.
        return {{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
    }
    return {{std::int32_t(x0), std::int32_t(y0)}, {std::int32_t(x1), std::int32_t(y1)}};
}

// Tests every variant of one input against the boundary and returns those that fit, each with its
// regions. A rectangular sheet needs just box arithmetic; any other sheet needs a Minkowski sum.
// An empty result marks the input as unplaceable for the caller.
template <AngleConcept concept_>
VariantInnerFitResult<concept_> computeInnerFit(InputDescriptor input, const std::vector<NfpSource<concept_>> &variants,
                                                const typename ModelTypes<concept_>::Ring &boundary,
                                                const vngeo::d2::IntPoint &boundaryMin,
                                                const vngeo::d2::IntPoint &boundaryMax, bool rectangular,
                                                double partLimit, double scale, const nesting::Input &nestingInput)
{
    VariantInnerFitResult<concept_> result;
    result.input = input;
    // Written as a negated comparison so that a NaN on either side also rejects the input; a plain
    // less-than test would let it through.
    if (!(partLimit >= nestingInput.parts[input.value()].limitValue)) {
        return result;
    }
    const std::int64_t boundaryWidth = std::int64_t(boundaryMax.x) - boundaryMin.x;
    const std::int64_t boundaryHeight = std::int64_t(boundaryMax.y) - boundaryMin.y;
    for (const NfpSource<concept_> &variant : variants) {
        const IntBox box = boxOf(variant.shape);
        // A box larger than the sheet can't fit at any position, so the costly sum is skipped.
        // Equal sizes go on, as they may still fit exactly.
        if (box.width() > boundaryWidth || box.height() > boundaryHeight) {
            continue;
        }
        typename ModelTypes<concept_>::InnerFitSet set;
        // Stays inverted for a sheet that is not a rectangle, where the regions in the set are the
        // whole answer.
        IntBox exactBox{{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
        if (rectangular) {
            // The part lies in the sheet exactly when its box does: no sum, no rounding.
            exactBox = rectangleInnerFitBox({boundaryMin, boundaryMax}, box);
            if (!exactBox.isValid()) {
                continue;
            }
            // A range without width or height has no area to insert as a ring. The variant is kept
            // with an empty set, and exactBox alone carries the line or point of positions.
            if (exactBox.width() > 0 && exactBox.height() > 0) {
                const IntegerRing corners{exactBox.min, {exactBox.max.x, exactBox.min.y}, exactBox.max,
                                          {exactBox.min.x, exactBox.max.y}};
                if constexpr (concept_ == rectilinear) {
                    set.insert(vngeo::d2::rectilinearRingOf(corners), false);
                } else {
                    vngeo::d2::Internal::insertRing(set, corners, false);
                }
            }
        } else if constexpr (concept_ == rectilinear) {
            const std::vector<RectilinearPolygon> rings = vngeo::d2::rectilinearInnerFitRings(boundary, variant.shape);
            // No ring means that the part fits nowhere in this orientation, so the variant is left
            // out of the result.
            if (rings.empty()) {
                continue;
            }
            for (const RectilinearPolygon &ring : rings) {
                set.insert(vngeo::d2::coarsenRectilinearRing(ring, doubledRingArea(ring) < 0, true,
                                                             vngeo::d2::coarseningMaxVertices),
                           false);
            }
        } else {
            const std::vector<IntegerRing> rings = vngeo::d2::innerFitRings(boundary, variant.shape);
            if (rings.empty()) {
                continue;
            }
            for (const IntegerRing &ring : rings) {
                for (const IntegerPolygon &coarse : safeInnerFitRegions(ring, scale)) {
                    // The outer ring's direction is read from its signed area rather than assumed,
                    // while the rings cut out of it are inserted as holes.
                    vngeo::d2::Internal::insertRingWithWinding(set, coarse.outer, doubledRingArea(coarse.outer) >= 0,
                                                               false);
                    for (const IntegerRing &cut : coarse.holes) {
                        vngeo::d2::Internal::insertRing(set, cut, true);
                    }
                }
            }
        }
        // The three vectors grow together, so index v names the same variant in each. A skipped
        // variant is missing from all of them, which closes the gap in the numbering.
        result.variants.push_back(variant);
        result.innerFitSets.push_back(std::move(set));
        result.innerFitBoxes.push_back(exactBox);
    }
    return result;
}

namespace {

// Accepts a ring whose turns all go the same way. Collinear points give a zero turn and are
// ignored; a ring with nothing but zero turns is rejected, because no direction was ever set.
bool isConvexRing(const IntegerRing &ring)
{
    const std::size_t n = ring.size();
    if (n < 3) {
        return false;
    }
    int sign = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const IntPoint &a = ring[i];
        const IntPoint &b = ring[(i + 1) % n];
        const IntPoint &c = ring[(i + 2) % n];
        // Cross product of two successive edges, from differences widened to 64 bits. For (0, 0),
        // (10, 0), (10, 10) it is 10 * 10 - 0 * 0 = 100, a left turn.
        const std::int64_t cross = (std::int64_t(b.x) - a.x) * (std::int64_t(c.y) - b.y) -
                                   (std::int64_t(b.y) - a.y) * (std::int64_t(c.x) - b.x);
        const int turn = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (turn != 0 && sign != 0 && turn != sign) {
            return false;
        }
        sign = turn != 0 ? turn : sign;
    }
    return sign != 0;
}

// An empty ring passes, as the loop body and its modulo are not reached.
bool isAxisParallelRing(const IntegerRing &ring)
{
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const IntPoint &a = ring[i];
        const IntPoint &b = ring[(i + 1) % ring.size()];
        if (a.x != b.x && a.y != b.y) {
            return false;
        }
    }
    return true;
}

bool isAxisParallelPolygon(const IntegerPolygon &polygon)
{
    return isAxisParallelRing(polygon.outer) &&
           std::all_of(polygon.holes.begin(), polygon.holes.end(), isAxisParallelRing);
}

// Tells computeNoFit whether the sum can be used as it is, without growing it by
// crossingRoundingMargin.
bool exactOnGrid(const IntegerPolygon &a, const IntegerPolygon &b)
{
    // Convex rings sum by merging their edges, with no crossing to round; crossings of
    // axis-parallel edges lie on the grid.
    const bool convex = a.holes.empty() && b.holes.empty() && isConvexRing(a.outer) && isConvexRing(b.outer);
    return convex || (isAxisParallelPolygon(a) && isAxisParallelPolygon(b));
}

} // namespace

// Sums the second shape with the reflected first one, which gives the offsets of the first
// relative to the second at which they touch or overlap. In one dimension, a first part from 0 to
// 10 and a second from 0 to 4 give -10 to 4: moved by -10 the first ends where the second begins.
// Swapping the two would mirror the result.
template <AngleConcept concept_>
NoFitInfo<concept_> computeNoFit(const NfpConfig &key, const VariantTable<concept_> &table, double scale)
{
    // The key's variant numbers are positions in this table, so key and table must use the same
    // numbering.
    const auto &a = table[key.first.value()][key.firstVariant].shape;
    const auto &b = table[key.second.value()][key.secondVariant].shape;
    typename ModelTypes<concept_>::Polygon sum;
    if constexpr (concept_ == rectilinear) {
        // Negation through a double and back, like the general model's scaling by -1.
        const auto reflect = [](const RectilinearPolygon &ring) {
            // The compact form lists alternating x and y values, so negating every value turns the
            // ring by 180 degrees and keeps its edges axis-parallel.
            std::vector<std::int32_t> c(ring.begin_compact(), ring.end_compact());
            for (std::int32_t &v : c) {
                // The negative of the smallest 32-bit integer is 2147483648, one more than the
                // type can hold; the double holds it exactly until it is converted back.
                v = vngeo::d2::Internal::saturatedInt32(-static_cast<double>(v));
            }
            RectilinearPolygon result;
            result.set_compact(c.begin(), c.end());
            return result;
        };
        RectilinearPolygonWithHoles reflected{reflect(a.outer), {}};
        for (const RectilinearPolygon &hole : a.holes) {
            reflected.holes.push_back(reflect(hole));
        }
        sum = vngeo::d2::copyRectilinearPolygonWithHoles(vngeo::d2::rectilinearMinkowskiSumWithHoles(b, reflected));
    } else {
        // The shape is copied because scaling works in place, and the table is shared with jobs
        // that may run at the same time.
        IntegerPolygon reflected = a;
        vngeo::d2::scalePolygon(reflected, -1.0);
        const IntegerPolygon exact = vngeo::d2::simplifyPolygonWithHoles(vngeo::d2::minkowskiSum(b, reflected));
        // The growth has to come before the coarsening below, so that the coarsened outline starts
        // from one that already covers slivers lost to rounding.
        sum = exactOnGrid(a, b) ? exact
                                : vngeo::d2::offsetPolygon(0, exact, vngeo::d2::PolygonOffset{std::in_place_index<1>,
                                                                                             crossingRoundingMargin});
    }
    return {key, vngeo::d2::coarsenPolygonWithHoles(sum, vngeo::d2::coarseningAreaLimit(scale), false,
                                                    vngeo::d2::coarseningMaxVertices,
                                                    vngeo::d2::coarseningChordLimit(scale))};
}

// Runs the whole preparation for one concept. Inner fits come first and decide which variants
// survive; their counts then size the tables, and the no-fit polygons are filled in last.
template <AngleConcept concept_>
PolygonInformation<concept_> polygonInformation(const IntegerRing &boundary, const nesting::Input &input,
                                                const PreprocessedTable &preprocessed,
                                                const api::GlobalSettings &settings, NoFitCache *cache,
                                                std::optional<std::chrono::steady_clock::time_point> deadline)
{
    using Types = ModelTypes<concept_>;
    PolygonInformation<concept_> info;
    IntBox box;
    if constexpr (concept_ == rectilinear) {
        info.boundary = vngeo::d2::toPolygon90(boundary, true);
        box = vngeo::d2::rectilinearBox(info.boundary);
    } else {
        info.boundary = boundary;
        box = vngeo::d2::ringBoundingBox(boundary);
    }
    info.boundaryArea = settings.boundary.area;
    info.partLimit = settings.boundary.partLimit;

    // Covers every preprocessed variant, fitting or not. The inner-fit jobs read it by reference,
    // so it must live until they have finished.
    const VariantTable<concept_> all = buildNfpSources<concept_>(preprocessed, smallestPartArea<concept_>(preprocessed));
    const double s = vngeo::d2::integerScaleFactor(settings);
    const std::uint32_t threads = effectiveThreads(settings);
    const std::size_t n = preprocessed.size();

    std::vector<InputDescriptor> keys;
    keys.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        keys.emplace_back(static_cast<unsigned int>(i));
    }
    const typename Types::Ring &ring = info.boundary;
    const double partLimit = info.partLimit;
    // Decided once from the integer ring for both concepts, because it selects the method for
    // every variant.
    const bool rectangular = isBoxRing(boundary, box);
    std::vector<VariantInnerFitResult<concept_>> fits = runJobs(keys, threads, [&](const InputDescriptor &key) {
        return computeInnerFit<concept_>(key, all[key.value()], ring, box.min, box.max, rectangular, partLimit, s,
                                         input);
    });

    std::vector<std::vector<typename Types::InnerFitSet>> sets(n);
    std::vector<std::vector<IntBox>> boxes(n);
    std::vector<InputDescriptor> placeable;
    info.variants.resize(n);
    for (VariantInnerFitResult<concept_> &fit : fits) {
        // Results are stored under their input number, and an unplaceable input keeps empty rows,
        // so sets, boxes and info.variants can all be indexed by input.
        sets[fit.input.value()] = std::move(fit.innerFitSets);
        boxes[fit.input.value()] = std::move(fit.innerFitBoxes);
        if (fit.variants.empty()) {
            info.unplaceableInputs.push_back(fit.input);
        } else {
            // The inputs arrive in ascending order, which makes noFitKeys put the lower-numbered
            // variant first in each pair.
            placeable.push_back(fit.input);
            // From here on variant numbers count the survivors only. If an input has three
            // rotations and the second does not fit, the third becomes variant 1 in every table
            // below.
            info.variants[fit.input.value()] = std::move(fit.variants);
        }
    }
    // Nothing fits, or there are no inputs at all (0 equals 0), so the remaining tables stay as
    // they were constructed.
    if (info.unplaceableInputs.size() == n) {
        return info;
    }

    // Unplaceable inputs contribute a count of 0, which keeps the counts aligned with the input
    // numbers.
    std::vector<std::uint64_t> counts(n);
    for (std::size_t p = 0; p < n; ++p) {
        counts[p] = sets[p].size();
    }
    info.innerFitSets = OffsetTable<typename Types::InnerFitSet>::plain(counts);
    info.innerFitBoxes = OffsetTable<IntBox>::plain(counts);
    for (const InputDescriptor p : placeable) {
        for (std::uint32_t v = 0; v < counts[p.value()]; ++v) {
            info.innerFitSets.data[info.innerFitSets.flatNumber(p, v)] = std::move(sets[p.value()][v]);
            info.innerFitBoxes.data[info.innerFitBoxes.flatNumber(p, v)] = boxes[p.value()][v];
        }
    }
    info.noFitPolygons = OffsetTable<typename Types::Polygon>::triangular(counts);
    const std::vector<NfpConfig> pairs = noFitKeys(placeable, counts);
    const presteps::VariantTable<concept_> &fitting = info.variants;
    // Cached and computed polygons are both stored through this function, so they can't end up
    // under different index rules.
    const auto place = [&](const NfpConfig &config, typename Types::Polygon polygon) {
        const std::uint64_t i = info.noFitPolygons.flatNumber(config.first, config.firstVariant);
        const std::uint64_t j = info.noFitPolygons.flatNumber(config.second, config.secondVariant);
        info.noFitPolygons.data[OffsetTable<typename Types::Polygon>::pairIndex(i, j)] = std::move(polygon);
    };
    // The number of holes belongs to the key because the hole threshold depends on the other parts
    // of the run. With holes of doubled area 100 and 40, a threshold of 50 keeps one and 30 keeps
    // both. For one record the count is enough, since a threshold always keeps the largest holes.
    // The scale is included because the coarsening limits depend on it.
    const auto cacheKey = [&](const NfpConfig &config) {
        const NfpSource<concept_> &a = fitting[config.first.value()][config.firstVariant];
        const NfpSource<concept_> &b = fitting[config.second.value()][config.secondVariant];
        return NoFitCache::Key{a.origin, a.shape.holes.size(), b.origin, b.shape.holes.size(), s};
    };
    // The pairs that the cache holds are copied; only the others are computed.
    std::vector<NfpConfig> missing;
    if (cache) {
        auto &known = cache->polygons<concept_>();
        for (const NfpConfig &config : pairs) {
            const auto found = known.find(cacheKey(config));
            if (found != known.end()) {
                // Passed by value, so the cache keeps its own polygon for later runs.
                place(config, found->second);
            } else {
                missing.push_back(config);
            }
        }
        cache->countComputed(missing.size());
    }
    const std::vector<NfpConfig> &computed = cache ? missing : pairs;
    // A job that starts after the deadline leaves its pair to the search.
    std::vector<std::optional<NoFitInfo<concept_>>> noFits =
        runJobs(computed, threads, [&](const NfpConfig &key) -> std::optional<NoFitInfo<concept_>> {
            // The clock is read when a job starts; a job already running is finished. The empty
            // result still takes its place in the list, so noFits[k] stays matched with
            // computed[k].
            if (deadline && std::chrono::steady_clock::now() >= *deadline) {
                return std::nullopt;
            }
            return computeNoFit<concept_>(key, fitting, s);
        });
    std::vector<std::uint64_t> pending;
    // Runs in the calling thread after all jobs have ended, so the cache and the tables are
    // written without a lock.
    for (std::size_t k = 0; k < noFits.size(); ++k) {
        if (!noFits[k]) {
            const NfpConfig &config = computed[k];
            // Recorded as a position in the pair table, which is also how PendingNoFits numbers
            // its entries.
            pending.push_back(OffsetTable<typename Types::Polygon>::pairIndex(
                info.noFitPolygons.flatNumber(config.first, config.firstVariant),
                info.noFitPolygons.flatNumber(config.second, config.secondVariant)));
            continue;
        }
        NoFitInfo<concept_> &noFit = *noFits[k];
        if (cache) {
            // The cache has to take its copy before the next step moves the polygon away.
            cache->polygons<concept_>().emplace(cacheKey(noFit.config), noFit.polygon);
        }
        place(noFit.config, std::move(noFit.polygon));
    }
    if (!pending.empty()) {
        // The variants are copied into the new object, so it can compute pairs without referring
        // back to info, which is moved by the caller.
        info.pendingNoFits =
            std::make_shared<const PendingNoFits<concept_>>(fitting, s, info.noFitPolygons.data.size(), pending);
    }
    return info;
}

// The templates are defined in a source file, so other translation units can link only to the
// instances named here. A signature changed above must be changed here as well.
#define VNNEST_PRESTEPS_INSTANCES(C)                                                                                  \
    template std::int64_t smallestPartArea<C>(const PreprocessedTable &);                                             \
    template VariantTable<C> buildNfpSources<C>(const PreprocessedTable &, std::int64_t);                             \
    template VariantInnerFitResult<C> computeInnerFit<C>(InputDescriptor, const std::vector<NfpSource<C>> &,         \
                                                         const ModelTypes<C>::Ring &, const vngeo::d2::IntPoint &,   \
                                                         const vngeo::d2::IntPoint &, bool, double, double,          \
                                                         const nesting::Input &);                                    \
    template NoFitInfo<C> computeNoFit<C>(const NfpConfig &, const VariantTable<C> &, double);                       \
    template PolygonInformation<C> polygonInformation<C>(                                                             \
        const IntegerRing &, const nesting::Input &, const PreprocessedTable &, const api::GlobalSettings &,          \
        NoFitCache *, std::optional<std::chrono::steady_clock::time_point>);
VNNEST_PRESTEPS_INSTANCES(AngleConcept::rectilinear)
VNNEST_PRESTEPS_INSTANCES(AngleConcept::general)
#undef VNNEST_PRESTEPS_INSTANCES

} // namespace presteps

// Allocates room for the whole pair table, not just the pending pairs, so an entry number is used
// directly as an index. Polygons are not added or removed later, which keeps the references
// returned by polygon() valid for the life of the object.
template <AngleConcept concept_>
PendingNoFits<concept_>::PendingNoFits(presteps::VariantTable<concept_> table, double gridScale, std::uint64_t entries,
                                       const std::vector<std::uint64_t> &pending)
    : variants(std::move(table))
    , scale(gridScale)
    , isPending(entries, 0)
    , ready(std::make_unique<std::atomic<bool>[]>(entries))
    , polygons(entries)
{
    for (const std::uint64_t entry : pending) {
        isPending[entry] = 1;
    }
}

// Computes an entry at its first request and returns the stored polygon afterwards; several
// threads may call it at once. The config must name the pair that belongs to the entry, since
// nothing here compares them. If the computation throws, the flag stays false and the next caller
// tries again.
template <AngleConcept concept_>
const typename PendingNoFits<concept_>::Polygon &PendingNoFits<concept_>::polygon(std::uint64_t entry,
                                                                                const presteps::NfpConfig &config) const
{
    // The acquire load pairs with the release store below: a thread that sees true also sees the
    // finished polygon and needs no lock.
    if (!ready[entry].load(std::memory_order_acquire)) {
        // Entries share a fixed set of locks by remainder, so two different entries may wait for
        // each other, but the same entry is not computed twice.
        const std::lock_guard<std::mutex> lock(locks[entry % locks.size()]);
        // Another thread may have finished the entry while this one waited. The mutex already
        // orders the two, so a relaxed load is enough.
        if (!ready[entry].load(std::memory_order_relaxed)) {
            polygons[entry] = presteps::computeNoFit<concept_>(config, variants, scale).polygon;
            // Must follow the assignment, or a reader could take the polygon while it is still
            // being written.
            ready[entry].store(true, std::memory_order_release);
        }
    }
    return polygons[entry];
}

template class PendingNoFits<AngleConcept::rectilinear>;
template class PendingNoFits<AngleConcept::general>;

// Picks each part's variants once and reuses them for every concept. A concept is kept only if its
// boundary has points and at least one variant fits; otherwise its slot in the holder stays as
// constructed and it is missing from holder.concepts.
PolygonInformationPerConcept computePolygonInformation(const nesting::Input &input, const api::GlobalSettings &settings,
                                                       NoFitCache *cache,
                                                       std::optional<std::chrono::steady_clock::time_point> deadline)
{
    PolygonInformationPerConcept holder;
    const IntegerRing boundary = vngeo::d2::integerBoundaryRing(settings);
    PreprocessedTable preprocessed;
    preprocessed.reserve(input.parts.size());
    for (const api::PreprocessedIop &part : input.parts) {
        // One row per part, even if no variant matches, because the row number serves as the input
        // number from here on.
        auto &records = preprocessed.emplace_back();
        for (const double angle : normalizeRotations(part.rotations)) {
            // A rotation without a matching preprocessed variant is skipped, so a part may end up
            // with fewer variants than rotations.
            if (auto record = findMatchingVariant(part.preprocessed.variants, settings, angle)) {
                records.push_back(std::move(record));
            }
        }
    }
    const auto anyVariant = [](const auto &info) {
        return std::any_of(info.variants.begin(), info.variants.end(), [](const auto &v) { return !v.empty(); });
    };
    for (const AngleConcept concept_ : settings.angleConcepts) {
        if (concept_ == rectilinear) {
            auto info = presteps::polygonInformation<rectilinear>(boundary, input, preprocessed, settings, cache,
                                                                  deadline);
            if (info.boundary.size() != 0 && anyVariant(info)) {
                holder.rectilinear = std::move(info);
                holder.concepts.push_back(concept_);
            }
        } else if (concept_ == general) {
            auto info = presteps::polygonInformation<general>(boundary, input, preprocessed, settings, cache, deadline);
            if (!info.boundary.empty() && anyVariant(info)) {
                holder.general = std::move(info);
                holder.concepts.push_back(concept_);
            }
        }
    }
    return holder;
}

PreparedNesting prepareNesting(const std::vector<api::PreprocessedIop> &parts, const api::GlobalSettings &settings,
                               std::array<double, 4> fitnessWeights, NoFitCache *cache,
                               std::optional<std::chrono::steady_clock::time_point> deadline)
{
    nesting::Input input{parts};
    // Reads input.parts by reference, so it has to finish before the return statement moves them
    // into the result.
    PolygonInformationPerConcept information = computePolygonInformation(input, settings, cache, deadline);
    return {std::move(input.parts), settings, std::move(information), fitnessWeights};
}

// Returns the indices of parts that as many different concepts list as unplaceable as the settings
// name. With two concepts, a part that just one of them lists is not reported.
std::vector<std::int32_t> unplaceableParts(const PreparedNesting &prepared)
{
    const auto listed = [](const std::vector<InputDescriptor> &list, std::size_t i) {
        return std::find(list.begin(), list.end(), InputDescriptor(static_cast<unsigned int>(i))) != list.end();
    };
    const std::vector<AngleConcept> &concepts = prepared.settings.angleConcepts;
    std::vector<std::int32_t> result;
    for (std::size_t i = 0; i < prepared.parts.size(); ++i) {
        std::vector<AngleConcept> found;
        for (const AngleConcept c : concepts) {
            const bool unplaceable =
                (c == rectilinear && listed(prepared.information.rectilinear.unplaceableInputs, i)) ||
                (c == general && listed(prepared.information.general.unplaceableInputs, i));
            // Each concept is counted once per part, even if the settings repeat it.
            if (unplaceable && std::find(found.begin(), found.end(), c) == found.end()) {
                found.push_back(c);
            }
        }
        if (found.size() == concepts.size()) {
            result.push_back(static_cast<std::int32_t>(i));
        }
    }
    return result;
}

} // namespace vnnest
