// "STEP file in, sheet recognised": the STEP import, finishing the solids and sheet
// detection on every shared sample, on generated perforated plates and on a corrugated
// sheet of 20 bends, beside plain Open CASCADE reading and meshing the same text at the
// same deflection (STEPCAFControl_Reader + BRepMesh_IncrementalMesh, 5 % of the part's
// extent, 15 degrees, as the B-rep mesh here). Each row reports the peak memory its work
// adds, measured in a child process.

#include "sheetdetection.hpp"
#include "sheetfixtures.hpp"
#include "stepinputs.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/step.hpp"

#include "testmodels.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sheetbench::Input;
using sheetbench::readFile;

// A strip 1 thick bent 20 times (a corrugated enclosure wall) written as STEP.
std::string corrugatedSheet()
{
    std::vector<double> legs(21, 20);
    std::vector<int> turns;
    for (int k = 0; k < 20; ++k) {
        turns.push_back((k / 2) % 2 == 0 ? +1 : -1);
    }
    return sheetbench::stepOfSolid("corrugated", sheettest::brepOf(sheettest::bentStrip(legs, turns, 1, 2, 60)));
}

std::vector<Input> &inputs()
{
    static std::vector<Input> all = [] {
        std::vector<Input> list;
        const std::filesystem::path dir = std::filesystem::path(VNCAD_SAMPLE_DATA_DIR) / "step";
        if (std::filesystem::exists(dir)) {
            std::vector<std::filesystem::path> files;
            for (const auto &entry : std::filesystem::directory_iterator(dir)) {
                if (entry.path().extension() != ".md") {
                    files.push_back(entry.path());
                }
            }
            std::sort(files.begin(), files.end());
            for (const auto &file : files) {
                list.push_back({file.filename().string(), [file] { return readFile(file); }});
            }
        }
        for (const int holes : {100, 500, 2000, 5000}) {
            list.push_back({"perforated_" + std::to_string(holes), [holes] { return brepkit::testmodels::perforatedPlate(holes); }});
        }
        list.push_back({"corrugated_20_bends", corrugatedSheet});
        return list;
    }();
    return all;
}

struct Found
{
    double sheets = 0;
    double thickness = 0;
    double flanges = 0;
    double bends = 0;
};

// The distinct finished solids of the STEP text.
std::vector<std::shared_ptr<const vngeo::d3::Brep>> importedSolids(const std::string &text)
{
    const auto imported = vngeo::d3::assemblyFromStep(text);
    if (!imported.ok) {
        return {};
    }
    imported.assembly->removeEmptySubAssemblies(nullptr);
    auto breps = vngeo::d3::collectBreps(*imported.assembly);
    std::sort(breps.begin(), breps.end());
    breps.erase(std::unique(breps.begin(), breps.end()), breps.end());
    return breps;
}

// Detects the sheet of every solid; the figures of the sheet of the largest solid.
Found detectAll(const std::vector<std::shared_ptr<const vngeo::d3::Brep>> &breps)
{
    Found found;
    double best = -1;
    for (const auto &brep : breps) {
        const auto sheet = vncad::detectSheet(*brep, false);
        if (!sheet) {
            continue;
        }
        const auto &g = sheet->surfaceGraph;
        double flanges = 0;
        for (const auto v : g.vertices()) {
            flanges += g[v].upwardFaces.empty() ? 0 : 1;
        }
        const double size = brep->area();
        if (size > best) {
            best = size;
            found = {1, sheet->thickness, flanges, static_cast<double>(g.edgeCount())};
        }
    }
    return found;
}

// Import, finish every distinct solid, detect its sheet.
Found recognise(const std::string &text)
{
    return detectAll(importedSolids(text));
}

long statusKiB(const char *field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}

// What the work adds to the resident memory at its peak, in KiB, measured in this process:
// the heaps' free pages are handed back first and the peak is reset to what is resident,
// so that the figure is the work's own and not what earlier rounds left free. Not in a
// forked child: the kit's thread pool, started by earlier rows, has no threads there, and
// the child's first parallel step waits for them for ever.
template <typename Work>
long peakKiB(Work &&work)
{
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKiB("VmRSS:");
    work();
    return statusKiB("VmHWM:") - before;
}

void sheetRecognised(benchmark::State &state, const Input *input)
{
    const std::string &text = input->text();
    Found found;
    for (auto _ : state) {
        found = recognise(text);
    }
    state.counters["sheet"] = found.sheets;
    state.counters["thickness"] = found.thickness;
    state.counters["flanges"] = found.flanges;
    state.counters["bends"] = found.bends;
    state.counters["peakKiB"] = static_cast<double>(peakKiB([&] { (void)recognise(text); }));
}

// Detection alone on solids imported and meshed beforehand: its share of the row above.
void sheetDetectionOnly(benchmark::State &state, const Input *input)
{
    const auto breps = importedSolids(input->text());
    for (const auto &brep : breps) {
        (void)brep->area();
        (void)brep->polyBrep();
    }
    Found found;
    for (auto _ : state) {
        found = detectAll(breps);
    }
    state.counters["sheet"] = found.sheets;
    state.counters["bends"] = found.bends;
}

void occtReadAndMesh(benchmark::State &state, const Input *input)
{
    sheetbench::occtReadAndMesh(state, input);
    state.counters["peakKiB"] = static_cast<double>(peakKiB([&] { (void)sheetbench::occtReadAndMeshText(input->text()); }));
}

} // namespace

int main(int argc, char **argv)
{
    for (Input &input : inputs()) {
        benchmark::RegisterBenchmark(("sheetRecognised/" + input.name).c_str(), sheetRecognised, &input)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("sheetDetectionOnly/" + input.name).c_str(), sheetDetectionOnly, &input)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("occtReadAndMesh/" + input.name).c_str(), occtReadAndMesh, &input)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
