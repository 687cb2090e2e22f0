// Sheet nesting (zorv::cam::nest2::nest) beside libnest2d (NfpPlacer with first-fit
// selection, which `make bench` installs) on irregular bin-packing instances of convex
// pieces on 1000 x 1000 bins, rotations 0, 90, 180 and 270 degrees: libnest2d runs to its
// end, and our engine gets the time libnest2d took as its budget. Figures: sheets used,
// utilisation (piece area over the area of the sheets used) and time. Then the bridge's
// own work for 100, 1,000 and 10,000 placements: the engine result converted, the 3-D
// model and the drawing.

#include "zorvbase/cam/nest2.hpp"
#include "zorvbase/cam/nestingmodel.hpp"

#include "nesting/api/nestingrecords.hpp"
#include "vngeo3d/d3/assembly.hpp"

#ifdef NEST2_BENCH_LIBNEST2D
#include "trackspeer.hpp"
#endif

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace zorv::cam;

// Reads polygon instances from text files and times two nesting engines on them, then times the
// conversion, model and drawing steps on a synthetic result. Each instance is parsed once and kept
// in two forms, one per engine, so both get the same pieces. The libnest2d run leaves its wall
// time in a shared map, and the run of our engine for the same instance reads its budget from
// there, so the peer has to run first. The conversion, model and drawing cases need no files,
// because they build their engine result in memory.
constexpr double binSide = 1000;
// A benchmark's argument is an index into this list, which also gives the file name and the label.
// It has to stand above the registration constant at the end, since namespace-scope objects of one
// source file are initialised in order.
const std::vector<std::string> instanceNames{"TA001", "TF001", "TI003", "TP001"};

// The same pieces twice: outlines holds bare vertices for libnest2d, input holds closed polygons
// for our engine. The size of outlines is also the number of parts a complete nesting must place,
// and an empty outlines marks a file that gave no pieces.
struct Instance
{
    std::vector<std::vector<std::array<double, 2>>> outlines;
    double area = 0;
    NestorInput input;
};

std::string instancePath(std::size_t index)
{
    return std::string(NEST2_BENCH_DATA_DIR) + "/" + instanceNames[index] + ".txt";
}

// Piece count, bin width and height, then per piece its vertex count and vertices.
const Instance &instanceOf(std::size_t index)
{
    // Parsed instances stay here for the whole run. References handed out remain valid when others
    // are added, because std::map doesn't move its elements.
    static std::map<std::size_t, Instance> read;
    auto it = read.find(index);
    if (it != read.end()) {
        return it->second;
    }
    Instance instance;
    std::ifstream in(instancePath(index));
    // Stays 0 if the file can't be opened, so the loop is skipped and the callers find outlines
    // empty.
    std::size_t pieces = 0;
    double width = 0, height = 0;
    in >> pieces >> width >> height;
    for (std::size_t p = 0; p < pieces && in; ++p) {
        std::size_t n = 0;
        in >> n;
        std::vector<std::array<double, 2>> outline(n);
        for (auto &point : outline) {
            in >> point[0] >> point[1];
        }
        vngeo::d2::Path path;
        for (std::size_t i = 0; i < n; ++i) {
            const auto &a = outline[i];
            // The modulo closes the outline: for a triangle, i = 2 joins vertex 2 back to vertex
            // 0.
            const auto &b = outline[(i + 1) % n];
            path.emplace_back(vngeo::Point2d{a[0], a[1]}, vngeo::Point2d{b[0], b[1]});
        }
        vngeo::d2::InnerOuterPolygon iop{vngeo::d2::Polygon(path), {}};
        // The area has to be taken before iop is moved into the parts below.
        instance.area += iop.area();
        instance.input.parts.push_back({std::move(iop), 1, 1, {}});
        instance.outlines.push_back(std::move(outline));
    }
    instance.input.targetBoundary = vngeo::d2::createRectangle(0, 0, width, height);
    return read.emplace(index, std::move(instance)).first->second;
}

