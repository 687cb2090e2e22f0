// "STEP file to flat pattern": the STEP import, sheet detection, the feature model,
// unfolding the upper side, the K = 0.47 deduction, the flat layout and the
// flange overlaps, stage by stage, on every shared sample and on generated corrugated
// parts of 4 to 64 bends with 10 to 1,000 holes, beside plain Open CASCADE reading and
// meshing the same text; and the n^2 pair loop of the overlaps with and without the box
// prefilter. Counters: stage times in ms per run, and the bends, outline area and
// minimum-rectangle sides of the flat pattern, so that they can be checked from outside.

#include "vncad/flatlayout.hpp"
#include "flatpattern.hpp"
#include "sheetdetection.hpp"
#include "benchparts.hpp"
#include "sheetfixtures.hpp"
#include "sheetmodel.hpp"
#include "stepinputs.hpp"
#include "vncad/unfolding.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/solid.hpp"
#include "vngeo3d/d3/step.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace bg = vncad::bendgraph;
using Clock = std::chrono::steady_clock;

using sheetbench::Input;
using sheetbench::readFile;

std::vector<Input> &inputs()
{
    static std::vector<Input> all = [] {
        std::vector<Input> list;
        const std::filesystem::path dir = std::filesystem::path(VNCAD_SAMPLE_DATA_DIR) / "step";
        for (const char *file : {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", "openamr_MMP.00.00.00.001_Front_panel.STEP",
                                 "openamr_MMP.01.00.00.001_Cover.STEP", "ender3_Sheetmetal_enclosure_bottom.step"}) {
            if (std::filesystem::exists(dir / file)) {
                list.push_back({file, [path = dir / file] { return readFile(path); }});
            }
        }
        for (const int bends : {4, 16, 64}) {
            for (const int holes : {10, 100, 1000}) {
                list.push_back({"corrugated_" + std::to_string(bends) + "_bends_" + std::to_string(holes) + "_holes",
                                [bends, holes] { return sheetbench::corrugatedPart(bends, holes); }});
            }
        }
        return list;
    }();
    return all;
}

// The solid of the STEP text with the largest area.
std::shared_ptr<const vngeo::d3::Brep> largestSolid(const std::string &text)
{
    const auto imported = vngeo::d3::assemblyFromStep(text);
    if (!imported.ok) {
        return nullptr;
    }
    imported.assembly->removeEmptySubAssemblies(nullptr);
    std::shared_ptr<const vngeo::d3::Brep> best;
    for (const auto &brep : vngeo::d3::collectBreps(*imported.assembly)) {
        if (!best || brep->area() > best->area()) {
            best = brep;
        }
    }
    return best;
}

struct Stages
{
    std::map<std::string, double> ms;
    double bends = 0;
    double outlineArea = 0;
    double rectLong = 0;
    double rectShort = 0;
};

// One run from STEP text to the flat pattern; false when a stage gives nothing.
bool unfold(const std::string &text, Stages &stages)
{
    auto mark = Clock::now();
    const auto lap = [&](const char *stage) {
        const auto now = Clock::now();
        stages.ms[stage] += std::chrono::duration<double, std::milli>(now - mark).count();
        mark = now;
    };
    const auto brep = largestSolid(text);
    if (!brep) {
        return false;
    }
    (void)brep->polyBrep();
    lap("importMs");
    auto sheet = vncad::detectSheet(*brep, false);
    lap("detectionMs");
    if (!sheet) {
        return false;
    }
    const auto part = std::make_shared<const vncad::Part>(*brep, vncad::createSheetModel(std::move(*sheet)));
    lap("featuresMs");
    bg::BendGraph graph = bg::createBendGraph(part, true);
    lap("unfoldingMs");
    const auto deducted = flattest::kFactorDeducted(std::move(graph), 0.47);
    lap("deductionMs");
    const auto flat = bg::deriveBendGraph(*deducted);
    lap("layoutMs");
    const auto overlaps = bg::overlappingAreas(*deducted);
    lap("overlapsMs");
    if (!flat) {
        return false;
    }
    const flattest::OutlineMeasures measures = flattest::outlineMeasures((*flat)[0].area);
    stages.bends = static_cast<double>(boost::num_edges(*deducted));
    stages.outlineArea = measures.outlineArea;
    stages.rectLong = measures.rectLong;
    stages.rectShort = measures.rectShort;
    (void)overlaps;
    return true;
}

void flatPattern(benchmark::State &state, const Input *input)
{
    const std::string &text = input->text();
    Stages stages;
    std::int64_t runs = 0;
    for (auto _ : state) {
        Stages run;
        if (!unfold(text, run)) {
            state.SkipWithError("no flat pattern");
            return;
        }
        for (const auto &[stage, ms] : run.ms) {
            stages.ms[stage] += ms;
        }
        stages.bends = run.bends;
        stages.outlineArea = run.outlineArea;
        stages.rectLong = run.rectLong;
        stages.rectShort = run.rectShort;
        ++runs;
    }
    for (const auto &[stage, ms] : stages.ms) {
        state.counters[stage] = ms / static_cast<double>(std::max<std::int64_t>(runs, 1));
    }
    state.counters["bends"] = stages.bends;
    state.counters["outlineArea"] = stages.outlineArea;
    state.counters["rectLong"] = stages.rectLong;
    state.counters["rectShort"] = stages.rectShort;
}

// The peer row, labelled for the table of ratios.
void occtPeer(benchmark::State &state, const Input *input)
{
    sheetbench::occtReadAndMesh(state, input);
    state.SetLabel("compare|flatPattern/" + input->name
                   + "|STEP file to the K = 0.47 flat pattern (program: import, detection, features, unfolding, deduction, "
                     "layout, overlaps; peer: Open CASCADE reading and meshing the same text)|"
                   + input->name);
}

// n square flanges of side 10 in a row, 12 apart, each joined to the next: no flange
// overlaps another, so every pair is work for the booleans and none for the result.
bg::BendGraph flangeRow(std::size_t n)
{
    bg::BendGraph g;
    vngeo::Box2d box;
    box.lower = {0, 0};
    box.upper = {10, 10};
    for (std::size_t i = 0; i < n; ++i) {
        g[boost::add_vertex(g)].area = vngeo::d2::createAreaFromBox(box);
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const auto e = boost::add_edge(i, i + 1, g).first;
        bg::Frame2 next;
        next.origin = {12, 0};
        g[e].lhs = {i, next};
        g[e].rhs = {i + 1, bg::Frame2{}};
    }
    return g;
}

void overlapPairs(benchmark::State &state)
{
    const bg::BendGraph g = flangeRow(static_cast<std::size_t>(state.range(0)));
    const bool prefilter = state.range(1) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bg::overlappingAreas(g, prefilter));
    }
    state.counters["pairs"] = static_cast<double>(state.range(0) * (state.range(0) - 1) / 2);
}

const bool registered = [] {
    for (Input &input : inputs()) {
        benchmark::RegisterBenchmark(("flatPattern/" + input.name).c_str(), flatPattern, &input)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
        benchmark::RegisterBenchmark(("occtReadAndMeshForFlat/" + input.name).c_str(), occtPeer, &input)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
    }
    benchmark::RegisterBenchmark("overlappingAreas", overlapPairs)
        ->ArgsProduct({{8, 16, 32, 64}, {0, 1}})
        ->ArgNames({"flanges", "prefilter"})
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
