// Face distances and compressed meshes of the sample sheet part with the most faces:
//
// - every ordered pair of planar faces asked from 1, 2, 4 and 8 threads of one fresh
//   matrix per solid (the meshes are made before the clock starts), on the sheet part,
//   the cover assembly and a plate with 1,000 holes; pairs are computed outside the
//   matrix's locks, so the speed-up with threads shows what the sheet detection gains;
//   beside it the same threads sharing nothing (see below);
// - encodeDracoMesh beside draco_encoder (Debian package draco) on the same mesh written
//   as PLY (every triangle corner a vertex with position, normal and face colour) with
//   16 position bits and 8 normal bits, the widths encodeDracoMesh quantises to. The peer
//   is timed as a whole process (reading the PLY included); its own encoding time in
//   milliseconds and the bytes of both are counters.
//
//   vngeo3d_meshdata_bench [--benchmark_filter=...]

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/facedistance.hpp"
#include "vngeo3d/d3/step.hpp"
#include "vngeo3d/export/dracomesh.hpp"

#include "benchmeshes.hpp"

#include "testmodels.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <ctime>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

const char *const partName = "ender3_Sheetmetal_enclosure_bottom.step";
const char *const coverName = "openamr_MMP.01.00.00.000_Cover_assembly.STEP";

std::vector<std::shared_ptr<const Brep>> brepsOf(const std::shared_ptr<const Assembly> &tree)
{
    return tree ? collectBreps(*tree) : std::vector<std::shared_ptr<const Brep>>{};
}

// The distinct solids of a model with their meshes made: 0 the sheet part (one solid),
// 1 the cover assembly, 2 a plate with 1,000 holes (one solid). `copy` reads the model
// anew, so that nothing is shared with the solids of an earlier call.
std::vector<std::shared_ptr<const Brep>> modelSolids(int model, int copy = 0)
{
    static std::map<std::pair<int, int>, std::vector<std::shared_ptr<const Brep>>> made;
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    auto &solids = made[{model, copy}];
    if (solids.empty()) {
        if (model == 2) {
            static const std::string plate = brepkit::testmodels::perforatedPlate(1000);
            const auto result = assemblyFromStep(plate);
            if (result.assembly) {
                result.assembly->removeEmptySubAssemblies(nullptr);
                solids = collectBreps(*result.assembly);
            }
            for (const auto &b : solids) {
                (void)b->polyBrep();
            }
        } else {
            solids = brepsOf(benchmeshes::sampleAssembly(model == 0 ? partName : coverName));
        }
        // One order for every reading, so that a pair names the same faces in each.
        std::stable_sort(solids.begin(), solids.end(), [](const auto &a, const auto &b) {
            return std::make_pair(a->faceCount(), a->polyBrep().polyTriangles.size()) <
                   std::make_pair(b->faceCount(), b->polyBrep().polyTriangles.size());
        });
    }
    return solids;
}

// The only solid of the sheet part; null when the sample is absent.
std::shared_ptr<const Brep> sheetPart()
{
    const auto solids = modelSolids(0);
    return solids.size() == 1 ? solids.front() : nullptr;
}

// Every ordered pair of planar faces of every solid: (solid, row, column).
struct Pair
{
    std::size_t solid;
    FaceDescriptor row;
    FaceDescriptor column;
};

std::vector<Pair> planarPairs(const std::vector<std::shared_ptr<const Brep>> &solids)
{
    std::vector<Pair> pairs;
    for (std::size_t s = 0; s < solids.size(); ++s) {
        const Brep &brep = *solids[s];
        for (unsigned i = 0; i < brep.faceCount(); ++i) {
            for (unsigned j = 0; j < brep.faceCount(); ++j) {
                if (brep.isPlanar(FaceDescriptor(i)) && brep.isPlanar(FaceDescriptor(j))) {
                    pairs.push_back({s, FaceDescriptor(i), FaceDescriptor(j)});
                }
            }
        }
    }
    return pairs;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Every ordered pair of planar faces asked from `threads` threads, one fresh matrix per
// solid shared by all threads. With the third argument 1 every thread asks its own block
// of pairs from matrices of its own on its own reading of the model, so that the threads
// share no memory: if the time per pair still grows with the threads, the machine, not
// the matrix, takes it. Counters: pair_cpu_us, the threads' CPU time per pair.
void BM_FaceDistancesOfPlanarPairs(benchmark::State &state)
{
    const int threads = static_cast<int>(state.range(0));
    const int model = static_cast<int>(state.range(1));
    const bool apart = state.range(2) != 0;
    std::vector<std::vector<std::shared_ptr<const Brep>>> copies;
    for (int t = 0; t < (apart ? threads : 1); ++t) {
        copies.push_back(modelSolids(model, t));
    }
    if (copies.front().empty()) {
        state.SkipWithError("sample model absent");
        return;
    }
    const auto pairs = planarPairs(copies.front());
    std::size_t finite = 0;
    double cpu = 0;
    for (auto _ : state) {
        std::vector<std::vector<FaceDistanceMatrix>> matrices(copies.size());
        for (std::size_t c = 0; c < copies.size(); ++c) {
            for (const auto &brep : copies[c]) {
                matrices[c].emplace_back(brep, 0.01);
            }
        }
        std::atomic<std::size_t> found{0};
        std::mutex cpuMutex;
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                const double start = threadCpuSeconds();
                std::size_t local = 0;
                const auto ask = [&](std::size_t k, const std::vector<FaceDistanceMatrix> &own) {
                    if (own[pairs[k].solid].distance(pairs[k].row, pairs[k].column) < FaceDistanceMatrix::notAtConstantDistance) {
                        ++local;
                    }
                };
                if (apart) {
                    for (std::size_t k = pairs.size() * t / threads; k < pairs.size() * (t + 1) / threads; ++k) {
                        ask(k, matrices[t]);
                    }
                } else {
                    for (std::size_t k; (k = next++) < pairs.size();) {
                        ask(k, matrices[0]);
                    }
                }
                found += local;
                const std::lock_guard lock(cpuMutex);
                cpu += threadCpuSeconds() - start;
            });
        }
        for (auto &w : workers) {
            w.join();
        }
        finite = found;
    }
    state.counters["pairs"] = static_cast<double>(pairs.size());
    state.counters["atConstantDistance"] = static_cast<double>(finite);
    state.counters["pair_cpu_us"] = 1e6 * cpu / static_cast<double>(state.iterations()) / static_cast<double>(pairs.size());
}

