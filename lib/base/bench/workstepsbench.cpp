// The sheet work steps from STEP text: import and part detection, the bending step, and
// the cutting step (of the bending step's source where the part is bent, else of the part
// itself), on the OpenAMR samples, on plates with 100, 500 and 2,000 holes and on
// corrugated parts with 2, 10 and 40 bends, beside plain Open CASCADE reading and meshing
// the same text; and applying the bend deductions of a die choice (inner radius 3,
// K = 0.47) to the bending steps of the corrugated parts. Counters: the statuses of the
// two steps, the bends, and the stage times in ms per run.

#include "benchparts.hpp"
#include "sheetsteps.hpp"
#include "stepinputs.hpp"

#include "cam/dispatch.hpp"
#include "zorvbase/cam/sheetbending.hpp"
#include "zorvbase/cam/workstepdata.hpp"

#include "vncad/bendgraph.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/step.hpp"

#include "testmodels.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using sheetbench::Input;
using zorv::cam::WorkStep;
using zorv::cam::WorkStepType;
using Clock = std::chrono::steady_clock;

std::vector<Input> &inputs()
{
    static std::vector<Input> all = [] {
        std::vector<Input> list;
        const std::filesystem::path dir = std::filesystem::path(ZORV_SAMPLE_DATA_DIR) / "step";
        for (const char *file : {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", "openamr_MMP.00.00.00.001_Front_panel.STEP",
                                 "openamr_MMP.01.00.00.001_Cover.STEP"}) {
            if (std::filesystem::exists(dir / file)) {
                list.push_back({file, [path = dir / file] { return sheetbench::readFile(path); }});
            }
        }
        for (const int holes : {100, 500, 2000}) {
            list.push_back({"plate_" + std::to_string(holes) + "_holes", [holes] { return brepkit::testmodels::perforatedPlate(holes); }});
        }
        for (const int bends : {2, 10, 40}) {
            list.push_back({"corrugated_" + std::to_string(bends) + "_bends",
                            [bends] { return sheetbench::corrugatedPart(bends, 10); }});
        }
        return list;
    }();
    return all;
}

using sheetbench::importedStep;

void sheetSteps(benchmark::State &state, const Input *input)
{
    const std::string &text = input->text();
    std::map<std::string, double> ms;
    double bendingStatus = 0;
    double cuttingStatus = 0;
    double bends = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        auto mark = Clock::now();
        const auto lap = [&](const char *stage) {
            const auto now = Clock::now();
            ms[stage] += std::chrono::duration<double, std::milli>(now - mark).count();
            mark = now;
        };
        const WorkStep step = importedStep(text);
        lap("importAndDetectionMs");
        const auto bending = zorv::cam::createWorkStep(step, WorkStepType::sheetBending, std::nullopt);
        lap("bendingMs");
        const WorkStep cut = sheetbench::cuttingInput(step, bending);
        const auto cutting = zorv::cam::createWorkStep(cut, WorkStepType::sheetCutting, std::nullopt);
        lap("cuttingMs");
        bendingStatus = bending.status;
        cuttingStatus = cutting.status;
        bends = bending.workStep.hasBendData() ? static_cast<double>(boost::num_edges(*bending.workStep.bendData())) : 0;
        ++runs;
    }
    for (const auto &[stage, total] : ms) {
        state.counters[stage] = total / static_cast<double>(std::max<std::int64_t>(runs, 1));
    }
    state.counters["bendingStatus"] = bendingStatus;
    state.counters["cuttingStatus"] = cuttingStatus;
    state.counters["bends"] = bends;
}

void occtPeer(benchmark::State &state, const Input *input)
{
    sheetbench::occtReadAndMesh(state, input);
    state.SetLabel("compare|sheetSteps/" + input->name
                   + "|STEP file to the bending and cutting steps (program: import, part detection, both steps; "
                     "peer: Open CASCADE reading and meshing the same text)|"
                   + input->name);
}

// The bending step of a corrugated part with the die choice of inner radius 3 for every
// bend (K = 0.47 at t = 1).
WorkStep dieChoiceStep(int bends)
{
    const WorkStep step = importedStep(sheetbench::corrugatedPart(bends, 10));
    auto reply = zorv::cam::createWorkStep(step, WorkStepType::sheetBending, std::nullopt);
    if (reply.status == 0 || !reply.workStep.hasBendData()) {
        return {};
    }
    WorkStep chosen = std::move(reply.workStep);
    zorv::cam::WorkStepDataContent<WorkStepType::sheetBending> data;
    const double t = 1;
    const double r = 3;
    const double k = 0.47;
    const double angle = M_PI / 2;
    // The round deduction of a 90-degree bend: twice the outer set-back less the arc of
    // the neutral fibre.
    const double deduction = 2 * (r + t) - angle * (r + k * t);
    data.bendDeductions.assign(boost::num_edges(*chosen.bendData()), {deduction, r});
    chosen.data.emplace<static_cast<std::size_t>(WorkStepType::sheetBending) + 1>(std::move(data));
    return chosen;
}

void applyDeductions(benchmark::State &state)
{
    const WorkStep step = dieChoiceStep(static_cast<int>(state.range(0)));
    if (!step.hasBendData()) {
        state.SkipWithError("no bending step");
        return;
    }
    double status = 0;
    for (auto _ : state) {
        const auto reply = zorv::cam::applyBendDeductions(step);
        status = reply.status;
    }
    state.counters["status"] = status;
}

const bool registered = [] {
    for (Input &input : inputs()) {
        benchmark::RegisterBenchmark(("sheetSteps/" + input.name).c_str(), sheetSteps, &input)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
        benchmark::RegisterBenchmark(("occtReadAndMeshForSheetSteps/" + input.name).c_str(), occtPeer, &input)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
    }
    benchmark::RegisterBenchmark("applyBendDeductions", applyDeductions)
        ->Arg(2)
        ->Arg(10)
        ->Arg(40)
        ->ArgName("bends")
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
