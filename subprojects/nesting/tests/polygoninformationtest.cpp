// The polygon information of a boundary: offset tables, no-fit keys, the inner-fit and
// no-fit jobs, the builder on one thread and on pools, the concepts and unplaceable parts.

#include "prestepstestsupport.hpp"

#include "nesting/api/preprocessing.hpp"
#include "intpolygon/intconversion.hpp"
#include "intpolygon/minkowski.hpp"
#include "presteps/polygoninformation.hpp"

#include "vnstd/vnexception.hpp"

#include <array>
#include <chrono>
#include <limits>
#include <numbers>
#include <thread>

namespace {

using namespace vngeo::d2;
using namespace vnnest;
using namespace inttest;
using vnnest::api::GlobalSettings;
using vnnest::presteps::NfpConfig;

constexpr double pi = std::numbers::pi;

InputDescriptor part(unsigned int i)
{
    return InputDescriptor(i);
}

TEST(OffsetTables, CountsOffsetsAndTriangles)
{
    // The vector starts with stale values and a wrong length, which shows that exclusiveOffsets
    // replaces the contents instead of appending. Each entry becomes the sum of the counts before
    // it: 0, then 2, then 2 + 1 = 3, and the full sum 6 is returned.
    std::vector<std::uint64_t> offsets{7, 7};
    EXPECT_EQ(exclusiveOffsets({2, 1, 3}, offsets), 6u);
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, 2, 3}));
    EXPECT_EQ(exclusiveOffsets({}, offsets), 0u);
    EXPECT_TRUE(offsets.empty());

    const auto plain = OffsetTable<int>::plain({2, 0, 3});
    EXPECT_EQ(plain.data.size(), 5u);
    EXPECT_EQ(plain.offsets, (std::vector<std::uint64_t>{0, 2, 2})); // a part without variants adds nothing
    // The triangular table has one slot per unordered pair of variants, a variant with itself
    // included: 2 + 1 + 3 = 6 variants give 6 * 7 / 2 = 21 slots.
    const auto triangle = OffsetTable<int>::triangular({2, 1, 3});
    EXPECT_EQ(triangle.data.size(), 21u);
    // Row r starts at r * (r + 1) / 2, so row 4 starts at 10 and its entry 4 has index 14. A pair
    // is stored once, so both orders of its variants must lead to the same slot: 5 and 2 give 15 +
    // 2 = 17 either way.
    EXPECT_EQ(OffsetTable<int>::pairIndex(4, 4), 4u + 10u); // the last entry of row 4
    EXPECT_EQ(OffsetTable<int>::pairIndex(5, 2), OffsetTable<int>::pairIndex(2, 5));
    EXPECT_EQ(OffsetTable<int>::triangular({1}).data.size(), 1u);
    EXPECT_TRUE(OffsetTable<int>::triangular({}).data.empty());
}

TEST(OffsetTables, UnaddressableTrianglesAreRefused)
{
    EXPECT_EQ(triangleSize(6, 100), 21u);
    // For n = 2^32 the product n * (n + 1) no longer fits 64 bits, but half of it, 2^63 + 2^31,
    // does. The even factor has to be halved before the multiplication, otherwise this size would
    // come out wrong.
    EXPECT_EQ(triangleSize(4294967296u, std::numeric_limits<std::uint64_t>::max()), 9223372039002259456u);
    // 2^33 variants would need 2^65 + 2^32 pairs, beyond 64 bits. At the largest 64-bit value n +
    // 1 wraps to 0, so an unguarded product would pass as an empty table.
    for (const std::uint64_t n : {std::uint64_t(1) << 33, std::numeric_limits<std::uint64_t>::max()}) {
        try {
            (void)triangleSize(n, std::numeric_limits<std::uint64_t>::max());
            FAIL() << n;
        } catch (const VNexception &e) {
            EXPECT_NE(e.what().find(std::to_string(n)), std::string::npos) << e.what();
        }
    }
    // The two counts add up to 2^32 variants, whose pair count still fits 64 bits as shown above.
    // The refusal here therefore comes from a tighter limit than that of the integer type.
    EXPECT_THROW((void)OffsetTable<int>::triangular({std::uint64_t(1) << 31, std::uint64_t(1) << 31}), VNexception);
}