// The machine alone: every thread runs the same arithmetic on its own registers, so the
// CPU time per round at n threads over that at one shows what the machine's load and its
// shared cores take from threads that share nothing.
void BM_MachineThreadsSharingNothing(benchmark::State &state)
{
    const int threads = static_cast<int>(state.range(0));
    constexpr long rounds = 20'000'000;
    double cpu = 0;
    for (auto _ : state) {
        std::vector<std::thread> workers;
        std::mutex cpuMutex;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                const double start = threadCpuSeconds();
                double x = 1.0;
                for (long i = 0; i < rounds; ++i) {
                    x = x * 1.0000001 + 1e-9;
                }
                benchmark::DoNotOptimize(x);
                const std::lock_guard lock(cpuMutex);
                cpu += threadCpuSeconds() - start;
            });
        }
        for (auto &w : workers) {
            w.join();
        }
    }
    state.counters["round_cpu_ns"] = 1e9 * cpu / static_cast<double>(state.iterations()) / static_cast<double>(threads * rounds);
}

void BM_EncodeDracoMesh(benchmark::State &state)
{
    const auto brep = sheetPart();
    if (!brep) {
        state.SkipWithError("sample part absent");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const EncodedMesh encoded = encodeDracoMesh(*brep);
        bytes = encoded.encodedBytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["triangles"] = static_cast<double>(brep->polyBrep().polyTriangles.size());
}

void BM_DracoEncoderTool(benchmark::State &state)
{
    const auto brep = sheetPart();
    if (!brep) {
        state.SkipWithError("sample part absent");
        return;
    }
    state.SetLabel("compare|BM_EncodeDracoMesh|draco encoding of a part's mesh (peer: process with PLY reading)|"
                   + std::string(partName));
    const std::string base = "/tmp/meshdatabench-" + std::to_string(getpid());
    benchmeshes::writePly(brep->polyBrep(), brep->faceColors(), base + ".ply");
    const std::string command = "draco_encoder -i " + base + ".ply -o " + base + ".drc -qp 16 -qn 8 2>&1";
    double encodeMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FILE *pipe = popen(command.c_str(), "r");
        std::string output;
        for (char buffer[512]; pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr;) {
            output += buffer;
        }
        const int status = pipe != nullptr ? pclose(pipe) : -1;
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) {
            state.SkipWithError("draco_encoder (Debian package draco) failed or is not installed");
            break;
        }
        state.SetIterationTime(seconds);
        if (const auto at = output.find(" ms to encode"); at != std::string::npos) {
            encodeMs = std::stod(output.substr(output.rfind('(', at) + 1));
        }
    }
    state.counters["bytes"] = std::filesystem::exists(base + ".drc") ? double(std::filesystem::file_size(base + ".drc")) : 0;
    state.counters["encodeMs"] = encodeMs;
    std::filesystem::remove(base + ".ply");
    std::filesystem::remove(base + ".drc");
}

} // namespace

// Arguments: threads, model (0 sheet part, 1 cover assembly, 2 plate with 1,000 holes),
// threads apart (1) or sharing the matrices (0).
BENCHMARK(BM_FaceDistancesOfPlanarPairs)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1, 2}, {0}})
    ->Args({8, 0, 1})
    ->Args({8, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_MachineThreadsSharingNothing)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EncodeDracoMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DracoEncoderTool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

BENCHMARK_MAIN();
