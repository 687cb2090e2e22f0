// Face distances and compressed meshes of the sample sheet part with the most faces:
//
// - every ordered pair of planar faces asked from 1 and from 8 threads of one fresh
//   matrix (the mesh is made before the clock starts); the one mutex of the matrix is held
//   during every computation, so the speed-up with threads shows how much of the sheet
//   detection it serialises;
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
        std::ifstream in(std::filesystem::path(VNGEO_SAMPLE_DATA_DIR) / "step" / partName, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const auto result = assemblyFromStep(text.str());
        if (!result.ok) {
            return nullptr;
        }
        result.assembly->removeEmptySubAssemblies(nullptr);
        const auto breps = collectBreps(*result.assembly);
        if (breps.size() != 1) {
            return nullptr;
        }
        (void)breps.front()->polyBrep();
        return breps.front();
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
    state.counters["triangles"] = static_cast<double>(brep->polyBrep().triangles.size());
}

// The mesh as binary PLY: three vertices per triangle, colours of the triangle's face.
void writePly(const Brep &brep, const std::string &path)
{
    const PolyBrep &mesh = brep.polyBrep();
    std::ofstream out(path, std::ios::binary);
    out << "ply\nformat binary_little_endian 1.0\nelement vertex " << 3 * mesh.triangles.size()
        << "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\nproperty float ny\n"
           "property float nz\nproperty uchar red\nproperty uchar green\nproperty uchar blue\nelement face "
        << mesh.triangles.size() << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const Vector<double, 3> color = brep.faceColor(mesh.triangleFaces[t]);
        for (int c = 0; c < 3; ++c) {
            const PolyVertex &p = mesh.vertices[mesh.triangles[t].vertices[c]];
            const PolyNormal &n = mesh.normals[mesh.triangles[t].normals[c]];
            const float values[6] = {float(p[0]), float(p[1]), float(p[2]), float(n[0]), float(n[1]), float(n[2])};
            out.write(reinterpret_cast<const char *>(values), sizeof values);
            for (int k = 0; k < 3; ++k) {
                const auto channel = static_cast<unsigned char>(std::lround(255 * color[k]));
                out.put(static_cast<char>(channel));
            }
        }
    }
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        out.put(3);
        for (int c = 0; c < 3; ++c) {
            const auto index = static_cast<std::int32_t>(3 * t + c);
            out.write(reinterpret_cast<const char *>(&index), sizeof index);
        }
    }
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
    writePly(*brep, base + ".ply");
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

BENCHMARK(BM_FaceDistancesOfPlanarPairs)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EncodeDracoMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DracoEncoderTool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

BENCHMARK_MAIN();
