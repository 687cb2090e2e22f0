// The nesting run and the boundary search: demand, repeats and accounting, refused
// settings, the first population, determinism over worker counts, prefix reuse, and
// layouts of the shared instances checked by shapely.

#include "ga/boundarynestor.hpp"
#include "ga/partstock.hpp"
#include "ga/placement.hpp"
#include "nesting/ga/nestingrun.hpp"
#include "stripinstance.hpp"
#include "testsupport.hpp"

#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <climits>
#include <fstream>
#include <numbers>
#include <numeric>
#include <optional>
#include <thread>

namespace {

using namespace vnnest;
using vngeo::d2::AngleConcept;
using vngeo::d2::InnerOuterPolygon;
using vnnest::api::GlobalSettings;
using vnnest::api::PreprocessedIop;

constexpr std::array<double, 4> weights{65.0, 17.0, 1.0, 15.0};

// ---- demand and repeats --------------------------------------------------------------------

PartStock stockOf(const std::vector<std::pair<std::int32_t, double>> &countsAndAreas,
                  std::vector<std::int32_t> excluded = {})
{
    nesting::Input input;
    for (const auto &[count, area] : countsAndAreas) {
        PreprocessedIop part;
        part.maxCount = count;
        part.netArea = area;
        input.parts.push_back(part);
    }
    // Read before the move, which leaves input.parts without a dependable size. The placed counts
    // need one zero per part.
    const std::size_t n = input.parts.size();
    return {std::make_shared<const nesting::Input>(std::move(input)), std::move(excluded),
            std::vector<std::int32_t>(n, 0), {}};
}

TEST(PartStock, DemandOfAFreshBoundary)
{
    struct Case
    {
        const char *name;
        PartStock stock;
        double boundaryArea;
        std::vector<PartDemand> demand;
    };
    // A stock that fits is demanded whole. Otherwise the counts are halved for as long as the
    // halved set still exceeds the boundary, so the search is offered somewhat more than can fit.
    // For 30 parts of area 1 on a boundary of 10: 30 is too much, 15 still is, 7 would fit, hence
    // 15. Excluded parts, used-up parts and parts halved to 0 get no entry; the others keep their
    // index in the stock.
    const Case cases[] = {
        {"halved until the next halving fits", stockOf({{30, 1.0}}), 10.0, {{0, 15}}},
        {"the whole stock fits", stockOf({{4, 2.0}, {3, 1.0}}), 100.0, {{0, 4}, {1, 3}}},
        {"an exact fit is offered whole", stockOf({{4, 2.0}, {2, 1.0}}), 10.0, {{0, 4}, {1, 2}}},
        // 100 times the boundary: every halving still exceeds it; the 1/64 set, in which
        // the part of fewer than 64 instances has none left.
        {"a hundred times the boundary", stockOf({{900, 1.0}, {50, 2.0}}), 10.0, {{0, 14}}},
        {"excluded and exhausted parts", stockOf({{5, 1.0}, {0, 1.0}, {7, 1.0}}, {2}), 100.0, {{0, 5}}},
        {"all excluded", stockOf({{5, 1.0}}, {0}), 100.0, {}},
        {"no parts", stockOf({}), 100.0, {}},
        // Tiny parts: below the instance cap nothing changes.
        {"many tiny instances", stockOf({{60000, 1e-9}}), 1.0, {{0, 60000}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.stock.computeDemand(c.boundaryArea), c.demand) << c.name;
    }
    // The largest count of a tiny part: halved on until one boundary's demand is within
    // the cap.
    const std::vector<PartDemand> capped = stockOf({{INT_MAX, 1e-9}}).computeDemand(1.0);
    // INT_MAX parts of 1e-9 cover about 2.15, more than the boundary of 1, and half of them still
    // 1.07, so the area alone would leave over a billion instances. Halving goes on to the first
    // count within the cap, which therefore lies above half the cap.
    ASSERT_EQ(capped.size(), 1u);
    EXPECT_LE(capped[0].count, maxDemandInstances);
    EXPECT_GT(capped[0].count, maxDemandInstances / 2);

    // With 6 of 10 and 3 of 3 placed, 4 of part 0 remain and part 1 drops out. nextDemand also
    // keeps its answer in the stock's demand member.
    PartStock stock = stockOf({{10, 1.0}, {3, 1.0}});
    stock.placedCounts = {6, 3};
    EXPECT_EQ(stock.nextDemand(100.0), (std::vector<PartDemand>{{0, 4}}));
    EXPECT_EQ(stock.demand, (std::vector<PartDemand>{{0, 4}}));
    NestedSheet sheet;
    sheet.placements.resize(4); // part 0
    // A repeat must be covered by what is left: 4 instances of part 0 are, a fifth is not, and an
    // empty sheet asks for nothing. Having demanded the 4 does not yet count them as placed.
    EXPECT_TRUE(stock.canRepeat(sheet));
    sheet.placements.emplace_back();
    EXPECT_FALSE(stock.canRepeat(sheet));
    EXPECT_TRUE(stock.canRepeat({}));
}

InnerOuterPolygon rectanglePart(double w, double h)
{
    InnerOuterPolygon part;
    part.outerPolygon = vngeo::d2::oriented(vngeo::d2::createRectangle(0, 0, w, h), 1);
    return part;
}

GlobalSettings squareSheet(std::vector<AngleConcept> concepts, double side, int workers = 1)
{
    GlobalSettings settings(std::move(concepts), vngeo::d2::oriented(vngeo::d2::createRectangle(0, 0, side, side), 1),
                            0.0, 1.0);
    settings.geneticAlgorithm.workerCount = workers;
    settings.geneticAlgorithm.populationSize = 12;
    settings.geneticAlgorithm.eliteCount = 2;
    settings.geneticAlgorithm.maxGenerations = 3;
    // A limit of 0 is switched off, which is why the settings with three zeros are refused further
    // down. With only the generation limit left, the search ends at the same point whatever the
    // speed of the machine, and the comparisons between runs rely on that.
    settings.geneticAlgorithm.maxStagnantGenerations = 0;
    settings.geneticAlgorithm.timeLimit = 0;
    return settings;
}

std::vector<PreprocessedIop> partsOf(const std::vector<std::pair<InnerOuterPolygon, std::int32_t>> &polygons,
                                     const GlobalSettings &settings, std::vector<double> rotations = {0.0})
{
    std::vector<PreprocessedIop> parts;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const auto &[polygon, count] = polygons[i];
        parts.push_back(api::preprocessIop(polygon, rotations, settings, {polygon, {}}, 0, 0.0, count,
                                           static_cast<std::int32_t>(i)));
    }
    return parts;
}

TEST(NestingRun, RepeatsWhileTheStockAllowsThenNestsTheRest)
{
    for (const AngleConcept concept_ : {AngleConcept::rectilinear, AngleConcept::general}) {
        const GlobalSettings settings = squareSheet({concept_}, 100);
        NestingRun run(prepareNesting(partsOf({{rectanglePart(49, 49), 10}}, settings), settings, weights));
        // Two squares of 49 take 98 of the 100 along each side, so one sheet holds 2 x 2 = 4 of
        // the 10.
        ASSERT_TRUE(run.nestNext());
        ASSERT_EQ(run.nestings().size(), 1u);
        EXPECT_EQ(run.nestings()[0].placements.size(), 4u);
        EXPECT_EQ(run.placedCounts(), std::vector<std::int32_t>{4});
        // 6 are left and the last sheet needs 4, so that sheet is used again: its multiplicity
        // rises to 2 without a second entry in nestings, while the placed counts grow by 4 as for
        // a new sheet.
        ASSERT_TRUE(run.nestNext()); // a repeat
        EXPECT_EQ(run.nestings().size(), 1u);
        EXPECT_EQ(run.nestings()[0].multiplicity, 2u);
        EXPECT_EQ(run.placedCounts(), std::vector<std::int32_t>{8});
        ASSERT_TRUE(run.nestNext()); // 2 left: a fresh sheet of 2
        ASSERT_EQ(run.nestings().size(), 2u);
        EXPECT_EQ(run.nestings()[1].placements.size(), 2u);
        EXPECT_EQ(run.nestings()[1].multiplicity, 1u);
        EXPECT_EQ(run.placedCounts(), std::vector<std::int32_t>{10});
        EXPECT_FALSE(run.nestNext());
    }
}

// Having nothing to place is an ordinary end, not an error: nestNext answers false at the first
// call, and no empty sheet is recorded.
TEST(NestingRun, NothingToPlace)
{
    const GlobalSettings settings = squareSheet({AngleConcept::general}, 100);
    NestingRun empty(prepareNesting({}, settings, weights));
    EXPECT_FALSE(empty.nestNext());
    EXPECT_TRUE(empty.nestings().empty());
    // Counts of 0, and a part larger than the sheet: no demand.
    NestingRun none(prepareNesting(partsOf({{rectanglePart(10, 10), 0}, {rectanglePart(200, 10), 5}}, settings),
                                   settings, weights));
    EXPECT_FALSE(none.nestNext());
    EXPECT_TRUE(none.nestings().empty());
    // No angle concept to nest with.
    const GlobalSettings unlisted = squareSheet({}, 100);
    NestingRun nothing(prepareNesting(partsOf({{rectanglePart(10, 10), 3}}, unlisted), unlisted, weights));
    EXPECT_FALSE(nothing.nestNext());
}

// A population needs at least two members, the elite may equal it but neither exceed it nor be
// negative, and one of the three limits must be above 0. The refusal has to come from the
// preparation or the constructor, as nestNext is not called inside the try.
TEST(NestingRun, RefusesSettingsTheSearchCannotRunWith)
{
    struct Case
    {
        const char *name;
        std::int32_t population, elite, generations, stagnation;
        std::int64_t time;
        const char *message;
    };
    const Case cases[] = {
        {"one member", 1, 0, 5, 0, 0, "population size"},
        {"no member", 0, 0, 5, 0, 0, "population size"},
        {"elite above the population", 10, 11, 5, 0, 0, "elite count"},
        {"negative elite", 10, -1, 5, 0, 0, "elite count"},
        {"no limit at all", 10, 2, 0, 0, 0, "limit"},
    };
    for (const Case &c : cases) {
        GlobalSettings settings = squareSheet({AngleConcept::general}, 100);
        settings.geneticAlgorithm.populationSize = c.population;
        settings.geneticAlgorithm.eliteCount = c.elite;
        settings.geneticAlgorithm.maxGenerations = c.generations;
        settings.geneticAlgorithm.maxStagnantGenerations = c.stagnation;
        settings.geneticAlgorithm.timeLimit = c.time;
        try {
            NestingRun run(prepareNesting(partsOf({{rectanglePart(10, 10), 3}}, settings), settings, weights));
            ADD_FAILURE() << c.name;
        } catch (const VNexception &e) {
            EXPECT_NE(e.what().find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
    GlobalSettings smallest = squareSheet({AngleConcept::general}, 100);
    smallest.geneticAlgorithm.populationSize = 2;
    smallest.geneticAlgorithm.eliteCount = 2;
    NestingRun run(prepareNesting(partsOf({{rectanglePart(10, 10), 3}}, smallest), smallest, weights));
    EXPECT_TRUE(run.nestNext());
}

TEST(NestingRun, ConvertsWithTheConceptThatFoundTheLayout)
{
    // {general, rectilinear} with nothing kept for the rectilinear model: the layout comes
    // from the general run and is read back through the general tables.
    const GlobalSettings settings = squareSheet({AngleConcept::general, AngleConcept::rectilinear}, 100);
    PreparedNesting prepared = prepareNesting(partsOf({{rectanglePart(30, 20), 2}}, settings, {0.0, std::numbers::pi / 2}),
                                              settings, weights);
    // Emptied after the preparation, so the settings still list the rectilinear concept while it
    // has nothing to nest with. Reading the layout back through these tables would find no shapes.
    prepared.information.rectilinear = {};
    NestingRun run(std::move(prepared));
    ASSERT_TRUE(run.nestNext());
    ASSERT_EQ(run.nestings()[0].placements.size(), 2u);
}

// ---- the boundary search ---------------------------------------------------------------------

BoundaryNestor nestorOf(const PreparedNesting &prepared, std::int32_t threads)
{
    const auto &ga = prepared.settings.geneticAlgorithm;
    // The thread count comes from the argument, not from the settings. The seed is the same for
    // each nestor, so two of them built from one preparation should differ in nothing but their
    // threads.
    BoundaryNestor nestor = makeBoundaryNestor(prepared.parts, prepared.settings.angleConcepts, prepared.information,
                                               threads, prepared.fitnessWeights, defaultNestingSeed);
    nestor.setPopulation(std::size_t(ga.populationSize), std::size_t(ga.eliteCount));
    return nestor;
}

PolygonInformation<AngleConcept::general> informationOfSquares(const std::vector<std::int32_t> &sides)
{
    PolygonInformation<AngleConcept::general> information;
    for (const std::int32_t side : sides) {
        information.variants.push_back({{{{{0, 0}, {side, 0}, {side, side}, {0, side}}, {}}, {}}});
    }
    return information;
}

TEST(BoundaryNestor, FirstPopulation)
{
    struct Case
    {
        const char *name;
        std::size_t size;
        std::vector<PartDemand> demand;
        std::size_t identityKeyed; // members ordered by instance index
        std::size_t areaKeyed;     // members ordered by part area
    };
    // The first case adds up to its 150 members: 29 run lengths times 4 give 116, with the 2 fixed
    // ones 118 keyed by index; the other 10 fixed ones and the 22 random ones make 32 keyed by
    // area.
    const Case cases[] = {
        // 12 fixed candidates (2 identity keyed), runs r = 2 ... 30 add 116, random ones 22.
        {"two entries of 20", 150, {{0, 20}, {1, 20}}, 2 + 116, 10 + 22},
        {"one member", 1, {{0, 20}, {1, 20}}, 1, 0},
        {"empty", 0, {{0, 20}, {1, 20}}, 0, 0},
        // One instance: the fixed candidates coincide; random rotation and mode genes fill up.
        {"one instance", 150, {{0, 1}}, 0, 150},
    };
    const auto information = informationOfSquares({200, 100});
    for (const Case &c : cases) {
        BoundaryNestor nestor;
        nestor.setPopulation(c.size, 10);
        // prepare has to come first: it expands the demand into the nestor's instances, one demand
        // entry index per instance, and both the members and the expected keys depend on them.
        ASSERT_TRUE(nestor.prepare(c.demand) || c.demand.empty());
        const std::vector<ga::Individual> members = nestor.initialPopulation(information);
        ASSERT_EQ(members.size(), c.size) << c.name;
        std::vector<std::uint16_t> identity(nestor.instances.size());
        std::iota(identity.begin(), identity.end(), std::uint16_t(0));
        std::vector<std::uint16_t> areaKeys;
        for (const std::uint32_t e : nestor.instances) {
            // Keys by area grow as the parts get smaller: the largest part has 0, the square of
            // 100 twice the difference in area, 2 * (40000 - 10000) = 60000, which still fits into
            // 16 bits.
            areaKeys.push_back(e == 0 ? 0 : std::uint16_t(2 * (200 * 200 - 100 * 100)));
        }
        std::size_t byIndex = 0;
        std::size_t byArea = 0;
        for (const ga::Individual &m : members) {
            EXPECT_FALSE(m.fitness);
            // With one instance both key lists are {0}. The second condition then counts the
            // members under area alone, giving 0 and 150 instead of 150 twice.
            byIndex += m.chromosome.orderKeys == identity && identity != areaKeys ? 1 : 0;
            byArea += m.chromosome.orderKeys == areaKeys ? 1 : 0;
        }
        EXPECT_EQ(byIndex, c.identityKeyed) << c.name;
        EXPECT_EQ(byArea, c.areaKeyed) << c.name;
        for (std::size_t i = 1; i < members.size(); ++i) {
            // A strictly rising sequence shows that the members come sorted and that no two are
            // equal, the random ones included.
            EXPECT_TRUE(members[i - 1].chromosome < members[i].chromosome) << c.name; // distinct
        }
    }
    // The ranks count up within the entry and stay at 3, which is 0.3 of its 10 instances.
    EXPECT_EQ(ga::instanceRankGenes({{0, 10}}, 0.3), (std::vector<std::uint16_t>{0, 1, 2, 3, 3, 3, 3, 3, 3, 3}));
    // Runs of 2 alternate between the values 0 and 2, and the fifth gene is a run cut short.
    EXPECT_EQ(ga::alternatingRunGenes(5, 0, 2, 2), (std::vector<std::uint16_t>{0, 0, 2, 2, 0}));
    EXPECT_EQ(ga::swapGeneValues({0, 0, 2, 2, 0}, 0, 2), (std::vector<std::uint16_t>{2, 2, 0, 0, 2}));
}

// Ten instances of four kinds, each in two rotations. Their area, 1800 + 1350 + 1875 + 1200 =
// 6225, is below the 10000 of the sheet, so the area does not cut the demand down.
PreparedNesting mixedRectangles(std::int32_t workers, std::vector<AngleConcept> concepts = {AngleConcept::general},
                                std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt)
{
    GlobalSettings settings = squareSheet(std::move(concepts), 100, workers);
    settings.geneticAlgorithm.populationSize = 16;
    settings.geneticAlgorithm.eliteCount = 3;
    settings.geneticAlgorithm.maxGenerations = 6;
    const std::vector<PreprocessedIop> parts =
        partsOf({{rectanglePart(30, 20), 3}, {rectanglePart(45, 15), 2}, {rectanglePart(25, 25), 3}, {rectanglePart(10, 60), 2}},
                settings, {0.0, std::numbers::pi / 2});
    return prepareNesting(parts, settings, weights, nullptr, deadline);
}

TEST(BoundaryNestor, SameSearchOnAnyNumberOfWorkers)
{
    const std::vector<PartDemand> demand{{0, 3}, {1, 2}, {2, 3}, {3, 2}};
    const PreparedNesting prepared = mixedRectangles(1);
    const auto &ga = prepared.settings.geneticAlgorithm;
    const ga::Termination termination(ga.maxGenerations, 0, 0, false);
    BoundaryNestor one = nestorOf(prepared, 1);
    ASSERT_TRUE(one.run(demand, termination));
    for (const std::int32_t threads : {4, 8, 0}) {
        BoundaryNestor many = nestorOf(prepared, threads);
        ASSERT_TRUE(many.run(demand, termination));
        // Compared exactly, without a tolerance: a search that depended on which thread finished
        // first would differ here or in the collected individuals below, whose order counts too.
        EXPECT_EQ(many.best.bestFitness, one.best.bestFitness) << threads;
        EXPECT_EQ(*many.best.bestPlacement, *one.best.bestPlacement) << threads;
        ASSERT_EQ(many.collectedIndividuals.size(), one.collectedIndividuals.size()) << threads;
        for (std::size_t i = 0; i < one.collectedIndividuals.size(); ++i) {
            EXPECT_EQ(many.collectedIndividuals[i].chromosome, one.collectedIndividuals[i].chromosome) << i;
            EXPECT_EQ(many.collectedIndividuals[i].fitness->value, one.collectedIndividuals[i].fitness->value) << i;
        }
    }
    // The whole run: the same sheets.
    std::vector<std::vector<NestedSheet>> results;
    for (const std::int32_t threads : {1, 4, 0}) {
        NestingRun run(mixedRectangles(threads));
        // nestNext does the work inside the condition; its false, once nothing more can be placed,
        // ends the loop.
        while (run.nestNext()) {
        }
        results.push_back(run.nestings());
    }
    ASSERT_FALSE(results[0].empty());
    for (const auto &sheets : results) {
        ASSERT_EQ(sheets.size(), results[0].size());
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            EXPECT_EQ(sheets[s].placements, results[0][s].placements);
            EXPECT_EQ(sheets[s].multiplicity, results[0][s].multiplicity);
        }
    }
}

// A preparation whose deadline has passed leaves its no-fit polygons to the search, which
// computes each when it first needs it: the run gives the sheets of a full preparation,
// on one worker and on several (which then compute pairs concurrently).
TEST(NestingRun, NoFitPolygonsLeftToTheSearchGiveTheSameSheets)
{
    // Takes the preparation by value because the run takes it over, so each call starts from one
    // that no other run has used.
    const auto sheetsOf = [](PreparedNesting prepared) {
        NestingRun run(std::move(prepared));
        while (run.nestNext()) {
        }
        return run.nestings();
    };
    const std::vector<NestedSheet> full = sheetsOf(mixedRectangles(1));
    ASSERT_FALSE(full.empty());
    // A steady clock never runs backwards, so a later reading has reached this time and the
    // preparation finds its deadline already passed.
    const auto past = std::chrono::steady_clock::now();
    for (const std::int32_t threads : {1, 8}) {
        PreparedNesting late = mixedRectangles(threads, {AngleConcept::general}, past);
        // Without polygons left over, two full preparations would be compared and the test would
        // show nothing.
        ASSERT_TRUE(late.information.general.pendingNoFits) << threads;
        const std::vector<NestedSheet> sheets = sheetsOf(std::move(late));
        ASSERT_EQ(sheets.size(), full.size()) << threads;
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            EXPECT_EQ(sheets[s].placements, full[s].placements) << threads;
            EXPECT_EQ(sheets[s].multiplicity, full[s].multiplicity) << threads;
        }
    }
    EXPECT_FALSE(mixedRectangles(1).information.general.pendingNoFits) << "without a deadline all are computed";
}

TEST(BoundaryNestor, PrefixReuseEqualsPlacingAfresh)
{
    for (const AngleConcept concept_ : {AngleConcept::general, AngleConcept::rectilinear}) {
        const PreparedNesting prepared = mixedRectangles(1, {concept_});
        BoundaryNestor nestor = nestorOf(prepared, 1);
        ASSERT_TRUE(nestor.run({{0, 3}, {1, 2}, {2, 3}, {3, 2}}, ga::Termination(4, 0, 0, false)));
        ASSERT_FALSE(nestor.collectedIndividuals.empty());
        // Copied after the run, so both nestors hold the same instances and polygon information.
        // Only the collected individuals, from which a placement can be continued, are removed.
        BoundaryNestor fresh = nestor;
        fresh.collectedIndividuals.clear();
        // Chromosomes that share the first placements of collected ones: the tail of the
        // order keys moved to the end.
        std::size_t reused = 0;
        for (std::size_t i = 0; i < nestor.collectedIndividuals.size(); i += 5) {
            ga::Chromosome chromosome = nestor.collectedIndividuals[i].chromosome;
            for (std::size_t g = 0; g < chromosome.rotationGenes.size(); g += 3) {
                // Flips the lowest bit of rotation genes 0, 3, 6 and so on (4 becomes 5, 5 becomes
                // 4); the genes between them and the order keys stay as collected.
                chromosome.rotationGenes[g] ^= 1;
            }
            // The information of each concept has its own type, so the choice is between two calls
            // and cannot be made on the argument.
            const auto place = [&](const BoundaryNestor &n) {
                return concept_ == AngleConcept::general
                           ? ga::placeChromosome(n, n.polygonInformation.general, chromosome)
                           : ga::placeChromosome(n, n.polygonInformation.rectilinear, chromosome);
            };
            const ga::SharedPlacement continued = place(nestor);
            const ga::SharedPlacement afresh = place(fresh);
            // Continuing from a stored prefix must give exactly the placement of a fresh start;
            // otherwise a chromosome's result would depend on what had been collected before it.
            EXPECT_EQ(*continued, *afresh) << i;
            ga::SharedPlacement again = place(nestor);
            // Compares the pointers, not the placements: a chromosome found whole gives the same
            // stored object both times, one placed by the call gives a new object. At least one of
            // the second kind is required below, or the comparison would cover stored results
            // only.
            reused += again != continued ? 1 : 0; // placed anew, not found whole
        }
        EXPECT_GT(reused, 0u);
    }
}

// ---- layouts of the shared instances, checked from outside --------------------------------------

std::vector<std::array<double, 2>> placedOutline(const InnerOuterPolygon &part, const vngeo::CoordinateSystem<double, 2> &cs)
{
    // The matrix turns a point before the origin shifts it: a quarter turn with origin (5, 0)
    // takes (10, 0) to (0, 10) and then to (5, 10). Only segment starts are taken, as each end is
    // the next start; the first point is not repeated, and holes are left out.
    std::vector<std::array<double, 2>> points;
    for (const auto &segment : part.outerPolygon.path) {
        const double x = segment.from.x();
        const double y = segment.from.y();
        points.push_back({cs.origin[0] + cs.unitaryMatrix(0, 0) * x + cs.unitaryMatrix(0, 1) * y,
                          cs.origin[1] + cs.unitaryMatrix(1, 0) * x + cs.unitaryMatrix(1, 1) * y});
    }
    return points;
}

// rotations needs an entry for each part, since nestAndCheck reads both lists with one index.
// Width and height are those of the sheet.
struct Instance
{
    std::string name;
    std::vector<InnerOuterPolygon> parts;
    std::vector<std::vector<double>> rotations;
    double width = 0;
    double height = 0;
};

Instance stripInstance(const std::string &name)
{
    striptest::StripInstance strip = striptest::readStripInstance(zorvtest::sampleDataDir(), name);
    return {name, std::move(strip.parts), std::move(strip.rotations), strip.sheetLength, strip.height};
}

Instance terashimaInstance(const std::string &set, const std::string &name)
{
    const striptest::BinInstance bins =
        striptest::readBinInstance(zorvtest::sampleDataDir() + "/nesting/binpacking/" + set + "/" + name + ".txt");
    Instance instance{name, {}, {}, bins.width, bins.height};
    for (const auto &points : bins.pieces) {
        vngeo::d2::Path path;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The modulo closes the outline: with 4 points, the last segment runs from point 3
            // back to point 0.
            path.emplace_back(points[i], points[(i + 1) % points.size()]);
        }
        InnerOuterPolygon part;
        part.outerPolygon = vngeo::d2::oriented(vngeo::d2::Polygon(path), 1);
        instance.parts.push_back(std::move(part));
        instance.rotations.push_back({0.0, std::numbers::pi / 2, std::numbers::pi, 3 * std::numbers::pi / 2});
    }
    return instance;
}

class SharedInstanceLayouts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZORV_REQUIRE_PYTHON("shapely");
    }

    // Nests every part once, sheet after sheet, and lets shapely check the placed outlines.
    static void nestAndCheck(const Instance &instance, std::vector<AngleConcept> concepts, double distance)
    {
        GlobalSettings settings(std::move(concepts),
                                vngeo::d2::oriented(vngeo::d2::createRectangle(0, 0, instance.width, instance.height), 1),
                                distance, 1.0);
        settings.geneticAlgorithm.populationSize = 16;
        settings.geneticAlgorithm.eliteCount = 3;
        settings.geneticAlgorithm.maxGenerations = 3;
        settings.geneticAlgorithm.maxStagnantGenerations = 0;
        settings.geneticAlgorithm.timeLimit = 0;
        std::vector<PreprocessedIop> parts;
        for (std::size_t i = 0; i < instance.parts.size(); ++i) {
            // Each part goes in with a count of 1 and its position in instance.parts, by which the
            // outline of a placement is found again below.
            parts.push_back(api::preprocessIop(instance.parts[i], instance.rotations[i], settings,
                                               {instance.parts[i], {}}, 1, 0.0, 1, static_cast<std::int32_t>(i)));
        }
        NestingRun run(prepareNesting(parts, settings, weights));
        while (run.nestNext()) {
        }
        // A braced list becomes a JSON object when each element is a pair starting with a string,
        // as here; the corner pairs of the sheet start with numbers and stay arrays. json::array()
        // makes an empty list appear as [] and not as null.
        nlohmann::json layout{{"distance", distance}, {"sheets", nlohmann::json::array()}};
        std::size_t placed = 0;
        for (const NestedSheet &sheet : run.nestings()) {
            nlohmann::json outlines = nlohmann::json::array();
            for (const api::NestedPart &part : sheet.placements) {
                // Uses the outline as read from the instance, not its preprocessed form, so errors
                // made in the preparation would show in the check too.
                outlines.push_back(placedOutline(instance.parts[part.partIndex], part.placement));
            }
            // A repeated sheet is listed once in nestings, so its parts count as often as its
            // multiplicity.
            placed += sheet.placements.size() * sheet.multiplicity;
            layout["sheets"].push_back(
                {{"sheet", {{0, 0}, {instance.width, 0}, {instance.width, instance.height}, {0, instance.height}}},
                 {"parts", outlines}});
        }
        // The file holds placed outlines only, so a part that was left out has to be noticed here.
        EXPECT_EQ(placed, instance.parts.size()) << instance.name;
        const std::string file = zorvtest::makeTempDir("layoutcheck") + "/" + instance.name + ".json";
        // The temporary stream is destroyed at the end of this statement, which closes the file
        // before the script opens it.
        std::ofstream(file) << layout.dump();
        const std::string command = zorvtest::python() + " " + LAYOUT_CHECK_SCRIPT + " " + file;
        EXPECT_EQ(std::system(command.c_str()), 0) << instance.name << ": " << command;
    }
};

// jakobs1 runs under both concepts, as each has its own polygon information. albano adds a
// distance of 50 between parts, which is passed to the script in the file.
TEST_F(SharedInstanceLayouts, StripInstancesOnTheirSheets)
{
    nestAndCheck(stripInstance("jakobs1"), {AngleConcept::general}, 0.0);
    nestAndCheck(stripInstance("jakobs1"), {AngleConcept::rectilinear}, 0.0);
    nestAndCheck(stripInstance("shapes0"), {AngleConcept::general}, 0.0);
    nestAndCheck(stripInstance("albano"), {AngleConcept::general}, 50.0);
}

// The first bin runs with one concept and a distance of 5, the second with both concepts listed
// and no distance.
TEST_F(SharedInstanceLayouts, TerashimaBins)
{
    nestAndCheck(terashimaInstance("terashima1", "OpTA001"), {AngleConcept::general}, 5.0);
    nestAndCheck(terashimaInstance("terashima2", "OpTA001C5"), {AngleConcept::general, AngleConcept::rectilinear}, 0.0);
}

} // namespace