TEST(NoFitKeys, OrdersAndPoolThresholds)
{
    const auto key = [](unsigned p, std::uint32_t v, unsigned q, std::uint32_t w) {
        return NfpConfig{part(p), v, part(q), w};
    };
    // Of the two variants of one part the pair (1, 0) is absent, since (0, 1) stands for both
    // orders. The keys follow the slots of the triangular table: pairIndex gives 0, 1 and 2 for
    // them.
    EXPECT_EQ(presteps::noFitKeys({part(0)}, {2}), (std::vector<NfpConfig>{key(0, 0, 0, 0), key(0, 0, 0, 1), key(0, 1, 0, 1)}));
    // The variant counts are looked up by descriptor and not by position in the part list: parts 1
    // and 3 read entries 1 and 3 of {0, 1, 0, 1}. Reading entries 0 and 1 instead would lose both
    // pairs of part 1.
    EXPECT_EQ(presteps::noFitKeys({part(1), part(3)}, {0, 1, 0, 1}),
              (std::vector<NfpConfig>{key(1, 0, 1, 0), key(1, 0, 3, 0), key(3, 0, 3, 0)}));
    // The threshold lies between 19 and 20 in the first argument. A second argument of 0 passes as
    // 2 does, while 1 stays off the pool even at the threshold.
    EXPECT_FALSE(presteps::runsOnPool(19, 2));
    EXPECT_TRUE(presteps::runsOnPool(20, 2));
    EXPECT_TRUE(presteps::runsOnPool(20, 0));
    EXPECT_FALSE(presteps::runsOnPool(20, 1));
}

// Builds a record by hand, without preprocessPart, so that the test decides the exact integer
// rings. The placement turned by 0.5 is easy to recognise when the test looks for it in the source
// table.
std::shared_ptr<const api::PreprocessedIopImpl> recordWith(const IntegerPolygon &polygon)
{
    GlobalSettings settings({AngleConcept::general}, createRectangle(0, 0, 10, 10), 0.0, 1.0);
    return std::make_shared<const api::PreprocessedIopImpl>(
        api::PreprocessedIopImpl{0.0, rotationPlacement(0.5), settings, polygon, {}, polygon});
}

TEST(NfpSources, HolesBelowTheSmallestPartAreDropped)
{
    // The smallest outline has doubled area 2 * 12 = 24.
    const IntegerRing small = rectangle(0, 0, 4, 3);
    const IntegerPolygon frame{rectangle(0, 0, 40, 40),
                               {reversedRing(rectangle(1, 1, 5, 4)), reversedRing(rectangle(10, 10, 13, 13)),
                                reversedRing(rectangle(20, 20, 30, 30))}};
    // The middle part has no records. It must neither count for the smallest area nor shift the
    // parts behind it, so the source table keeps an empty row at index 1.
    const PreprocessedTable parts{{recordWith(frame)}, {}, {recordWith({small, {}})}};
    EXPECT_EQ(presteps::smallestPartArea<AngleConcept::general>(parts), 24);
    const auto table = presteps::buildNfpSources<AngleConcept::general>(parts, 24);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_TRUE(table[1].empty());
    ASSERT_EQ(table[0].size(), 1u);
    // The hole of equal area stays, the one of doubled area 18 goes, the large one stays.
    EXPECT_EQ(table[0][0].shape.holes, (std::vector<IntegerRing>{frame.holes[0], frame.holes[2]}));
    EXPECT_EQ(table[0][0].coordinateSystem, rotationPlacement(0.5));
    // A degenerate outline lets every hole through; no records leave the largest value.
    EXPECT_EQ(presteps::smallestPartArea<AngleConcept::general>({{recordWith({{{0, 0}, {5, 0}}, {}})}}), 0);
    EXPECT_EQ(presteps::smallestPartArea<AngleConcept::rectilinear>({}), std::numeric_limits<std::int64_t>::max());
}

