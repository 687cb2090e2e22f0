// STEP import and tessellation of the largest model at hand, beside plain Open CASCADE
// (STEPCAFControl_Reader and BRepMesh_IncrementalMesh with the same chord height and
// angle), and the tessellation's speed-up with the number of threads.
//
//   vngeo3d_bench [--benchmark_filter=...]

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/breptopology.hpp"
#include "vngeo3d/d3/prebrep.hpp"
#include "vngeo3d/d3/prepolybrep.hpp"
#include "vngeo3d/d3/step.hpp"

#include "parallelfor.hpp"

#include "testmodels.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <mutex>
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

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Tessellation alone of the model's distinct solids on a pool of `threads` workers, as
// the program runs it: each solid's steps one after the other in a task of its own, the
// largest solid first, and idle workers helping with a solid's edges (preparing,
// collecting) and faces (meshing). The second argument 0 leaves a solid's preparation and
// collection on its own task's thread, as before workers helped with them.
//
// Counters per iteration: the three steps summed over the solids (prepare_ms, mesh_ms,
// collect_ms), the longest solid from its start to its end (longest_solid_ms), the longest
// single face (longest_face_ms: Open CASCADE meshes a face on one thread, so no number of
// threads makes the run shorter than that), and the CPU time of the whole process
// (cpu_ms: above the wall time times the threads, the machine's other load shows).
void tessellate(benchmark::State &state, const std::string &text)
{
    const int threads = static_cast<int>(state.range(0));
    if (text.empty()) {
        state.SkipWithError("model absent");
        return;
    }
    auto tree = assemblyFromStep(text).assembly;
    tree->removeEmptySubAssemblies(nullptr);
    auto breps = collectBreps(*tree);
    std::stable_sort(breps.begin(), breps.end(), [](const auto &a, const auto &b) { return a->faceCount() > b->faceCount(); });
    long triangles = 0;
    double preparing = 0, meshing = 0, collecting = 0, longestSolid = 0, longestFace = 0, cpu = 0;
    std::mutex figures;
    std::size_t faces = 0;
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); };
    benchpool::Pool pool(threads);
    brepkit::ParallelFor parallel;
    if (state.range(1) != 0) {
        parallel = [&pool](std::size_t n, const std::function<void(std::size_t)> &body) { pool.parallelFor(n, body); };
    }
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        std::vector<PrePolyBrepHolder> holders(breps.size());
        std::vector<long> counts(holders.size());
        std::atomic<std::size_t> faceTasks{0};
        pool.parallelFor(breps.size(), [&](std::size_t i) {
            const auto start = Clock::now();
            createPrePolyBrep(*breps[i]->sharedData(), holders[i], parallel);
            const double prepared = since(start);
            faceTasks += static_cast<std::size_t>(holders[i].taskCount());
            double slowestFace = 0;
            std::mutex slowest;
            pool.parallelFor(static_cast<std::size_t>(holders[i].taskCount()), [&](std::size_t f) {
                const auto faceStart = Clock::now();
                holders[i].runTask(static_cast<int>(f));
                const double took = since(faceStart);
                const std::lock_guard lock(slowest);
                slowestFace = std::max(slowestFace, took);
            });
            const double meshed = since(start) - prepared;
            counts[i] = static_cast<long>(polyBrep(holders[i], parallel).polyTriangles.size());
            const double whole = since(start);
            const std::lock_guard lock(figures);
            preparing += prepared;
            meshing += meshed;
            collecting += whole - prepared - meshed;
            longestSolid = std::max(longestSolid, whole);
            longestFace = std::max(longestFace, slowestFace);
        });
        cpu += processCpuSeconds() - cpuStart;
        faces = faceTasks;
        triangles = std::accumulate(counts.begin(), counts.end(), 0L);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["solids"] = static_cast<double>(breps.size());
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["prepare_ms"] = 1e3 * preparing / iterations;
    state.counters["mesh_ms"] = 1e3 * meshing / iterations;
    state.counters["collect_ms"] = 1e3 * collecting / iterations;
    state.counters["longest_solid_ms"] = 1e3 * longestSolid;
    state.counters["longest_face_ms"] = 1e3 * longestFace;
    state.counters["cpu_ms"] = 1e3 * cpu / iterations;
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

// One solid with many faces: a plate with 1,000 through holes (2,006 faces).
void BM_TessellatePlateWithHoles(benchmark::State &state)
{
    static const std::string text = brepkit::testmodels::perforatedPlate(1000);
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
BENCHMARK(BM_Tessellate)->Args({1, 1})->Args({2, 1})->Args({4, 1})->Args({8, 1})->Args({8, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TessellateManyFaces)->Args({1, 1})->Args({2, 1})->Args({4, 1})->Args({8, 1})->Args({8, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TessellateCover)->Args({1, 1})->Args({2, 1})->Args({4, 1})->Args({8, 1})->Args({8, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TessellatePlateWithHoles)->Args({1, 1})->Args({2, 1})->Args({4, 1})->Args({8, 1})->Args({8, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
