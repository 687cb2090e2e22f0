// Feature construction (createSheetModel: the protrusion search on both surfaces, the
// pairing into beads and the pocket and countersinking passes) beside the sheet detection
// of the same part in the same run: on plates with 10, 100 and 1,000 countersunk holes
// (cones and holes as two half faces each, as imported files have them) and on the
// solid of each single-part shared STEP sample.

#include "featurefixtures.hpp"
#include "sheetdetection.hpp"
#include "sheetfixtures.hpp"
#include "sheetmodel.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/step.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vngeo::d3::Brep;

// One solid, made on first use so that a filtered run builds only what it needs.
struct Input
{
    std::string name;
    std::function<std::shared_ptr<const Brep>()> make;

    const std::shared_ptr<const Brep> &brep() const
    {
        if (!made) {
            made = make();
        }
        return *made;
    }

    mutable std::optional<std::shared_ptr<const Brep>> made{};
};

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The solid of the largest area in the file.
std::shared_ptr<const Brep> largestSolid(const std::filesystem::path &file)
{
    const auto imported = vngeo::d3::assemblyFromStep(readFile(file));
    if (!imported.ok) {
        return nullptr;
    }
    imported.assembly->removeEmptySubAssemblies(nullptr);
    std::shared_ptr<const Brep> best;
    for (const auto &brep : vngeo::d3::collectBreps(*imported.assembly)) {
        if (!best || brep->area() > best->area()) {
            best = brep;
        }
    }
    return best;
}

std::vector<Input> &inputs()
{
    static std::vector<Input> all = [] {
        std::vector<Input> list;
        for (const int holes : {10, 100, 1000}) {
            list.push_back({"countersunk_" + std::to_string(holes), [holes] {
                                return sheettest::brepOf(featuretest::countersunkGrid(holes, 12, 2, {2.15, 3.3, 90, true}));
                            }});
        }
        const std::filesystem::path dir = std::filesystem::path(VNCAD_SAMPLE_DATA_DIR) / "step";
        for (const char *file :
             {"openamr_MMP.00.00.00.001_Front_panel.STEP", "openamr_MMP.01.00.00.001_Cover.STEP",
              "openamr_MMP.03.00.00.003_Motor_bracket.STEP", "ender3_Sheetmetal_enclosure_bottom.step",
              "ender3_E_motor_bracket.step", "ender3_Support_frame.step", "ender3_Support_tube.step", "nist_ctc_01_asme1_ap242.stp"}) {
            if (std::filesystem::exists(dir / file)) {
                list.push_back({file, [path = dir / file] { return largestSolid(path); }});
            }
        }
        return list;
    }();
    return all;
}

// A ready B-rep: its mesh and area are computed once, outside the timed runs.
const Brep *prepared(benchmark::State &state, const Input *input)
{
    const auto &brep = input->brep();
    if (!brep) {
        state.SkipWithError("the input could not be read");
        return nullptr;
    }
    (void)brep->area();
    (void)brep->polyBrep();
    return brep.get();
}

void sheetDetection(benchmark::State &state, const Input *input)
{
    const Brep *brep = prepared(state, input);
    if (!brep) {
        return;
    }
    bool found = false;
    for (auto _ : state) {
        found = vncad::detectSheet(*brep, false).has_value();
    }
    state.counters["faces"] = brep->faceCount();
    state.counters["sheet"] = found ? 1 : 0;
    state.SetLabel("compare|featureConstruction/" + input->name + "|feature construction (peer: sheet detection of the same part)|"
                   + input->name);
}

void featureConstruction(benchmark::State &state, const Input *input)
{
    const Brep *brep = prepared(state, input);
    if (!brep) {
        return;
    }
    const auto sheet = vncad::detectSheet(*brep, false);
    if (!sheet) {
        state.SkipWithError("no sheet detected");
        return;
    }
    std::size_t features = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vncad::Sheet copy = *sheet;
        state.ResumeTiming();
        features = vncad::createSheetModel(std::move(copy)).size();
    }
    state.counters["faces"] = brep->faceCount();
    state.counters["features"] = static_cast<double>(features);
}

} // namespace

int main(int argc, char **argv)
{
    for (Input &input : inputs()) {
        benchmark::RegisterBenchmark(("featureConstruction/" + input.name).c_str(), featureConstruction, &input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("sheetDetection/" + input.name).c_str(), sheetDetection, &input)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