// ---- whole computations ----------------------------------------------------------------

GlobalSettings sheet(std::vector<AngleConcept> concepts, int workers = 1)
{
    GlobalSettings settings(std::move(concepts), createRectangle(0, 0, 300, 200), 0.0, 10.0);
    settings.geneticAlgorithm.workerCount = workers;
    return settings;
}

InnerOuterPolygon rectanglePart(double w, double h)
{
    InnerOuterPolygon part;
    part.outerPolygon = oriented(createRectangle(0, 0, w, h), 1);
    return part;
}

// Runs the real preprocessing on each polygon. The two default rotations give two variants per
// part as long as both fit the sheet, and the pair counts in the tests rely on that.
std::vector<api::PreprocessedIop> partsOf(const std::vector<InnerOuterPolygon> &polygons, const GlobalSettings &settings,
                                          std::vector<double> rotations = {0.0, pi / 2})
{
    std::vector<api::PreprocessedIop> parts;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        parts.push_back(api::preprocessIop(polygons[i], rotations, settings, {polygons[i], {}}, 1, 0.0, 1,
                                           static_cast<std::int32_t>(i)));
    }
    return parts;
}

// A failed ASSERT leaves just this helper, not the test that calls it. The size checks stand
// before the loops because each loop indexes both tables with the size of the first.
template <AngleConcept C>
void expectSameTables(const PolygonInformation<C> &a, const PolygonInformation<C> &b)
{
    ASSERT_EQ(a.noFitPolygons.data.size(), b.noFitPolygons.data.size());
    EXPECT_EQ(a.noFitPolygons.offsets, b.noFitPolygons.offsets);
    for (std::size_t i = 0; i < a.noFitPolygons.data.size(); ++i) {
        EXPECT_EQ(a.noFitPolygons.data[i], b.noFitPolygons.data[i]) << i;
    }
    ASSERT_EQ(a.innerFitSets.data.size(), b.innerFitSets.data.size());
    for (std::size_t i = 0; i < a.innerFitSets.data.size(); ++i) {
        // Equal regions can be held in differently ordered or unmerged form, so both sets are
        // brought to their clean form before they are compared element by element. Copies are used
        // since the tables arrive as const references.
        auto x = a.innerFitSets.data[i];
        auto y = b.innerFitSets.data[i];
        x.clean();
        y.clean();
        EXPECT_TRUE(std::equal(x.begin(), x.end(), y.begin(), y.end())) << i;
    }
    EXPECT_EQ(a.unplaceableInputs, b.unplaceableInputs);
}

TEST(PolygonInformation, OneAndSixteenThreadsGiveTheSameTables)
{
    std::vector<InnerOuterPolygon> polygons;
    for (int i = 0; i < 21; ++i) {
        polygons.push_back(rectanglePart(10 + 3 * i, 5 + 2 * i));
    }
    polygons.push_back(rectanglePart(400, 10)); // longer than either side of the sheet
    const GlobalSettings one = sheet({AngleConcept::general, AngleConcept::rectilinear}, 1);
    const GlobalSettings sixteen = sheet({AngleConcept::general, AngleConcept::rectilinear}, 16);
    // Both preparations take the same records, made once under the settings with one worker, so a
    // difference in the tables can only come from the number of threads. The 903 pairs checked
    // below are far above the threshold of runsOnPool.
    const std::vector<api::PreprocessedIop> parts = partsOf(polygons, one);
    const PreparedNesting a = prepareNesting(parts, one, {65.0, 17.0, 1.0, 15.0});
    const PreparedNesting b = prepareNesting(parts, sixteen, {65.0, 17.0, 1.0, 15.0});
    EXPECT_EQ(a.information.concepts, (std::vector<AngleConcept>{AngleConcept::general, AngleConcept::rectilinear}));
    expectSameTables(a.information.general, b.information.general);
    expectSameTables(a.information.rectilinear, b.information.rectilinear);
    EXPECT_EQ(a.information.general.unplaceableInputs, (std::vector<InputDescriptor>{part(21)}));
    EXPECT_EQ(unplaceableParts(a), (std::vector<std::int32_t>{21}));
    EXPECT_EQ(a.fitnessWeights, (std::array<double, 4>{65.0, 17.0, 1.0, 15.0}));
    // 21 parts with two fitting rotations each: 42 variants, 903 pairs.
    EXPECT_EQ(a.information.general.innerFitSets.data.size(), 42u);
    EXPECT_EQ(a.information.general.noFitPolygons.data.size(), 903u);
    EXPECT_EQ(a.information.general.noFitPolygons.offsets[21], 42u);
}

