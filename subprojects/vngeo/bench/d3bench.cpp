// STEP import and tessellation of the largest model at hand, beside plain Open CASCADE
// (STEPCAFControl_Reader and BRepMesh_IncrementalMesh with the same chord height and
// angle), and the tessellation's speed-up with the number of threads.
//
//   vngeo3d_bench [--benchmark_filter=...]

#include "d3/assembly.hpp"
#include "d3/breptopology.hpp"
#include "d3/prebrep.hpp"
#include "d3/prepolybrep.hpp"
#include "d3/step.hpp"

#include "parallelfor.hpp"

#include <testmodels.hpp>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <thread>

using namespace vngeo::d3;

namespace {

std::string readText(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sheet-metal part with the most faces among the shared samples (217 faces).
const std::string &manyFaces()
{
    static const std::string text =
        readText(std::filesystem::path(VNGEO_SAMPLE_DATA_DIR) / "step" / "ender3_Sheetmetal_enclosure_bottom.step");
    return text;
}

// The largest STEP file at hand: its name and its text.
const std::pair<std::string, std::string> &largestModel()
{
    static const std::pair<std::string, std::string> found = [] {
        std::vector<std::filesystem::path> candidates{"/usr/share/opencascade/data/step/linkrods.step"};
        const std::filesystem::path shared = std::filesystem::path(VNGEO_SAMPLE_DATA_DIR) / "step";
        if (std::filesystem::exists(shared)) {
            for (const auto &entry : std::filesystem::directory_iterator(shared)) {
                candidates.push_back(entry.path());
            }
        }
        std::filesystem::path largest;
        for (const auto &c : candidates) {
            if (std::filesystem::exists(c) && c.extension() != ".md" &&
                (largest.empty() || std::filesystem::file_size(c) > std::filesystem::file_size(largest))) {
                largest = c;
            }
        }
        std::ifstream in(largest, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        std::fprintf(stderr, "model: %s (%zu bytes)\n", largest.c_str(), s.str().size());
        return std::make_pair(largest.filename().string(), s.str());
    }();
    return found;
}

const std::string &model()
{
    return largestModel().second;
}

using benchpool::parallelFor;

// Runs every task of every job on `threads` workers.
template <typename Job>
void runTasks(std::vector<Job *> &jobs, int threads)
{
    std::vector<std::pair<Job *, int>> tasks;
    for (Job *job : jobs) {
        for (int i = 0; i < job->taskCount(); ++i) {
            tasks.emplace_back(job, i);
        }
    }
    parallelFor(tasks.size(), threads, [&](std::size_t t) { tasks[t].first->runTask(tasks[t].second); });
}

struct PreBrepJob
{
    PreBrep *pre;
    int taskCount() const { return pre->tessellationTaskCount(); }
    void runTask(int i) { pre->runTessellationTask(i); }
};

// Import, conversion, tessellation with the faces spread over the threads, finishing.
void BM_ImportAndTessellate(benchmark::State &state)
{
    const int threads = static_cast<int>(state.range(0));
    long triangles = 0;
    for (auto _ : state) {
        const auto result = assemblyFromStep(model());
        auto pres = collectPreBreps(*result.assembly);
        // Each solid's conversion and preparation is a task of its own.
        parallelFor(pres.size(), threads, [&](std::size_t i) { pres[i]->buildKitBrep(); });
        std::vector<PreBrepJob> jobs;
        for (const auto &p : pres) {
            jobs.push_back({p.get()});
        }
        std::vector<PreBrepJob *> pointers;
        for (auto &j : jobs) {
            pointers.push_back(&j);
        }
        runTasks(pointers, threads);
        triangles = 0;
        parallelFor(pres.size(), threads, [&](std::size_t i) { pres[i]->finalize(); });
        result.assembly->removeEmptySubAssemblies(nullptr);
        for (const auto &b : collectBreps(*result.assembly)) {
            triangles += static_cast<long>(b->polyBrep().polyTriangles.size());
        }
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

// Tessellation alone of the model's distinct solids on the threads: the preparation
// (copy, sewing check, edges) and the collection per solid, the meshing per face.
void tessellate(benchmark::State &state, const std::string &text)
{
    const int threads = static_cast<int>(state.range(0));
    if (text.empty()) {
        state.SkipWithError("model absent");
        return;
    }
    auto tree = assemblyFromStep(text).assembly;
    tree->removeEmptySubAssemblies(nullptr);
    const auto breps = collectBreps(*tree);
    long triangles = 0;
    // Seconds of the three steps, summed over the iterations.
    double preparing = 0, meshing = 0, collecting = 0;
    std::size_t faces = 0;
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); };
    for (auto _ : state) {
        std::vector<PrePolyBrepHolder> holders(breps.size());
        auto start = Clock::now();
        parallelFor(breps.size(), threads, [&](std::size_t i) { createPrePolyBrep(*breps[i]->sharedData(), holders[i]); });
        preparing += since(start);
        std::vector<PrePolyBrepHolder *> pointers;
        faces = 0;
        for (auto &h : holders) {
            pointers.push_back(&h);
            faces += static_cast<std::size_t>(h.taskCount());
        }
        start = Clock::now();
        runTasks(pointers, threads);
        meshing += since(start);
        std::vector<long> counts(holders.size());
        start = Clock::now();
        parallelFor(holders.size(), threads, [&](std::size_t i) { counts[i] = static_cast<long>(polyBrep(holders[i]).polyTriangles.size()); });
        collecting += since(start);
        triangles = std::accumulate(counts.begin(), counts.end(), 0L);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["solids"] = static_cast<double>(breps.size());
    state.counters["faces"] = static_cast<double>(faces);
    // Where the time goes: the steps per solid (preparing, collecting) run a solid on one
    // thread, the meshing a face on one thread.
    state.counters["prepare_ms"] = 1e3 * preparing / iterations;
    state.counters["mesh_ms"] = 1e3 * meshing / iterations;
    state.counters["collect_ms"] = 1e3 * collecting / iterations;
}

void BM_Tessellate(benchmark::State &state)
{
    tessellate(state, model());
}

void BM_TessellateManyFaces(benchmark::State &state)
{
    tessellate(state, manyFaces());
}

// The cover assembly of the samples: 53 instances of 6 distinct solids.
void BM_TessellateCover(benchmark::State &state)
{
    static const std::string text = readText(std::filesystem::path(VNGEO_SAMPLE_DATA_DIR) / "step" /
                                             "openamr_MMP.01.00.00.000_Cover_assembly.STEP");
    tessellate(state, text);
}

// Plain Open CASCADE: read into a document, mesh every part at 0.05 of its extent, 15 degrees.
void BM_OpenCascadeReadAndMesh(benchmark::State &state)
{
    const bool parallel = state.range(0) != 0;
    long triangles = 0;
    for (auto _ : state) {
        triangles = brepkit::testmodels::occtReadAndMesh(model(), 0.05, 15.0 * M_PI / 180.0, parallel);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

// The boxes of every distinct solid of the model, each computed anew (the Breps keep
// theirs once computed), beside Open CASCADE's BRepBndLib::Add and AddOptimal on the
// parts of the same file.
std::vector<std::shared_ptr<const Brep>> modelBreps()
{
    auto tree = assemblyFromStep(model()).assembly;
    tree->removeEmptySubAssemblies(nullptr);
    return collectBreps(*tree);
}

void kitBoxes(benchmark::State &state, bool tight)
{
    const auto breps = modelBreps();
    double sum = 0;
    for (auto _ : state) {
        for (const auto &b : breps) {
            const auto &solid = b->topology().kitBrep();
            const auto box = tight ? solid.tightBoundingBox() : solid.boundingBox();
            sum += box ? box->upper.x - box->lower.x : 0.0;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["solids"] = static_cast<double>(breps.size());
}

void occtBoxes(benchmark::State &state, bool optimal)
{
    const brepkit::testmodels::OcctParts parts(model());
    double sum = 0;
    for (auto _ : state) {
        sum += parts.boxDiagonals(optimal);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["solids"] = static_cast<double>(parts.size());
    state.SetLabel(optimal ? "compare|BM_TightBoxes|tight boxes of every solid (program: Solid::tightBoundingBox; peer: "
                             "BRepBndLib::AddOptimal)|" + largestModel().first
                           : "compare|BM_QuickBoxes|quick boxes of every solid (program: Solid::boundingBox, holding every "
                             "face; peer: BRepBndLib::Add)|" + largestModel().first);
}

void BM_QuickBoxes(benchmark::State &state)
{
    kitBoxes(state, false);
}

void BM_TightBoxes(benchmark::State &state)
{
    kitBoxes(state, true);
}

void BM_OpenCascadeAdd(benchmark::State &state)
{
    occtBoxes(state, false);
}

void BM_OpenCascadeAddOptimal(benchmark::State &state)
{
    occtBoxes(state, true);
}

} // namespace

BENCHMARK(BM_QuickBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCascadeAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TightBoxes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenCascadeAddOptimal)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportAndTessellate)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenCascadeReadAndMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Tessellate)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TessellateManyFaces)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TessellateCover)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
