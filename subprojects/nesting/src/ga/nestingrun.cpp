/*
 * Fills sheets one after another until the parts run out or a search places nothing. Each call of
 * nestNext either repeats the last layout, when the stock still covers it, or runs a new genetic
 * search on the demand that PartStock offers for one boundary. Both ways pass through account,
 * which keeps the run's counts, the stock's counts and the flags for exhausted parts in step. The
 * search settings are checked once, in the constructor.
 */
#include "nesting/ga/nestingrun.hpp"

#include "ga/boundarynestor.hpp"
#include "ga/partstock.hpp"
#include "intpolygon/intring.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace vnnest {

// True when the remaining stock covers one more copy of the sheet for each part. With maxCount 10,
// 6 placed and 3 on the sheet, 4 remain and the part passes; with 9 placed, 1 remains and the
// sheet cannot repeat.
bool PartStock::canRepeat(const NestedSheet &sheet) const
{
    for (std::size_t i = 0; i < input->parts.size(); ++i) {
        const auto part = static_cast<std::uint32_t>(i);
        if (std::int64_t(input->parts[i].maxCount) - placedCounts[i] < countPartInstances(part, sheet)) {
            return false;
        }
    }
    return true;
}

std::vector<PartDemand> PartStock::nextDemand(double boundaryArea)
{
    demand = computeDemand(boundaryArea);
    return demand;
}

// Offers more than one boundary can hold, but not the whole remaining stock. The counts are halved
// for as long as their total area still exceeds the boundary, and the last counts that exceeded it
// are kept. For 100 parts of area 1 and a boundary of 30, the trials are 100, 50 and 25; 25 fits,
// so 50 are offered.
std::vector<PartDemand> PartStock::computeDemand(double boundaryArea) const
{
    const std::size_t n = input->parts.size();
    std::vector<double> wanted(n, 0.0);
    std::vector<double> areas(n, 0.0);
    // Excluded parts keep a count of 0 and so drop out of the offer, while indices still match
    // input->parts.
    for (std::size_t i = 0; i < n; ++i) {
        if (std::find(excludedParts.begin(), excludedParts.end(), std::int32_t(i)) == excludedParts.end()) {
            wanted[i] = double(input->parts[i].maxCount - placedCounts[i]);
            areas[i] = input->parts[i].netArea;
        }
    }
    const double limit = std::abs(boundaryArea);
    const auto halved = [&](const std::vector<double> &counts, double scale) {
        std::vector<double> trial(counts.size());
        for (std::size_t i = 0; i < counts.size(); ++i) {
            trial[i] = std::floor(scale * counts[i]);
        }
        return trial;
    };
    std::vector<double> result = wanted;
    double scale = 1.0;
    // At most seven trials, at scales 1 to 1/64. If the first trial already fits, the result stays
    // the full wanted counts.
    for (int t = 0; t < 7; ++t) {
        std::vector<double> trial = halved(wanted, scale);
        double total = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            total += trial[i] * areas[i];
        }
        if (total <= limit) {
            break;
        }
        result = std::move(trial);
        scale *= 0.5;
    }
    // Negative counts are taken as 0. Halving with floor turns -1 into -1 again, so they would
    // otherwise distort the sum that ends the loop below.
    const auto instanceCount = [](const std::vector<double> &counts) {
        double sum = 0.0;
        for (const double c : counts) {
            sum += std::max(c, 0.0);
        }
        return sum;
    };
    while (instanceCount(result) > double(maxDemandInstances)) {
        result = halved(result, 0.5);
    }
    std::vector<PartDemand> offered;
    for (std::size_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::int32_t>(result[i]);
        if (k > 0) {
            offered.push_back({static_cast<std::uint32_t>(i), k});
        }
    }
    return offered;
}

namespace {

// Settings under which the search would divide by zero, breed for ever or never stop.
void checkSearchSettings(const api::GeneticAlgorithmSettings &settings)
{
    if (settings.populationSize < 2) {
        throw VNexception("nesting: the population size must be at least 2, not " +
                          std::to_string(settings.populationSize));
    }
    if (settings.eliteCount < 0 || settings.eliteCount > settings.populationSize) {
        throw VNexception("nesting: the elite count must lie between 0 and the population size " +
                          std::to_string(settings.populationSize) + ", not " + std::to_string(settings.eliteCount));
    }
    // One or two zeros are accepted as long as another limit remains to end the search.
    if (settings.maxGenerations == 0 && settings.maxStagnantGenerations == 0 && settings.timeLimit == 0) {
        throw VNexception("nesting: the search needs a generation, stagnation or time limit; all three are 0");
    }
}

} // namespace