// Preparations that share a cache give the tables of preparations without one, and compute
// only the pairs that no earlier preparation of the same records computed: a shape that
// keeps another set of holes (here the frame, once the smallest part is gone) is another
// shape.
TEST(PolygonInformation, ACacheReusesTheNoFitPolygonsOfEarlierPreparations)
{
    const GlobalSettings settings = sheet({AngleConcept::general, AngleConcept::rectilinear});
    InnerOuterPolygon frame = rectanglePart(30, 30);
    // The hole has area 100. It counts while the 5 x 5 part is in the list, but on the later sheet
    // the smallest part is 17 x 9 with area 153, so the hole is dropped and the frame becomes
    // another shape.
    frame.innerPolygons.push_back(oriented(createRectangle(10, 10, 20, 20), -1));
    std::vector<InnerOuterPolygon> polygons{rectanglePart(5, 5), frame};
    for (int i = 0; i < 5; ++i) {
        polygons.push_back(rectanglePart(12 + 4 * i, 13 + 3 * i));
    }
    const std::vector<api::PreprocessedIop> all = partsOf(polygons, settings);
    const std::vector<api::PreprocessedIop> fresh = partsOf({rectanglePart(17, 9)}, settings);
    // A later sheet: a new record first, as a cluster comes, then the parts that remain.
    std::vector<api::PreprocessedIop> later{fresh[0]};
    later.insert(later.end(), all.begin() + 1, all.end());
    // Leaves out the 5 x 5 part and the frame. The five shapes that remain have no holes to lose,
    // so their pairs are known since the first step.
    std::vector<api::PreprocessedIop> fewer(all.begin() + 2, all.end());

    NoFitCache cache;
    std::uint64_t computedBefore = 0;
    const auto pairCount = [](const PreparedNesting &p) {
        return p.information.general.noFitPolygons.data.size() + p.information.rectilinear.noFitPolygons.data.size();
    };
    struct Step
    {
        const char *name;
        const std::vector<api::PreprocessedIop> &parts;
        bool computesAll;
        bool computesNone;
    };
    // The order of the steps matters, as each one finds the cache filled by those before it. The
    // step "same again" computes nothing just because "later sheet" ran first.
    for (const Step &step : {Step{"first", all, true, false}, Step{"later sheet", later, false, false},
                             Step{"same again", later, false, true}, Step{"subset", fewer, false, true}}) {
        const PreparedNesting cached = prepareNesting(step.parts, settings, {65.0, 17.0, 1.0, 15.0}, &cache);
        const PreparedNesting plain = prepareNesting(step.parts, settings, {65.0, 17.0, 1.0, 15.0});
        ASSERT_EQ(cached.information.concepts, plain.information.concepts) << step.name;
        expectSameTables(cached.information.general, plain.information.general);
        expectSameTables(cached.information.rectilinear, plain.information.rectilinear);
        // computed() is a running total over the life of the cache, so a step's own share is the
        // difference to the previous reading.
        const std::uint64_t computed = cache.computed() - computedBefore;
        computedBefore = cache.computed();
        if (step.computesAll) {
            EXPECT_EQ(computed, pairCount(plain)) << step.name;
        } else if (step.computesNone) {
            EXPECT_EQ(computed, 0u) << step.name;
        } else {
            // The pairs of the first two records' variants with every variant.
            const auto firstTwo = [](const auto &info) {
                const std::uint64_t k = info.innerFitSets.offsets[2];
                const std::uint64_t n = info.innerFitSets.data.size();
                // k variants belong to the new record and the frame, n to the whole list. Pairs
                // among the k, each with itself included, number k * (k + 1) / 2 and the mixed
                // ones k * (n - k): with k = 4 and n = 14 that is 10 + 40 = 50 per concept.
                return k * (k + 1) / 2 + k * (n - k);
            };
            EXPECT_EQ(computed, firstTwo(plain.information.general) + firstTwo(plain.information.rectilinear))
                << step.name;
        }
    }
}

