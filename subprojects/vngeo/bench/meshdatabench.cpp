// Face distances and compressed meshes of the sample sheet part with the most faces:
//
// - every ordered pair of planar faces asked from 1, 2, 4 and 8 threads of one fresh
//   matrix (the mesh is made before the clock starts); pairs are computed outside the
//   matrix's locks, so the speed-up with threads shows what the sheet detection gains;
// - encodeDracoMesh beside draco_encoder (Debian package draco) on the same mesh written
//   as PLY (every triangle corner a vertex with position, normal and face colour) with
//   16 position bits and 8 normal bits, the widths encodeDracoMesh quantises to. The peer
//   is timed as a whole process (reading the PLY included); its own encoding time in
//   milliseconds and the bytes of both are counters.
//
//   vngeo3d_meshdata_bench [--benchmark_filter=...]

#include "d3/assembly.hpp"
#include "d3/brep.hpp"
#include "d3/facedistance.hpp"
#include "d3/step.hpp"
#include "export/dracomesh.hpp"

#include "parallelfor.hpp"
#include "benchmeshes.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

const char *const partName = "ender3_Sheetmetal_enclosure_bottom.step";

// The part's only solid with its mesh made; null when the sample is absent.
std::shared_ptr<const Brep> sheetPart()
{
    static const std::shared_ptr<const Brep> brep = []() -> std::shared_ptr<const Brep> {
        const auto tree = benchmeshes::sampleAssembly(partName);
        const auto breps = tree ? collectBreps(*tree) : std::vector<std::shared_ptr<const Brep>>{};
        return breps.size() == 1 ? breps.front() : nullptr;
    }();
    return brep;
}

void BM_FaceDistancesOfPlanarPairs(benchmark::State &state)
{
    const auto brep = sheetPart();
    if (!brep) {
        state.SkipWithError("sample part absent");
        return;
    }
    const int threads = static_cast<int>(state.range(0));
    std::vector<std::pair<FaceDescriptor, FaceDescriptor>> pairs;
    for (unsigned i = 0; i < brep->faceCount(); ++i) {
        for (unsigned j = 0; j < brep->faceCount(); ++j) {
            if (brep->isPlanar(FaceDescriptor(i)) && brep->isPlanar(FaceDescriptor(j))) {
                pairs.emplace_back(FaceDescriptor(i), FaceDescriptor(j));
            }
        }
    }
    std::size_t finite = 0;
    for (auto _ : state) {
        const FaceDistanceMatrix matrix(brep, 0.01);
        std::atomic<std::size_t> found{0};
        benchpool::parallelFor(pairs.size(), threads, [&](std::size_t k) {
            if (matrix.distance(pairs[k].first, pairs[k].second) < FaceDistanceMatrix::notAtConstantDistance) {
                ++found;
            }
        });
        finite = found;
    }
    state.counters["pairs"] = static_cast<double>(pairs.size());
    state.counters["atConstantDistance"] = static_cast<double>(finite);
    state.counters["faces"] = brep->faceCount();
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

BENCHMARK(BM_FaceDistancesOfPlanarPairs)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_EncodeDracoMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DracoEncoderTool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

BENCHMARK_MAIN();