struct NestingRun::Impl
{
    PreparedNesting input;
    std::uint64_t seed;
    SearchBudget budget;
    PartStock stock;
    std::vector<NestedSheet> nestings;
    std::vector<std::int32_t> placedCounts;
    std::vector<std::uint8_t> maxReached;

    // Books one copy of the sheet. The counts are kept twice, here and in the stock, so both must
    // change together or canRepeat and placedCounts() would disagree.
    void account(const NestedSheet &sheet)
    {
        for (std::size_t i = 0; i < input.parts.size(); ++i) {
            const auto part = static_cast<std::uint32_t>(i);
            const auto c = static_cast<std::int32_t>(countPartInstances(part, sheet));
            placedCounts[i] += c;
            stock.add(part, c);
            if (placedCounts[i] >= input.parts[i].maxCount) {
                maxReached[i] = 1;
            }
        }
    }

    NestedSheet nestBoundary(const std::vector<PartDemand> &demand)
    {
        const api::GlobalSettings &settings = input.settings;
        // A copy, so that what the budget sets for this sheet does not carry over to the next one.
        api::GeneticAlgorithmSettings ga = settings.geneticAlgorithm;
        budget.limit(ga, 1.0,
                     budget.sheetsLeft(sheetsToCome(input.parts, placedCounts, settings.boundary.area), nestings));
        BoundaryNestor nestor = makeBoundaryNestor(input.parts, settings.angleConcepts, input.information,
                                                   ga.workerCount, input.fitnessWeights, seed);
        nestor.setPopulation(static_cast<std::size_t>(ga.populationSize), static_cast<std::size_t>(ga.eliteCount));
        nestor.cutOff = ga.cutOff;
        const ga::Termination termination(ga.maxGenerations, ga.maxStagnantGenerations, ga.timeLimit,
                                          ga.stopWhenAllPlaced);
        if (!nestor.run(demand, termination)) {
            // A sheet without placements signals failure; nestNext ends the run on it.
            return {{}, 0};
        }
        return nestingFromBest(nestor, vngeo::d2::integerScaleFactor(settings));
    }
};

NestingRun::NestingRun(PreparedNesting input, std::uint64_t seed, SearchBudget budget)
{
    checkSearchSettings(input.settings.geneticAlgorithm);
    const std::size_t n = input.parts.size();
    std::vector<std::int32_t> excluded = unplaceableParts(input);
    // The stock gets its own copy of the parts. This copy, the part count and the excluded list
    // must all be taken before input is moved into Impl.
    auto shared = std::make_shared<const nesting::Input>(nesting::Input{input.parts});
    impl = std::make_unique<Impl>(Impl{std::move(input), seed, budget,
                                       PartStock{std::move(shared), std::move(excluded),
                                                 std::vector<std::int32_t>(n, 0), {}},
                                       {}, std::vector<std::int32_t>(n, 0), std::vector<std::uint8_t>(n, 0)});
}

// Defaulted here rather than in the class because destroying the owned Impl needs its complete
// definition.
NestingRun::NestingRun(NestingRun &&) noexcept = default;
NestingRun &NestingRun::operator=(NestingRun &&) noexcept = default;
NestingRun::~NestingRun() = default;

bool NestingRun::nestNext()
{
    Impl &run = *impl;
    if (run.input.parts.empty() ||
        std::all_of(run.maxReached.begin(), run.maxReached.end(), [](std::uint8_t flag) { return flag == 1; })) {
        return false;
    }
    // Repeating costs no search. The copy raises the multiplicity instead of adding an entry, so
    // nestings holds distinct searches and its size is not the number of sheets.
    if (!run.nestings.empty() && run.stock.canRepeat(run.nestings.back())) {
        const NestedSheet last = run.nestings.back();
        run.account(last);
        ++run.nestings.back().multiplicity;
        return true;
    }
    const NestedSheet sheet = run.nestBoundary(run.stock.nextDemand(run.input.settings.boundary.area));
    if (sheet.placements.empty()) {
        return false;
    }
    run.account(sheet);
    run.nestings.push_back(sheet);
    return true;
}

const std::vector<NestedSheet> &NestingRun::nestings() const
{
    return impl->nestings;
}

const std::vector<std::int32_t> &NestingRun::placedCounts() const
{
    return impl->placedCounts;
}

} // namespace vnnest