// Pairs left to the search are those of a preparation without a deadline, whichever
// threads ask for them first and however many ask at once.
TEST(PolygonInformation, PairsLeftToTheSearchAreComputedOnceOnDemand)
{
    const GlobalSettings settings = sheet({AngleConcept::general, AngleConcept::rectilinear});
    InnerOuterPolygon frame = rectanglePart(30, 30);
    frame.innerPolygons.push_back(oriented(createRectangle(10, 10, 20, 20), -1));
    std::vector<InnerOuterPolygon> polygons{frame};
    for (int i = 0; i < 6; ++i) {
        polygons.push_back(rectanglePart(12 + 4 * i, 13 + 3 * i));
    }
    const std::vector<api::PreprocessedIop> parts = partsOf(polygons, settings);
    const PreparedNesting full = prepareNesting(parts, settings, {65.0, 17.0, 1.0, 15.0});
    // A deadline of now has passed by the time it is looked at, so the no-fit pairs are left
    // pending and are computed when noFitPolygon asks for them.
    const PreparedNesting late =
        prepareNesting(parts, settings, {65.0, 17.0, 1.0, 15.0}, nullptr, std::chrono::steady_clock::now());
    const auto check = [&](const auto &a, const auto &b, const char *name) {
        ASSERT_TRUE(b.pendingNoFits) << name;
        ASSERT_FALSE(a.pendingNoFits) << name;
        std::vector<std::array<std::uint32_t, 4>> pairs;
        for (std::uint32_t p = 0; p < parts.size(); ++p) {
            for (std::uint32_t q = 0; q < parts.size(); ++q) {
                // Both orders of each pair are asked for, although the table stores a pair once: 7
                // parts with 2 variants each give 14 * 14 = 196 requests.
                for (std::uint32_t v = 0; v < a.variants[p].size(); ++v) {
                    for (std::uint32_t w = 0; w < a.variants[q].size(); ++w) {
                        pairs.push_back({p, v, q, w});
                    }
                }
            }
        }
        std::vector<std::thread> askers;
        // Each thread counts in its own element, so no lock is needed. The total is read after the
        // joins, when no thread writes any more.
        std::vector<std::uint64_t> wrong(8, 0);
        for (std::size_t t = 0; t < wrong.size(); ++t) {
            askers.emplace_back([&, t] {
                // Thread t starts at pair t and wraps round, so it still visits each pair once.
                // Neighbouring threads are one pair apart, which makes them ask for the same pair
                // at nearly the same time.
                for (std::size_t k = t; k < pairs.size() + t; ++k) {
                    const auto &[p, v, q, w] = pairs[k % pairs.size()];
                    if (!(b.noFitPolygon(part(p), v, part(q), w) == a.noFitPolygon(part(p), v, part(q), w))) {
                        ++wrong[t];
                    }
                }
            });
        }
        for (std::thread &asker : askers) {
            asker.join();
        }
        EXPECT_EQ(wrong, std::vector<std::uint64_t>(wrong.size(), 0)) << name;
    };
    check(full.information.general, late.information.general, "general");
    check(full.information.rectilinear, late.information.rectilinear, "rectilinear");
}

