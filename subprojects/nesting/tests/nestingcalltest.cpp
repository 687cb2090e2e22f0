// The nesting call as the backend makes it: the way each call is served, the step limit,
// the order of the part records and the refusal of endless searches; then real layouts
// (ESICUP instances, a DXF part with holes) checked by shapely on the original outlines.

#include "dxfpartfixture.hpp"
#include "layoutchecksupport.hpp"
#include "stripinstance.hpp"

#include "nesting/api/preprocessing.hpp"
#include "nesting/entry/nestingentry.hpp"
#include "presteps/polygoninformation.hpp"

#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numbers>
#include <numeric>
#include <string>

namespace {

using namespace vnnest;
using namespace vngeo::d2;
using api::GlobalSettings;
using api::PreprocessedIop;

// Part records are built by record() from the outlines of rectangle(), region() and disc(), handed
// to api::nest and judged from the returned NestResult: by counted instances, by multiplicities,
// by poses and by layoutFaults on the whole layout. The records must be made with the settings
// that go into the same call. Because nest() reorders the records, a part is recognised afterwards
// by its sourceIndex and not by its position. The tests of the NestingCallLayouts fixture need
// shapely, and some read instances from the sample data directory.
constexpr double pi = std::numbers::pi;

// The lower left corner lies at the origin, so a placement's origin is directly where that corner
// goes for an unturned part. Outer outlines get the orientation 1, the opposite of the -1 that
// region() gives holes.
Polygon rectangle(double w, double h)
{
    return oriented(createRectangle(0, 0, w, h), 1);
}

// A short search: three generations of 16.
GlobalSettings settingsFor(double w, double h, double distance = 0)
{
    // The last argument is the limit that a record's limitValue is held against: the default 0 of
    // record() passes, the 5.0 in AllPartsRequiredOrTheOthersNested does not.
    GlobalSettings settings({AngleConcept::general}, rectangle(w, h), distance, 1.0);
    striptest::useShortSearch(settings.geneticAlgorithm);
    return settings;
}

// The count is passed as both bounds, so a record demands exactly that many instances. The index
// comes back as sourceIndex, the one link to the caller's numbering after the records have been
// sorted.
PreprocessedIop record(const InnerOuterPolygon &outline, std::vector<double> rotations, const GlobalSettings &settings,
                       std::int32_t count, std::int32_t index, double limitValue = 0)
{
    return api::preprocessIop(outline, rotations, settings, {outline, {}}, count, limitValue, count, index);
}

// Takes its arguments by value and moves from them, so the caller's polygons stay as they were.
InnerOuterPolygon region(Polygon outer, std::vector<Polygon> holes = {})
{
    InnerOuterPolygon r;
    r.outerPolygon = std::move(outer);
    for (Polygon &hole : holes) {
        // Turned to -1 whatever orientation the hole came in, so callers may pass plain
        // createRectangle results.
        r.innerPolygons.push_back(oriented(std::move(hole), -1));
    }
    return r;
}

// One arc whose start and end are the same point stands for the full circle. The centre is the
// origin, hence the start at (radius, 0).
InnerOuterPolygon disc(double radius)
{
    const vngeo::Point2d start(radius, 0);
    return region(Polygon(Path{Segment(start, start, vngeo::Point2d(0, 0), Segment::Type::arcCcw)}));
}

// A nesting stands for as many equal sheets as its multiplicity says, so its placements count that
// many times: one layout of 25 parts with multiplicity 2 gives 50.
std::int64_t instances(const api::NestResult &result)
{
    std::int64_t n = 0;
    for (const api::Nesting &nesting : result.nestings) {
        // Widened before the product, so the sum is formed in signed 64 bits and compares cleanly
        // with the expected counts.
        n += static_cast<std::int64_t>(nesting.nestedParts.size()) * nesting.multiplicity;
    }
    return n;
}

// Keeps the order of the nestings, which tells one layout used twice, {2}, from two different
// layouts, {1, 1}.
std::vector<std::uint32_t> multiplicities(const api::NestResult &result)
{
    std::vector<std::uint32_t> m;
    for (const api::Nesting &nesting : result.nestings) {
        m.push_back(nesting.multiplicity);
    }
    return m;
}

TEST(NestingCall, ServesEachModeUpToTheStepLimit)
{
    struct Case
    {
        std::string name;
        // A function and not a ready list, because the records depend on the settings, which are
        // made anew in the loop below.
        std::function<std::vector<PreprocessedIop>(const GlobalSettings &)> parts;
        bool useClusters;
        std::int32_t maxSteps;
        // An empty list is an expectation only when the step limit is 0 or there are no parts;
        // otherwise it means that the multiplicities are left open.
        std::vector<std::uint32_t> multiplicities;
        // A negative number leaves the count open. One step of the general search has it, since a
        // short search need not fill the sheet with the nine squares that fit at most.
        std::int64_t instances;
    };
    // Discs of radius 10 stand five by five on the sheet of 100, so 30 of them make a sheet of 25
    // and one of 5. With one step the second sheet is missing and 25 remain.
    const auto discs = [](const GlobalSettings &s) { return std::vector{record(disc(10), {0.0}, s, 30, 0)}; };
    // One record demanded once, which is served without a step count; that is why the limit 0
    // still yields one sheet.
    const auto bar = [](const GlobalSettings &s) { return std::vector{record(region(rectangle(30, 10)), {0, pi / 2}, s, 1, 0)}; };
    // Three squares of 30 fit along a side of 100, so at most nine go on a sheet and twelve need
    // at least two sheets. How the search shares them out is not fixed here.
    const auto squares = [](const GlobalSettings &s) {
        return std::vector{record(region(rectangle(30, 30)), {0.0}, s, 12, 0)};
    };
    const Case cases[] = {
        {"no parts", [](const GlobalSettings &) { return std::vector<PreprocessedIop>{}; }, false, -1, {}, 0},
        {"circles, no limit", discs, false, -1, {1, 1}, 30},
        {"circles, one step", discs, false, 1, {1}, 25},
        {"circles, no step", discs, false, 0, {}, 0},
        {"single part ignores the limit", bar, false, 0, {1}, 1},
        {"general, no limit", squares, false, -1, {}, 12},
        {"general, one step", squares, false, 1, {1}, -1},
        {"general, no step", squares, false, 0, {}, 0},
        {"general with clusters, no step", squares, true, 0, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlobalSettings settings = settingsFor(100, 100);
        // Set before the records are built, so that they and the call see the same settings.
        settings.useClusters = c.useClusters;
        std::vector<PreprocessedIop> parts = c.parts(settings);
        const api::NestResult result = api::nest(parts, settings, c.maxSteps);
        EXPECT_EQ(result.parts.size(), parts.size());
        // The sheet is reported even when nothing was nested, with its area of 100 times 100.
        ASSERT_EQ(result.boundaries.size(), 1u);
        EXPECT_DOUBLE_EQ(result.boundaries.front().area, 10000);
        // Skips the comparison just for the row that has no expected list although sheets are
        // produced, "general, no limit".
        if (!c.multiplicities.empty() || c.maxSteps == 0 || parts.empty()) {
            EXPECT_EQ(multiplicities(result), c.multiplicities);
        }
        if (c.instances >= 0) {
            EXPECT_EQ(instances(result), c.instances);
        }
        for (const api::Nesting &nesting : result.nestings) {
            EXPECT_EQ(nesting.boundaryIndex, 0u);
        }
        // The row is picked by its name, so this text and the one in the table must change
        // together, or the check silently drops out.
        if (!result.nestings.empty() && c.name == "single part ignores the limit") {
            // Upright at the left edge.
            EXPECT_NEAR(result.nestings[0].nestedParts[0].placement.origin.x(), 10, 1e-9);
        }
        if (!result.nestings.empty()) {
            EXPECT_EQ(layouttest::layoutFaults(result, "modes"), "");
        }
    }
}

TEST(NestingCall, AllPartsRequiredOrTheOthersNested)
{
    for (const bool required : {true, false}) {
        SCOPED_TRACE(required ? "required" : "not required");
        GlobalSettings settings = settingsFor(100, 100);
        settings.useClusters = false;
        settings.allPartsRequired = required;
        // The first record fits. The second has the limit value 5 against the limit 1.0 of
        // settingsFor(), and the third is 200 long on a sheet of 100, so neither of its rotations
        // helps.
        std::vector<PreprocessedIop> parts{record(region(rectangle(30, 30)), {0.0}, settings, 2, 0),
                                           record(region(rectangle(20, 20)), {0.0}, settings, 1, 1, 5.0),
                                           record(region(rectangle(200, 40)), {0.0, pi / 2}, settings, 1, 2)};
        const api::NestResult result = api::nest(parts, settings, -1);
        // With all parts required, a part that cannot be nested empties the whole answer, even
        // though the two squares of 30 would fit.
        if (required) {
            EXPECT_TRUE(result.nestings.empty());
            continue;
        }
        ASSERT_FALSE(result.nestings.empty());
        // The two instances of the first record; the refused ones are left out without taking the
        // others with them.
        EXPECT_EQ(instances(result), 2);
        for (const api::Nesting &nesting : result.nestings) {
            for (const api::NestedPart &p : nesting.nestedParts) {
                // partIndex points into result.parts, which is in sorted order, so the comparison
                // goes through sourceIndex.
                EXPECT_EQ(result.parts[p.partIndex].sourceIndex, 0) << "only the part that fits and is allowed";
            }
        }
    }
}

TEST(NestingCall, SortsThePartRecordsInPlace)
{
    GlobalSettings settings = settingsFor(100, 100);
    // Equal net areas and hole counts: the truncated hole sums 20 (10.6 + 10.6) and 21
    // (21.5 + 0.4) decide.
    const InnerOuterPolygon later = region(rectangle(40, 40), {createRectangle(2, 2, 23.5, 3), createRectangle(2, 5, 2.4, 6)});
    const InnerOuterPolygon earlier = region(rectangle(40, 40), {createRectangle(2, 2, 12.6, 3), createRectangle(2, 5, 12.6, 6)});
    std::vector<PreprocessedIop> parts{record(later, {0.0}, settings, 1, 0), record(earlier, {0.0}, settings, 1, 1),
                                       record(region(rectangle(10, 10)), {0.0}, settings, 1, 2)};
    // The real net areas would decide before the holes do: 1600 - 21.9 = 1578.1 for the first
    // record and 1600 - 21.2 = 1578.8 for the second, which is the opposite order. Equal areas let
    // the comparison get as far as the hole sums.
    parts[0].netArea = parts[1].netArea = 1000;
    // With no step allowed there is no sheet to search, yet the caller's vector must still come
    // back sorted.
    const api::NestResult result = api::nest(parts, settings, 0);
    // The square of 10 by 10 has by far the smallest net area and moves from the last place to the
    // first; the other two follow by their hole sums, 20 before 21.
    EXPECT_EQ(parts[0].sourceIndex, 2);
    EXPECT_EQ(parts[1].sourceIndex, 1);
    EXPECT_EQ(parts[2].sourceIndex, 0);
    // The result carries the records in the same sorted order, with their holes, so that partIndex
    // can refer to them.
    ASSERT_EQ(result.parts.size(), 3u);
    EXPECT_EQ(result.parts[1].sourceIndex, 1);
    EXPECT_EQ(result.parts[1].polygon.innerPolygons.size(), 2u);
}

TEST(NestingCall, RefusesAnEndlessSearchOnlyWhereOneIsNeeded)
{
    GlobalSettings settings = settingsFor(100, 100);
    // Zero switches a limit off. With the generations, the stagnant generations and the time all
    // unlimited, nothing would end a genetic search.
    settings.geneticAlgorithm.maxGenerations = 0;
    settings.geneticAlgorithm.maxStagnantGenerations = 0;
    settings.geneticAlgorithm.timeLimit = 0;

    // The expected message is taken from the run itself, so the test keeps no copy of the wording
    // and checks that nest() passes the same text on.
    std::string nestorText;
    try {
        [[maybe_unused]] const NestingRun run(PreparedNesting{{}, settings, {}, {65.0, 17.0, 1.0, 15.0}});
    } catch (const VNexception &e) {
        nestorText = e.what();
    }
    // Without an exception the text stays empty, and the comparison further down would have
    // nothing to compare with.
    ASSERT_FALSE(nestorText.empty());
    // Three squares are neither circles nor a single instance, so this call needs the genetic
    // search and must be refused.
    std::vector<PreprocessedIop> general{record(region(rectangle(30, 30)), {0.0}, settings, 3, 0)};
    try {
        (void)api::nest(general, settings, -1);
        ADD_FAILURE() << "an endless search was started";
    } catch (const VNexception &e) {
        EXPECT_EQ(e.what(), nestorText);
    }

    // One part demanded once, and further down discs alone, are placed without a genetic search,
    // so the same unlimited settings must not stop them.
    std::vector<PreprocessedIop> single{record(region(rectangle(30, 10)), {0, pi / 2}, settings, 1, 0)};
    const api::NestResult placed = api::nest(single, settings, -1);
    ASSERT_EQ(placed.nestings.size(), 1u);
    // This entry is the sine of the rotation: 1 for a quarter turn, 0 if the bar were left lying.
    EXPECT_NEAR(placed.nestings[0].nestedParts[0].placement.unitaryMatrix(1, 0), 1, 1e-12) << "upright";
    std::vector<PreprocessedIop> circles{record(disc(10), {0.0}, settings, 3, 0)};
    EXPECT_EQ(instances(api::nest(circles, settings, -1)), 3);
}

class NestingCallLayouts : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so none of them reaches the layout check without this
    // requirement having been tested.
    void SetUp() override
    {
        ZORV_REQUIRE_PYTHON("shapely");
    }
};

TEST_F(NestingCallLayouts, EsicupInstancesOnTheirB2Sheets)
{
    for (const std::string name : {"jakobs1", "shapes0", "albano"}) {
        striptest::StripInstance instance = striptest::readStripInstance(zorvtest::sampleDataDir(), name);
        // Replaces the strip's own length by that of the sheet; the height is kept from the
        // instance.
        instance.sheetLength = striptest::sheetLength(zorvtest::sampleDataDir(), name, 4);
        for (const bool clusters : {false, true}) {
            SCOPED_TRACE(name + (clusters ? " with clusters" : " without clusters"));
            GlobalSettings settings = settingsFor(instance.sheetLength, instance.height);
            settings.useClusters = clusters;
            std::vector<PreprocessedIop> parts;
            // Parts, rotations and demands are parallel lists, and the same index becomes the
            // record's sourceIndex.
            for (std::size_t i = 0; i < instance.parts.size(); ++i) {
                parts.push_back(record(instance.parts[i], instance.rotations[i], settings, instance.demands[i],
                                       static_cast<std::int32_t>(i)));
            }
            const api::NestResult result = api::nest(parts, settings, -1);
            // The start value of 64 bits sets the type in which std::accumulate adds up the
            // demands, and matches that of instances().
            EXPECT_EQ(instances(result), std::accumulate(instance.demands.begin(), instance.demands.end(), std::int64_t{0}))
                << "every demanded instance placed";
            EXPECT_EQ(layouttest::layoutFaults(result, name), "");
        }
    }
}

// The seed reaches the search: Gardeyn 5 (80 items of six curved kinds) on its B1 sheet
// gives another layout at another seed and the same layout at the same seed, each without
// a fault, after the same short search.
TEST_F(NestingCallLayouts, SeedsGiveTheirOwnLayouts)
{
    const striptest::StripInstance instance = striptest::readStripInstance(zorvtest::sampleDataDir(), "gardeyn5");
    // Settings and records are built anew for each seed. The call sorts the records in place, so a
    // vector used twice would enter the second run in another order, and the runs would differ in
    // more than the seed.
    const auto layout = [&](std::uint64_t seed) {
        const GlobalSettings settings = settingsFor(instance.sheetLength, instance.height);
        std::vector<PreprocessedIop> parts;
        for (std::size_t i = 0; i < instance.parts.size(); ++i) {
            parts.push_back(record(instance.parts[i], instance.rotations[i], settings, instance.demands[i],
                                   static_cast<std::int32_t>(i)));
        }
        const api::NestResult result = api::nest(parts, settings, -1, seed);
        EXPECT_EQ(layouttest::layoutFaults(result, "gardeyn5"), "") << "seed " << seed;
        return result.nestings;
    };
    const std::vector<api::Nesting> first = layout(1);
    // Two empty answers would compare equal, so the repeat below would prove nothing.
    ASSERT_FALSE(first.empty());
    EXPECT_NE(layout(2), first);
    // Repeated after the run with seed 2 and compared in full, so something carried over from one
    // call to the next could show up as a different layout.
    EXPECT_EQ(layout(1), first);
}

// A call whose time is gone before it starts (its limit counted from a start long past, as
// when the caller's own preparation of the parts took it all): the preparation leaves the
// no-fit polygons to the searches, no cluster search runs, every sheet's search gets the
// least limit and ends with its first placement, and the answer still places every
// instance of jakobs1 on its B2 sheets, without a fault that shapely finds.
TEST_F(NestingCallLayouts, ALimitSpentBeforeTheCallStillPlacesEveryInstance)
{
    const std::string name = "jakobs1";
    striptest::StripInstance instance = striptest::readStripInstance(zorvtest::sampleDataDir(), name);
    instance.sheetLength = striptest::sheetLength(zorvtest::sampleDataDir(), name, 4);
    for (const bool clusters : {false, true}) {
        SCOPED_TRACE(clusters ? "with clusters" : "without clusters");
        GlobalSettings settings = settingsFor(instance.sheetLength, instance.height);
        settings.useClusters = clusters;
        // Zero lifts the limit on generations, so that the search is not ended by that count and
        // the time limit matters.
        settings.geneticAlgorithm.maxGenerations = 0;
        // In microseconds, so one second, the same value as the limit given to the call below.
        settings.geneticAlgorithm.timeLimit = 1000000;
        std::vector<PreprocessedIop> parts;
        for (std::size_t i = 0; i < instance.parts.size(); ++i) {
            parts.push_back(record(instance.parts[i], instance.rotations[i], settings, instance.demands[i],
                                   static_cast<std::int32_t>(i)));
        }
        // The start lies ten seconds back and the limit is one second, so the time ran out some
        // nine seconds before the call. A steady clock is not moved by changes of the system time.
        const auto longAgo = std::chrono::steady_clock::now() - std::chrono::seconds(10);
        const api::NestResult result = api::nest(parts, settings, -1, defaultNestingSeed, 1000000, longAgo);
        EXPECT_EQ(instances(result), std::accumulate(instance.demands.begin(), instance.demands.end(), std::int64_t{0}));
        EXPECT_EQ(layouttest::layoutFaults(result, name), "");
        // The loop below would pass without checking anything if no search had been recorded.
        ASSERT_FALSE(result.searchLimits.empty());
        for (const api::SearchLimit &limit : result.searchLimits) {
            // Microseconds since the given start: the ten seconds already gone are the least that
            // can be found here.
            EXPECT_GE(limit.start, 10000000) << "counted from the given start";
            // The least limit is 1 and not 0, because a time limit of 0 means none at all, and a
            // search given that would lose its bound.
            EXPECT_EQ(limit.timeLimit, 1) << "nothing left for any search";
        }
    }
}

// Parts that fit the sheet exactly in width, height or both, alone or beside others, at
// the rotations 0 and a quarter, in both models: every instance is placed and shapely
// finds no overlap and nothing outside the sheet.
TEST_F(NestingCallLayouts, ExactFitsArePlaced)
{
    struct Piece
    {
        // The size as the piece is to lie on the sheet, not as the record gives it in the turned
        // runs.
        double w, h;
        std::int32_t count;
    };
    struct Case
    {
        const char *name;
        std::vector<Piece> pieces;
    };
    // The sheet is 1000 by 1000. Some rows need two sheets, as two heights of 600 make 1200;
    // others leave no waste, as the last one: 600000 + 160000 + 240000 = 1000000. There a part
    // judged too large by a rounding error would be missing.
    const std::vector<Case> cases{
        {"full width twice", {{1000, 600, 2}}},
        {"full width beside others", {{1000, 400, 2}, {500, 200, 2}}},
        {"full width filling the sheet", {{1000, 500, 2}}},
        {"full height twice", {{600, 1000, 2}}},
        {"full height beside others", {{400, 1000, 1}, {600, 500, 2}}},
        {"full height filling the sheet", {{250, 1000, 4}}},
        {"the sheet itself", {{1000, 1000, 2}}},
        {"the sheet itself beside another", {{1000, 1000, 1}, {300, 300, 1}}},
        {"a gap of its own size", {{1000, 600, 1}, {400, 400, 1}, {600, 400, 1}}},
    };
    // The trailing underscore is needed because concept is a keyword since C++20.
    for (const AngleConcept concept_ : {AngleConcept::general, AngleConcept::rectilinear}) {
        // The double pi / 2 is not exactly a quarter turn, so the turned sizes may differ from the
        // sheet's by rounding, and the fit must bear that.
        for (const double turn : {0.0, pi / 2}) {
            for (const Case &c : cases) {
                SCOPED_TRACE(std::string(c.name) + (turn > 0 ? " turned" : "") +
                             (concept_ == AngleConcept::general ? " general" : " rectilinear"));
                GlobalSettings settings({concept_}, rectangle(1000, 1000), 0, 1.0);
                striptest::useShortSearch(settings.geneticAlgorithm);
                std::vector<PreprocessedIop> parts;
                std::int64_t demanded = 0;
                for (const Piece &piece : c.pieces) {
                    // Turned by a quarter, the part is given lying on its side.
                    const double w = turn > 0 ? piece.h : piece.w;
                    const double h = turn > 0 ? piece.w : piece.h;
                    parts.push_back(record(region(rectangle(w, h)), {turn}, settings, piece.count,
                                           static_cast<std::int32_t>(parts.size())));
                    demanded += piece.count;
                }
                const api::NestResult result = api::nest(parts, settings, -1);
                // A part exactly as large as the sheet must not be reported as one that fits
                // nowhere.
                EXPECT_TRUE(result.unplaceableParts.empty());
                EXPECT_EQ(instances(result), demanded) << "every instance placed";
                EXPECT_EQ(layouttest::layoutFaults(result, "exact"), "");
            }
        }
    }
}

// The call's time limit bounds the whole nesting, every sheet's search and the
// precomputation included: each run ends within its limit and one generation of the
// search with the precomputation (measured here first: the first sheet's first
// generation, on the same instance, without clusters), with a generous margin for a loaded machine, and
// places every instance. albano has equal parts that form clusters; the Terashima
// instance TP001 has 56 different parts on some 10 bins, where no cluster forms and a
// search of every sheet that prepared all polygon tables anew ran over its limit.
TEST(NestingCall, EndsWithinItsTimeLimit)
{
    struct Case
    {
        std::string name;
        double width, height;
        std::vector<InnerOuterPolygon> parts;
        // One list of allowed rotations per part, parallel to parts and demands.
        std::vector<std::vector<double>> rotations;
        std::vector<std::int32_t> demands;
    };
    std::vector<Case> cases;
    {
        const striptest::StripInstance albano = striptest::readStripInstance(zorvtest::sampleDataDir(), "albano");
        cases.push_back({"albano", striptest::sheetLength(zorvtest::sampleDataDir(), "albano", 4), albano.height,
                         albano.parts, albano.rotations, albano.demands});
        const striptest::BinInstance bins =
            striptest::readBinInstance(zorvtest::sampleDataDir() + "/nesting/binpacking/terashima1/OpTP001.txt");
        Case tp{"TP001", bins.width, bins.height, {}, {}, {}};
        for (const auto &piece : bins.pieces) {
            Path path;
            for (std::size_t k = 0; k < piece.size(); ++k) {
                // The remainder joins the last corner to the first and so closes the outline: with
                // four corners, k = 3 leads back to corner 0.
                path.emplace_back(piece[k], piece[(k + 1) % piece.size()]);
            }
            // The corners may run either way round; the outer outline is turned to the orientation
            // 1 like those of rectangle().
            tp.parts.push_back(region(oriented(Polygon(path), 1)));
            tp.rotations.push_back({0.0, pi / 2, pi, 3 * pi / 2});
            tp.demands.push_back(1);
        }
        cases.push_back(std::move(tp));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Runs one nesting and returns its wall time in seconds. A zero for generations or seconds
        // lifts that limit, so the callers below set one of the two: run(1, 0, ...) for the
        // measurement, run(0, limit, ...) for the timed runs.
        const auto run = [&](std::int32_t generations, double seconds, std::int32_t maxSteps, bool clusters) {
            GlobalSettings settings = settingsFor(c.width, c.height);
            settings.useClusters = clusters;
            auto &ga = settings.geneticAlgorithm;
            // Well above the 16 of the short search, so that a single generation is real work and
            // overrunning the limit by several would be noticed.
            ga.populationSize = 150;
            ga.eliteCount = 10;
            ga.maxGenerations = generations;
            ga.timeLimit = static_cast<std::int64_t>(seconds * 1e6);
            std::vector<PreprocessedIop> parts;
            std::int64_t demanded = 0;
            for (std::size_t i = 0; i < c.parts.size(); ++i) {
                parts.push_back(record(c.parts[i], c.rotations[i], settings, c.demands[i], static_cast<std::int32_t>(i)));
                demanded += c.demands[i];
            }
            // Taken after the records are built, so that their preprocessing does not count in the
            // measured time.
            const auto start = std::chrono::steady_clock::now();
            // The limit is given twice, in the settings of the genetic search and here for the
            // call as a whole.
            const api::NestResult result =
                api::nest(parts, settings, maxSteps, defaultNestingSeed, static_cast<std::int64_t>(seconds * 1e6));
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // A run with a step limit stops after its sheets with parts left over, so the full
            // count is asked only of the unlimited ones.
            if (maxSteps < 0) {
                EXPECT_EQ(instances(result), demanded) << "every instance placed at " << seconds << " s";
            }
            return wall;
        };
        // The precomputation and one generation of the first sheet's search (of the plain
        // nesting, which prepares the polygon tables once).
        const double generation = run(1, 0, 1, false);
        for (const double limit : {1.0, 5.0, 20.0}) {
            const double wall = run(0, limit, -1, true);
            // The margin is three measured generations but at least one second. For the limit 5, a
            // generation of 0.5 s allows 6.5 s and one of 0.2 s allows 6 s.
            EXPECT_LE(wall, limit + std::max(1.0, 3 * generation))
                << "limit " << limit << " s, one generation " << generation << " s";
        }
    }
}

// A part larger than the sheet is reported, with or without the others nested.
TEST(NestingCall, ReportsThePartsThatFitNowhere)
{
    for (const bool required : {true, false}) {
        GlobalSettings settings = settingsFor(100, 100);
        settings.allPartsRequired = required;
        // The second part is 120 long on a sheet of 100 and may not be turned, so it fits nowhere.
        std::vector<PreprocessedIop> parts{record(region(rectangle(30, 30)), {0.0}, settings, 2, 0),
                                           record(region(rectangle(120, 10)), {0.0}, settings, 1, 1)};
        const api::NestResult result = api::nest(parts, settings, -1);
        ASSERT_EQ(result.unplaceableParts.size(), 1u);
        // unplaceableParts holds positions in the sorted result.parts, not the caller's indices.
        EXPECT_EQ(result.parts[std::size_t(result.unplaceableParts.front())].sourceIndex, 1);
        // The report is the same both ways; just the nesting of the two squares depends on whether
        // all parts are required.
        EXPECT_EQ(instances(result), required ? 0 : 2);
    }
    // Alone it is the single-part placement; discs are the circle packing.
    GlobalSettings settings = settingsFor(100, 100);
    std::vector<PreprocessedIop> single{record(region(rectangle(120, 10)), {0.0}, settings, 1, 0)};
    EXPECT_EQ(api::nest(single, settings, -1).unplaceableParts, std::vector<std::int32_t>{0});
    settings.allPartsRequired = false;
    // A radius of 60 needs a sheet of 120. With the parts no longer all required, the two small
    // discs are still placed.
    std::vector<PreprocessedIop> discs{record(disc(10), {0.0}, settings, 2, 0), record(disc(60), {0.0}, settings, 1, 1)};
    const api::NestResult circles = api::nest(discs, settings, -1);
    ASSERT_EQ(circles.unplaceableParts.size(), 1u);
    EXPECT_EQ(circles.parts[std::size_t(circles.unplaceableParts.front())].sourceIndex, 1);
    EXPECT_EQ(instances(circles), 2);
}

TEST_F(NestingCallLayouts, SmallPartsGoIntoTheHolesOfADxfPart)
{
    ZORV_REQUIRE_PYTHON("shapely", "ezdxf");
    const InnerOuterPolygon bracket = dxftest::motorBracket();
    // Checks the fixture first: with other holes the search below would be a different task.
    ASSERT_EQ(bracket.innerPolygons.size(), 7u);
    const vngeo::Box<double, 2> &box = bracket.outerPolygon.boundingBox();
    // The sheet is the bracket's box and a little more, so the square of 20 has its place
    // in the round hole of 35.
    GlobalSettings settings({AngleConcept::general},
                            oriented(createRectangle(box.lower.x() - 0.5, box.lower.y() - 0.5, box.upper.x() + 0.5,
                                                     box.upper.y() + 0.5),
                                     1),
                            0, 1.0);
    // The settings are built directly here, for a sheet that does not start at the origin; this
    // borrows nothing but the short search from settingsFor().
    settings.geneticAlgorithm = settingsFor(1, 1).geneticAlgorithm;
    settings.useClusters = false;
    std::vector<PreprocessedIop> parts{record(bracket, {0.0}, settings, 1, 0),
                                       record(region(rectangle(20, 20)), {0.0, pi / 4}, settings, 1, 1),
                                       record(region(rectangle(5, 5)), {0.0}, settings, 4, 2)};
    // A single step, so the one sheet must take all 1 + 1 + 4 = 6 instances.
    const api::NestResult result = api::nest(parts, settings, 1);
    ASSERT_EQ(result.nestings.size(), 1u);
    EXPECT_EQ(instances(result), 6) << "every part on the one sheet";
    EXPECT_EQ(layouttest::layoutFaults(result, "bracket"), "");
    // Which placements lie in a hole of the placed bracket (the check above has made
    // sure that they overlap nothing).
    std::vector<vngeo::Box<double, 2>> holes;
    std::vector<std::pair<std::int32_t, vngeo::Box<double, 2>>> small;
    for (const api::NestedPart &p : result.nestings[0].nestedParts) {
        // transformed() gets a copy of the record's outline, so result.parts keeps the unplaced
        // one. Outline and holes move together by the placement.
        const InnerOuterPolygon placed = transformed(InnerOuterPolygon(result.parts[p.partIndex].polygon), p.placement);
        for (const Polygon &hole : placed.innerPolygons) {
            holes.push_back(hole.boundingBox());
        }
        // The bracket itself is listed too; the source number kept beside the box lets the last
        // loop pick out the square.
        small.emplace_back(result.parts[p.partIndex].sourceIndex, placed.outerPolygon.boundingBox());
    }
    // Compares boxes, with touching sides allowed. A box inside the box of a round hole could
    // still cut its rim, which is why this counts only together with the overlap check.
    const auto inHole = [&](const vngeo::Box<double, 2> &b) {
        return std::any_of(holes.begin(), holes.end(), [&](const vngeo::Box<double, 2> &h) {
            return h.lower.x() <= b.lower.x() && h.lower.y() <= b.lower.y() && b.upper.x() <= h.upper.x()
                   && b.upper.y() <= h.upper.y();
        });
    };
    for (const auto &[source, bounds] : small) {
        // The diagonal of the square is about 28.3, less than 35, so it goes into the round hole
        // at both of its rotations. The squares of 5 may lie anywhere.
        if (source == 1) {
            EXPECT_TRUE(inHole(bounds)) << "the square of 20 fits only into the round hole";
        }
    }
}

} // namespace
