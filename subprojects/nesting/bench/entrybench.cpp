// The nesting entry's own producers: sheets of equal discs packed by the circle run
// beside the best of the square and the hexagonal arrangement, and the time per sheet of
// the cluster run (which prepares the polygon information of every new sheet afresh)
// beside the plain genetic run, for 1,000 instances of 20 parts; and the preparation of a
// cluster run's next sheet beside a preparation from nothing.

#include "stripinstance.hpp"

#include "nesting/api/preprocessing.hpp"
#include "entry/clusterrun.hpp"
#include "nesting/entry/nestingentry.hpp"
#include "presteps/polygoninformation.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace vngeo::d2;
using vnnest::api::GlobalSettings;
using vnnest::api::PreprocessedIop;

// Discs of radius r in a w x h sheet in rows of the hexagonal arrangement along x.
double hexagonalCount(double w, double h, double r)
{
    if (2 * r > h || 2 * r > w) {
        return 0;
    }
    const double rows = std::floor((h - 2 * r) / (std::sqrt(3.0) * r)) + 1;
    const double even = std::floor(w / (2 * r));
    const double odd = std::floor((w - r) / (2 * r));
    return std::ceil(rows / 2) * even + std::floor(rows / 2) * odd;
}

void CircleSheet(benchmark::State &state)
{
    const double r = static_cast<double>(state.range(0));
    const double w = 1000;
    const double h = 500;
    GlobalSettings settings({AngleConcept::general}, oriented(createRectangle(0, 0, w, h), 1), 0, 1.0);
    InnerOuterPolygon disc;
    const vngeo::Point2d start(r, 0);
    disc.outerPolygon = Polygon(Path{Segment(start, start, vngeo::Point2d(0, 0), Segment::Type::arcCcw)});
    const PreprocessedIop part = vnnest::api::preprocessIop(disc, {0.0}, settings, {disc, {}}, 1, 0, 100000, 0);
    double placed = 0;
    for (auto _ : state) {
        std::vector<PreprocessedIop> parts{part};
        const vnnest::api::NestResult result = vnnest::api::nest(parts, settings, 1);
        placed = result.nestings.empty() ? 0 : static_cast<double>(result.nestings.front().nestedParts.size());
        benchmark::DoNotOptimize(placed);
    }
    const double square = std::floor(w / (2 * r)) * std::floor(h / (2 * r));
    const double hexagonal = std::max(hexagonalCount(w, h, r), hexagonalCount(h, w, r));
    state.counters["placed"] = placed;
    state.counters["square"] = square;
    state.counters["hexagonal"] = hexagonal;
    state.counters["ratio"] = placed / std::max(square, hexagonal);
}
BENCHMARK(CircleSheet)->Arg(7)->Arg(10)->Arg(13)->Arg(23)->Arg(37)->Arg(60)->Unit(benchmark::kMillisecond);

// 20 jakobs1 parts, 50 instances each, on sheets of 40 x 40; a short search per sheet.
void SheetsOfManyInstances(benchmark::State &state)
{
    const bool clusters = state.range(0) != 0;
    const std::int32_t sheets = 3;
    const striptest::StripInstance instance = striptest::readStripInstance(NESTING_SAMPLE_DATA_DIR, "jakobs1");
    GlobalSettings settings({AngleConcept::general}, oriented(createRectangle(0, 0, 40, instance.height), 1), 0, 1.0);
    settings.useClusters = clusters;
    striptest::useShortSearch(settings.geneticAlgorithm);
    std::vector<PreprocessedIop> parts;
    for (std::size_t i = 0; i < 20; ++i) {
        parts.push_back(vnnest::api::preprocessIop(instance.parts[i], instance.rotations[i], settings,
                                                   {instance.parts[i], {}}, 50, 0, 50, static_cast<std::int32_t>(i)));
    }
    double placed = 0;
    for (auto _ : state) {
        std::vector<PreprocessedIop> copy = parts;
        const vnnest::api::NestResult result = vnnest::api::nest(copy, settings, sheets);
        placed = 0;
        for (const auto &nesting : result.nestings) {
            placed += static_cast<double>(nesting.nestedParts.size() * nesting.multiplicity);
        }
    }
    state.counters["placed"] = placed;
    state.counters["s_per_sheet"] =
        benchmark::Counter(sheets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SheetsOfManyInstances)->ArgName("clusters")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The input of a cluster run's next sheet: its parts prepared again with the no-fit
// polygons of the sheets before reused, beside the same records prepared from nothing (the
// peer), for the first n parts of jakobs2, three instances each.
void nextSheetInput(benchmark::State &state, bool reuse)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const striptest::StripInstance instance = striptest::readStripInstance(NESTING_SAMPLE_DATA_DIR, "jakobs2");
    GlobalSettings settings({AngleConcept::general},
                            oriented(createRectangle(0, 0, 2 * instance.height, instance.height), 1), 0, 1.0);
    std::vector<PreprocessedIop> parts;
    for (std::size_t i = 0; i < n && i < instance.parts.size(); ++i) {
        parts.push_back(vnnest::api::preprocessIop(instance.parts[i], instance.rotations[i], settings,
                                                   {instance.parts[i], {}}, 3, 0, 3, static_cast<std::int32_t>(i)));
    }
    const std::array<double, 4> weights{65.0, 17.0, 1.0, 15.0};
    // A nestor that nests nothing: no cluster forms, every part is offered as itself.
    vnnest::ClusterRun run(vnnest::prepareNesting(parts, settings, weights),
                           [](const vnnest::PreparedNesting &) { return vnnest::OneSheetResult{}; });
    if (reuse) {
        benchmark::DoNotOptimize(run.nextInput());
    }
    for (auto _ : state) {
        if (reuse) {
            benchmark::DoNotOptimize(run.nextInput());
        } else {
            benchmark::DoNotOptimize(vnnest::prepareNesting(parts, settings, weights));
        }
    }
    if (!reuse) {
        state.SetLabel("compare|NextSheetInput|preparation of a clustered run's next sheet (program: the no-fit "
                       "polygons of earlier sheets reused; peer: prepared from nothing)|jakobs2, first n parts");
    }
}

void NextSheetInput(benchmark::State &state)
{
    nextSheetInput(state, true);
}
void NextSheetInputFromNothing(benchmark::State &state)
{
    nextSheetInput(state, false);
}
BENCHMARK(NextSheetInput)->Arg(6)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NextSheetInputFromNothing)->Arg(6)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
