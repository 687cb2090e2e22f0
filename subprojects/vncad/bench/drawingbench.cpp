// The bend drawings of a part (face graph, steps, scenes with their dimensions) on the
// shared samples and on generated parts of 5 to 40 flanges: corrugated strips (a chain of
// flanges) and closed rings of flanges, the case in which the step search meets the most
// paths.

#include "measurefixtures.hpp"
#include "vncad/measure/sceneassembly.hpp"
#include "sampleparts.hpp"
#include "sheetfixtures.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

std::filesystem::path sampleStep(const char *file)
{
    return std::filesystem::path(VNCAD_SAMPLE_DATA_DIR) / "step" / file;
}

// A corrugated strip of `flanges` flanges of 25, 1 thick, bent two left, two right.
std::shared_ptr<const vncad::Part> corrugatedStrip(int flanges)
{
    const std::vector<double> legs(flanges, 25);
    std::vector<int> turns;
    for (int k = 0; k + 1 < flanges; ++k) {
        turns.push_back((k / 2) % 2 == 0 ? +1 : -1);
    }
    return sampletest::detectedPart(sheettest::brepOf(sheettest::bentStrip(legs, turns, 1, 2, 60)));
}

// Counters: the flanges the detection found (a ring of 40 flanges bent by 9 degrees each
// is read as one flange), the drawings, and the time per flange.
void drawings(benchmark::State &state, const std::shared_ptr<const vncad::Part> &part)
{
    if (!part || !part->hasSheet()) {
        state.SkipWithError("no sheet-metal part");
        return;
    }
    const auto flanges = static_cast<double>(part->sheet().surfaceGraph.vertexCount());
    std::size_t scenes = 0;
    for (auto _ : state) {
        const auto result = vncad::computeMeasurementScenes(*part, 30);
        scenes = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["flanges"] = flanges;
    state.counters["drawings"] = static_cast<double>(scenes);
    state.counters["perFlange"] =
        benchmark::Counter(flanges, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DrawingsOfSample(benchmark::State &state, const char *file)
{
    if (!std::filesystem::exists(sampleStep(file))) {
        state.SkipWithError(("missing sample file " + sampleStep(file).string()).c_str());
        return;
    }
    static std::map<std::string, std::shared_ptr<const vncad::Part>> parts;
    auto &part = parts[file];
    if (!part) {
        part = sampletest::samplePart(file);
    }
    drawings(state, part);
}
BENCHMARK_CAPTURE(BM_DrawingsOfSample, frontPanel, "openamr_MMP.00.00.00.001_Front_panel.STEP")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawingsOfSample, cover, "openamr_MMP.01.00.00.001_Cover.STEP")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawingsOfSample, motorBracket, "openamr_MMP.03.00.00.003_Motor_bracket.STEP")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawingsOfSample, enclosureBottom, "ender3_Sheetmetal_enclosure_bottom.step")
    ->Unit(benchmark::kMillisecond);

// A chain of flanges.
void BM_DrawingsOfCorrugatedStrip(benchmark::State &state)
{
    const auto flanges = static_cast<int>(state.range(0));
    static std::map<int, std::shared_ptr<const vncad::Part>> parts;
    auto &part = parts[flanges];
    if (!part) {
        part = corrugatedStrip(flanges);
    }
    drawings(state, part);
}
BENCHMARK(BM_DrawingsOfCorrugatedStrip)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// A ring: a regular polygon of flanges closed by its last bend.
void BM_DrawingsOfRing(benchmark::State &state)
{
    const auto flanges = static_cast<int>(state.range(0));
    static std::map<int, measuretest::BentPart> parts;
    if (!parts.contains(flanges)) {
        measuretest::BentProfile ring;
        ring.name = "ring" + std::to_string(flanges);
        ring.flats.assign(flanges, 20);
        ring.turns.assign(flanges, 1);
        ring.angles.assign(flanges, 180.0 - 360.0 / flanges);
        ring.closed = true;
        parts.emplace(flanges, measuretest::makeBentPart(ring));
    }
    drawings(state, parts.at(flanges).part);
}
BENCHMARK(BM_DrawingsOfRing)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