// The peer's time per instance, our budget.
std::map<std::size_t, double> &peerSeconds()
{
    static std::map<std::size_t, double> seconds;
    return seconds;
}

void nest2Bench(benchmark::State &state)
{
    const auto index = static_cast<std::size_t>(state.range(0));
    const Instance &instance = instanceOf(index);
    if (instance.outlines.empty()) {
        state.SkipWithError(("missing sample file " + instancePath(index)).c_str());
        return;
    }
    const auto peer = peerSeconds().find(index);
    // Without a peer time, as when a filter leaves the peer out, the budget is one second.
    const double budget = peer == peerSeconds().end() ? 1.0 : peer->second;
    // Rounded up to whole milliseconds: 0.0123 s gives 13, and a very short peer time can't become
    // 0.
    const NestorConfig config{static_cast<std::int32_t>(std::ceil(budget * 1000)), 0};
    double sheets = 0;
    double placed = 0;
    for (auto _ : state) {
        const auto representation = nest2::nest(instance.input, config);
        // Reset on each pass, so the figures describe the last nesting and not a sum over passes.
        sheets = 0;
        placed = 0;
        if (representation) {
            for (const auto &nesting : representation->nestingResult.nestings) {
                // A nesting stands for multiplicity equal sheets: 4 parts with multiplicity 3
                // count as 3 sheets and 12 placed parts. If no representation came back, both sums
                // stay 0 and the check below reports the failure.
                sheets += nesting.multiplicity;
                placed += double(nesting.nestedParts.size()) * nesting.multiplicity;
            }
        }
    }
    // A nesting that leaves parts out has failed, whatever its time: the table shows it
    // as a failure, not as a ratio.
    if (placed < double(instance.outlines.size())) {
        state.SkipWithError(("placed " + std::to_string(std::int64_t(placed)) + " of "
                             + std::to_string(instance.outlines.size()) + " parts").c_str());
        return;
    }
    state.counters["budget_ms"] = config.timeout;
    state.counters["sheets"] = sheets;
    state.counters["placed"] = placed;
    // Pieces of 2,400,000 in total area on 3 sheets of 1000 x 1000 give 0.8.
    state.counters["utilisation"] = sheets > 0 ? instance.area / (sheets * binSide * binSide) : 0;
    state.SetLabel(instanceNames[index]);
}

#ifdef NEST2_BENCH_LIBNEST2D
void libnest2dBench(benchmark::State &state)
{
    const auto index = static_cast<std::size_t>(state.range(0));
    const Instance &instance = instanceOf(index);
    if (instance.outlines.empty()) {
        state.SkipWithError(("missing sample file " + instancePath(index)).c_str());
        return;
    }
    const std::vector<double> rotations{0, std::numbers::pi / 2, std::numbers::pi, 3 * std::numbers::pi / 2};
    double seconds = 0;
    int bins = 0;
    int placed = 0;
    for (auto _ : state) {
        // Timed by hand around the layout call alone, so counting bins stays out of both the
        // reported time and the budget passed on.
        const auto start = std::chrono::steady_clock::now();
        const auto placements = trackspeer::libnest2dLayout(instance.outlines, rotations, binSide, binSide, 0.65f);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        bins = 0;
        placed = 0;
        for (const auto &p : placements) {
            if (p.bin >= 0) {
                // Bin numbers start at 0, so the highest one plus 1 is the sheet count; pieces
                // with a negative bin are not counted as placed.
                bins = std::max(bins, p.bin + 1);
                ++placed;
            }
        }
    }
    peerSeconds()[index] = seconds;
    state.counters["sheets"] = bins;
    state.counters["placed"] = placed;
    state.counters["utilisation"] = bins > 0 ? instance.area / (bins * binSide * binSide) : 0;
    state.SetLabel("compare|nest2Bench|2-D nesting at libnest2d's time|" + instanceNames[index]);
}
#endif