TEST(PolygonInformation, NoFitAndInnerFitOfRectangles)
{
    const GlobalSettings settings = sheet({AngleConcept::rectilinear, AngleConcept::general});
    // A single rotation leaves one variant per part, so variant number and part number coincide in
    // the tables: slots 0, 1 and 2 are the pairs (0, 0), (0, 1) and (1, 1).
    const std::vector<api::PreprocessedIop> parts = partsOf({rectanglePart(30, 20), rectanglePart(50, 10)}, settings, {0.0});
    const PreparedNesting prepared = prepareNesting(parts, settings, {65.0, 17.0, 1.0, 15.0});
    EXPECT_EQ(prepared.information.concepts, (std::vector<AngleConcept>{AngleConcept::rectilinear, AngleConcept::general}));
    const double s = integerScaleFactor(settings);
    const auto &general = prepared.information.general;
    const auto &rectilinear = prepared.information.rectilinear;
    ASSERT_EQ(general.noFitPolygons.data.size(), 3u);
    // The pair (part 0, part 1): B + (-A) spans exactly the sum of both widths and
    // heights. Rectangles sum without crossings to round, so no margin grows it: two
    // rectangles that together fill a sheet's width still fit side by side.
    const IntegerPolygon &pair = general.noFitPolygons.data[OffsetTable<IntegerPolygon>::pairIndex(0, 1)];
    const IntBox box = integerBoundingBox(pair);
    const IntBox a = integerBoundingBox(general.variants[0][0].shape);
    const IntBox b = integerBoundingBox(general.variants[1][0].shape);
    EXPECT_EQ(box.width(), a.width() + b.width());
    EXPECT_EQ(box.height(), a.height() + b.height());
    EXPECT_EQ(static_cast<double>(box.width()), 80 * s);
    // The two models agree on rectangles.
    const auto &pair90 = rectilinear.noFitPolygons.data[OffsetTable<RectilinearPolygonWithHoles>::pairIndex(0, 1)];
    EXPECT_TRUE(polygonsEqual(integerPolygonOf(pair90), pair));
    // A variant paired with itself is symmetric about the origin.
    const IntegerPolygon &self = general.noFitPolygons.data[0];
    // Slot 0 holds A + (-A), and negating the points of that region must give it back, whatever A
    // is. A copy is negated because scalePolygon works in place.
    IntegerPolygon mirrored = self;
    scalePolygon(mirrored, -1.0);
    EXPECT_TRUE(polygonsEqual(self, mirrored));
}

TEST(PolygonInformation, HolesThatTakeAPartStayInTheNoFitPolygon)
{
    const GlobalSettings settings = sheet({AngleConcept::general, AngleConcept::rectilinear});
    InnerOuterPolygon frame = rectanglePart(100, 100);
    // The hole is 60 x 60 and the smallest part 10 x 10, so the hole is far above the area below
    // which holes are dropped and reaches the sum in both models.
    frame.innerPolygons.push_back(oriented(createRectangle(20, 20, 80, 80), -1));
    const PreparedNesting prepared =
        prepareNesting(partsOf({frame, rectanglePart(10, 10)}, settings, {0.0}), settings, {65.0, 17.0, 1.0, 15.0});
    const auto &general = prepared.information.general.noFitPolygons.data[OffsetTable<IntegerPolygon>::pairIndex(0, 1)];
    const auto &rectilinear =
        prepared.information.rectilinear.noFitPolygons.data[OffsetTable<RectilinearPolygonWithHoles>::pairIndex(0, 1)];
    ASSERT_EQ(general.holes.size(), 1u);
    ASSERT_EQ(rectilinear.holes.size(), 1u);
    // The places of the small part inside the frame's hole: 50 x 50 on the sheet's scale,
    // exactly, since axis-parallel rings sum without rounding.
    const double s = integerScaleFactor(settings);
    const IntBox hole = ringBoundingBox(general.holes.front());
    EXPECT_EQ(static_cast<double>(hole.width()), 50 * s);
    const IntBox hole90 = rectilinearBox(rectilinear.holes.front());
    EXPECT_NEAR(static_cast<double>(hole90.width()), 50 * s, 12);
}

