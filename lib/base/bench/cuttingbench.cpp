// "STEP part in, sheet-cutting step out": the import, the part detection and the creation
// of the cutting step (unfolding, flat representation, flat solid), and the creation
// alone on a part detected beforehand; on the OpenAMR parts as the source a bending step
// asks for (their bend graph given, unfolded into the flat part) and on flat plates with
// 100, 500 and 2,000 holes (the 3-D part way), beside plain Open CASCADE reading and
// meshing the same text. Counters: the step's status, contours, holes and flat area.

#include "cam/sheetcutting.hpp"
#include "cam/twodimrep.hpp"

#include "stepinputs.hpp"

#include <bendgraph.hpp>
#include <deductionbendgraph.hpp>
#include <part.hpp>
#include <partdetection.hpp>
#include <unfolding.hpp>

#include <d2/innerouterpolygon.hpp>
#include <d3/assembly.hpp>
#include <d3/brep.hpp>
#include <d3/step.hpp>

#include <testmodels.hpp>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zorv::cam;
using sheetbench::Input;

std::vector<Input> &inputs()
{
    static std::vector<Input> all = [] {
        std::vector<Input> list;
        const std::filesystem::path dir = std::filesystem::path(ZORV_SHARED_DATA_DIR) / "step";
        for (const char *file : {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", "openamr_MMP.00.00.00.001_Front_panel.STEP",
                                 "openamr_MMP.01.00.00.001_Cover.STEP"}) {
            if (std::filesystem::exists(dir / file)) {
                list.push_back({file, [path = dir / file] { return sheetbench::readFile(path); }});
            }
        }
        for (const int holes : {100, 500, 2000}) {
            list.push_back({"perforated_" + std::to_string(holes), [holes] { return brepkit::testmodels::perforatedPlate(holes); }});
        }
        return list;
    }();
    return all;
}

// The best reading of the first solid of the STEP text; null without one.
std::shared_ptr<const vncad::Part> importedPart(const std::string &text)
{
    const auto imported = vngeo::d3::assemblyFromStep(text);
    if (!imported.ok) {
        return nullptr;
    }
    imported.assembly->removeEmptySubAssemblies(nullptr);
    const auto breps = vngeo::d3::collectBreps(*imported.assembly);
    if (breps.empty()) {
        return nullptr;
    }
    auto parts = vncad::detectParts(*breps.front(), true);
    return parts.empty() ? nullptr : std::make_shared<const vncad::Part>(std::move(parts.front()));
}

// A bent part comes as a bending step's source, its upper-side bend graph given; a flat
// one through the part way.
WorkStepReply cuttingStep(const std::shared_ptr<const vncad::Part> &part)
{
    WorkStep step;
    step.part = part;
    if (part && part->hasSheet() && part->sheet().surfaceGraph.edgeCount() > 0) {
        auto graph = std::make_shared<const vncad::bendgraph::BendGraph>(vncad::bendgraph::createBendGraph(part, true));
        step.internalDetails.bendGraph = graph;
        step.internalDetails.deductionBendGraph = std::make_shared<const vncad::bendgraph::DeductionBendGraph>(graph, false);
    }
    return createWorkStep<WorkStepType::sheetCutting>(step, std::nullopt);
}

void report(benchmark::State &state, const WorkStepReply &reply)
{
    state.counters["status"] = reply.status;
    if (!reply.workStep.twoDimRep) {
        return;
    }
    const auto &contours = reply.workStep.twoDimRep->innerOuterPolygons;
    double holes = 0;
    double area = 0;
    for (const auto &c : contours) {
        holes += static_cast<double>(c.innerPolygons.size());
        area += c.area();
    }
    state.counters["contours"] = static_cast<double>(contours.size());
    state.counters["holes"] = holes;
    state.counters["area"] = area;
}

void cuttingFromStep(benchmark::State &state, const Input *input)
{
    const std::string &text = input->text();
    WorkStepReply reply;
    for (auto _ : state) {
        reply = cuttingStep(importedPart(text));
    }
    report(state, reply);
}

// The creation alone, on a part imported, meshed and detected beforehand.
void cuttingStepOnly(benchmark::State &state, const Input *input)
{
    const auto part = importedPart(input->text());
    WorkStepReply reply;
    for (auto _ : state) {
        reply = cuttingStep(part);
    }
    report(state, reply);
}

void occtPeer(benchmark::State &state, const Input *input)
{
    sheetbench::occtReadAndMesh(state, input);
    state.SetLabel("compare|cuttingFromStep/" + input->name
                   + "|STEP part to sheet-cutting step (program: import, part detection, unfolding, flat representation "
                     "and flat solid; peer: Open CASCADE reading and meshing the same text)|"
                   + input->name);
}

} // namespace

int main(int argc, char **argv)
{
    for (Input &input : inputs()) {
        benchmark::RegisterBenchmark(("cuttingFromStep/" + input.name).c_str(), cuttingFromStep, &input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("cuttingStepOnly/" + input.name).c_str(), cuttingStepOnly, &input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("occtReadAndMesh/" + input.name).c_str(), occtPeer, &input)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