// ---- the bridge's own work

// n placements of 10 kinds of holed rectangles (8 segments each), 100 to a sheet.
vnnest::api::NestResult engineResult(std::int64_t n)
{
    vnnest::api::NestResult result;
    for (int k = 0; k < 10; ++k) {
        vngeo::d2::InnerOuterPolygon part{vngeo::d2::createRectangle(0, 0, 60 + k, 40),
                                          {vngeo::d2::oriented(vngeo::d2::createRectangle(10, 10, 20, 20), -1)}};
        result.parts.push_back({part, part.area(), 0, k});
    }
    result.boundaries.push_back({vngeo::d2::createRectangle(0, 0, binSide, binSide), binSide * binSide, 0});
    for (std::int64_t i = 0; i < n; ++i) {
        // Opens a sheet at i = 0, 100, 200 and so on; the one at 0 also makes back() below valid.
        if (i % 100 == 0) {
            result.nestings.push_back({0, {}, 1});
        }
        vngeo::CoordinateSystem<double, 2> placement;
        // A 10 x 10 grid with a pitch of 100, wider than the largest part (69 x 40), so parts
        // don't overlap. For i = 237 the part is kind 7 at (700, 300) on the third sheet.
        placement.origin = {double(i % 10) * 100, double((i / 10) % 10) * 100};
        result.nestings.back().nestedParts.push_back({std::uint32_t(i % 10), placement});
    }
    return result;
}

// Travels through the benchmark's integer argument and is cast back in bridgeBench.
enum class BridgeStep { conversion, model, scene };

void bridgeBench(benchmark::State &state)
{
    const auto step = static_cast<BridgeStep>(state.range(0));
    const std::int64_t n = state.range(1);
    const vnnest::api::NestResult engine = engineResult(n);
    TwoDimRepresentation representation;
    // Converted once ahead of the loop, so the model and scene cases don't time the conversion.
    // The explicit copy keeps engine intact for the conversion case.
    representation.nestingResult = nest2::fromEngineResult(vnnest::api::NestResult(engine));
    for (auto _ : state) {
        switch (step) {
        case BridgeStep::conversion: {
            // The conversion takes its argument by move, so each pass needs a fresh copy, made
            // while the clock is stopped.
            state.PauseTiming();
            vnnest::api::NestResult copy = engine;
            state.ResumeTiming();
            benchmark::DoNotOptimize(nest2::fromEngineResult(std::move(copy)));
            break;
        }
        case BridgeStep::model:
            benchmark::DoNotOptimize(nestingAssembly(representation.nestingResult, 2.0));
            break;
        case BridgeStep::scene:
            benchmark::DoNotOptimize(addNestingToScene(representation, 1.0));
            break;
        }
    }
    state.counters["placements"] = double(n);
    state.SetLabel(step == BridgeStep::conversion ? "conversion" : step == BridgeStep::model ? "model" : "scene");
}

void registerAll()
{
    for (std::size_t k = 0; k < instanceNames.size(); ++k) {
#ifdef NEST2_BENCH_LIBNEST2D
        // Registered ahead of nest2Bench for the same k, because benchmarks run in registration
        // order by default and the budget must be known by then.
        benchmark::RegisterBenchmark("libnest2dBench", libnest2dBench)
            ->Args({std::int64_t(k)})
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
#endif
        benchmark::RegisterBenchmark("nest2Bench", nest2Bench)
            ->Args({std::int64_t(k)})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    for (const BridgeStep step : {BridgeStep::conversion, BridgeStep::model, BridgeStep::scene}) {
        for (const std::int64_t n : {100, 1000, 10000}) {
            benchmark::RegisterBenchmark("nest2BridgeBench", bridgeBench)
                ->Args({std::int64_t(step), n})
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// The cases are registered as the process starts, before the shared main runs them.
[[maybe_unused]] const bool registered = (registerAll(), true);

} // namespace