TEST(PolygonInformation, ConceptsAndUnplaceableParts)
{
    const GlobalSettings base = sheet({AngleConcept::general});
    const std::vector<api::PreprocessedIop> parts = partsOf({rectanglePart(30, 20)}, base);

    // A concept listed twice is computed twice and listed twice; an unknown one is skipped.
    const GlobalSettings twice = sheet({AngleConcept::general, static_cast<AngleConcept>(7), AngleConcept::general});
    const PreparedNesting doubled = prepareNesting(partsOf({rectanglePart(30, 20), rectanglePart(900, 900)}, twice),
                                                   twice, {65.0, 17.0, 1.0, 15.0});
    EXPECT_EQ(doubled.information.concepts, (std::vector<AngleConcept>{AngleConcept::general, AngleConcept::general}));
    EXPECT_TRUE(doubled.information.rectilinear.variants.empty());
    // Part 1 is unplaceable in the only concept, but that concept is listed twice (with
    // the unknown value, three entries): nothing is reported.
    EXPECT_TRUE(unplaceableParts(doubled).empty());

    // Every part unplaceable: no concept kept, empty tables, every part reported.
    const GlobalSettings none = sheet({AngleConcept::general, AngleConcept::rectilinear});
    const PreparedNesting nothing = prepareNesting(partsOf({rectanglePart(900, 900)}, none), none, {65.0, 17.0, 1.0, 15.0});
    EXPECT_TRUE(nothing.information.concepts.empty());
    EXPECT_TRUE(nothing.information.general.noFitPolygons.data.empty());
    EXPECT_TRUE(nothing.information.general.innerFitSets.data.empty());
    EXPECT_TRUE(unplaceableParts(nothing).empty()); // no concept kept, so none lists the part

    // A part whose limit value exceeds the boundary's part limit is unplaceable.
    std::vector<api::PreprocessedIop> heavy = parts;
    heavy.push_back(parts.front());
    // The second entry is a copy of a part that fits the sheet, so its limit value of 11.0 against
    // the sheet's 10.0 is the sole reason for refusing it.
    heavy.back().limitValue = 11.0;
    // Called directly, one level below prepareNesting, with two variants passed in for each part.
    // The limit check must discard the variants that the refused part came with.
    const auto info = presteps::polygonInformation<AngleConcept::general>(
        integerBoundaryRing(base), nesting::Input{heavy},
        {{parts.front().preprocessed.variants.begin(), parts.front().preprocessed.variants.end()},
         {parts.front().preprocessed.variants.begin(), parts.front().preprocessed.variants.end()}},
        base);
    EXPECT_EQ(info.unplaceableInputs, (std::vector<InputDescriptor>{part(1)}));
    EXPECT_TRUE(info.variants[1].empty());
    // The refused part adds no inner-fit sets: its offset 2 is also the end of the table.
    EXPECT_EQ(info.innerFitSets.offsets, (std::vector<std::uint64_t>{0, 2}));

    // With no concepts at all every part is reported.
    const GlobalSettings empty = sheet({});
    const PreparedNesting unlisted = prepareNesting(parts, empty, {65.0, 17.0, 1.0, 15.0});
    EXPECT_TRUE(unlisted.information.concepts.empty());
    // The part would fit the sheet, yet it is reported here, while the case above with two listed
    // concepts and none kept reports nothing. An empty list of concepts and a list of which none
    // is kept are different cases.
    EXPECT_EQ(unplaceableParts(unlisted), (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(unplaceableParts(prepareNesting({}, base, {65.0, 17.0, 1.0, 15.0})).empty());
}

} // namespace
