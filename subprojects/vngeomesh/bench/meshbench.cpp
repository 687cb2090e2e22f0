// The 3-D exports and the mesh simplification beside their peers, on cubes of n x n
// grids a face (12 n^2 triangles: n = 29, 91, 289 give about 10^4, 10^5 and 10^6) and on
// the cover assembly of the samples:
//
// - toGltf (compressed triangles, edge lines, the document and the container) beside
//   draco_encoder (Debian package draco) on the same triangles written as PLY, at the
//   program's widths (-qp 16 -qn 8) and speed (-cl 5, the library encoder's default). The
//   peer's time is its own encoding time, as it prints it (reading the PLY left out); for
//   the assembly the sum over its distinct solids.
// - toPolyJson beside nlohmann::json::dump of the same five arrays (built before the
//   clock; the mesh is ready on both sides).
// - simplifyPolyBrep beside CGAL's edge_collapse with Garland-Heckbert plane quadrics
//   (libcgal-dev, libeigen3-dev), stopped where the mesh has the vertex count of the
//   program's result; the copy that the peer works on is made outside the clock. Up to
//   n = 91 only: on these planar faces both grow faster than the mesh (the program's
//   contractions gather at the lowest-numbered vertex of a face, whose every candidate is
//   recomputed at each contraction), and n = 289 takes minutes.
//
//   vngeo_mesh_bench [--benchmark_filter=...]

#include "benchmeshes.hpp"

#include "meshfixtures.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "d3/meshsimplification.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeomesh/export/gltf.hpp"
#include "vngeomesh/export/polyjson.hpp"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#ifdef VNGEO_MESH_BENCH_CGAL
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/GarlandHeckbert_plane_policies.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

// The grid cube of n, held by a solid; made once per n.
std::shared_ptr<const Brep> gridPart(unsigned n)
{
    static std::map<unsigned, std::shared_ptr<const Brep>> parts;
    auto &part = parts[n];
    if (!part) {
        part = meshtest::boxHolding(meshtest::gridCube(n, 100.0));
    }
    return part;
}

std::shared_ptr<Assembly> tree(std::shared_ptr<const Brep> brep)
{
    auto node = Assembly::create();
    node->setName("part");
    node->setBrep(std::move(brep));
    return node;
}

const char *const coverFile = "openamr_MMP.01.00.00.000_Cover_assembly.STEP";

std::shared_ptr<const Assembly> coverAssembly()
{
    static const std::shared_ptr<const Assembly> cover = benchmeshes::sampleAssembly(coverFile);
    return cover;
}

std::size_t triangles(const Assembly &root)
{
    std::size_t count = 0;
    for (const auto &brep : collectBreps(root)) {
        count += brep->polyBrep().polyTriangles.size();
    }
    return count;
}

void runToGltf(benchmark::State &state, const Assembly &root)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = toGltf(root, {}).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["triangles"] = static_cast<double>(triangles(root));
}

// draco_encoder's own encoding time of every distinct solid of the tree, in seconds.
double encoderSeconds(benchmark::State &state, const Assembly &root)
{
    const std::string base = "/tmp/vngeo-mesh-bench-" + std::to_string(getpid());
    const auto breps = collectBreps(root);
    std::vector<std::string> files;
    for (std::size_t i = 0; i < breps.size(); ++i) {
        files.push_back(base + "-" + std::to_string(i));
        benchmeshes::writePly(breps[i]->polyBrep(), breps[i]->faceColors(), files.back() + ".ply");
    }
    double seconds = 0;
    for (const std::string &file : files) {
        const std::string command = "draco_encoder -i " + file + ".ply -o " + file + ".drc -qp 16 -qn 8 -cl 5 2>&1";
        FILE *pipe = popen(command.c_str(), "r");
        std::string output;
        for (char buffer[512]; pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr;) {
            output += buffer;
        }
        const int status = pipe != nullptr ? pclose(pipe) : -1;
        const auto at = output.find(" ms to encode");
        if (status != 0 || at == std::string::npos) {
            state.SkipWithError("draco_encoder (Debian package draco) failed or is not installed");
            return 0;
        }
        seconds += std::stod(output.substr(output.rfind('(', at) + 1)) / 1000.0;
        std::filesystem::remove(file + ".ply");
        std::filesystem::remove(file + ".drc");
    }
    return seconds;
}

void runDracoEncoder(benchmark::State &state, const Assembly &root)
{
    for (auto _ : state) {
        const double seconds = encoderSeconds(state, root);
        if (seconds <= 0) {
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_ToGltf(benchmark::State &state)
{
    runToGltf(state, *tree(gridPart(static_cast<unsigned>(state.range(0)))));
}

void BM_DracoEncoderOfGltfMeshes(benchmark::State &state)
{
    state.SetLabel("compare|BM_ToGltf|glTF file of a part (program: toGltf, compressed triangles, edge lines and "
                   "document; peer: draco_encoder's own encoding time of the triangles as PLY, -qp 16 -qn 8 -cl 5)|"
                   "cube of n x n grids a face, 12 n^2 triangles");
    runDracoEncoder(state, *tree(gridPart(static_cast<unsigned>(state.range(0)))));
}

void BM_ToGltfCover(benchmark::State &state)
{
    const auto cover = coverAssembly();
    if (!cover) {
        state.SkipWithError("sample assembly absent");
        return;
    }
    runToGltf(state, *cover);
}

void BM_DracoEncoderOfCover(benchmark::State &state)
{
    const auto cover = coverAssembly();
    if (!cover) {
        state.SkipWithError("sample assembly absent");
        return;
    }
    state.SetLabel("compare|BM_ToGltfCover|glTF file of an assembly (program: toGltf; peer: draco_encoder's own "
                   "encoding time of each distinct solid's triangles as PLY, summed)|" + std::string(coverFile) +
                   ", 53 parts, 6 distinct solids");
    runDracoEncoder(state, *cover);
}

void BM_ToPolyJson(benchmark::State &state)
{
    const auto part = gridPart(static_cast<unsigned>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = toPolyJson(*part).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The five arrays of the same text as JSON values.
nlohmann::json polyArrays(const Brep &brep)
{
    const PolyBrep &mesh = brep.polyBrep();
    nlohmann::json vertices = nlohmann::json::array();
    for (const PolyVertex &v : mesh.polyVertices) {
        for (const double c : v.point.entries) {
            vertices.push_back(c);
        }
    }
    nlohmann::json normals = nlohmann::json::array();
    for (const PolyNormal &n : mesh.polyNormals) {
        for (const double c : n.normal.entries) {
            normals.push_back(c);
        }
    }
    nlohmann::json faces = nlohmann::json::array();
    for (std::size_t t = 0; t < mesh.polyTriangles.size(); ++t) {
        faces.push_back(96);
        for (const auto v : mesh.polyTriangles[t].polyVertexDescriptorTriangle) {
            faces.push_back(v);
        }
        for (const auto n : mesh.polyTriangles[t].polyNormalDescriptorTriangle) {
            faces.push_back(n);
        }
        faces.push_back(mesh.polyTriangleDescriptorToFaceDescriptor[t].value());
    }
    nlohmann::json colors = nlohmann::json::array();
    for (unsigned f = 0; f < brep.faceCount(); ++f) {
        colors.push_back(10066329);
    }
    nlohmann::json edges = nlohmann::json::array();
    for (const PolyEdge &e : mesh.polyEdges) {
        for (std::size_t j = 0; j + 1 < e.polyVertexDescriptors.size(); ++j) {
            edges.push_back(e.polyVertexDescriptors[j]);
            edges.push_back(e.polyVertexDescriptors[j + 1]);
        }
    }
    return {{"metadata", {{"formatVersion", 3}}}, {"materials", nlohmann::json::array()}, {"vertices", vertices},
            {"faces", faces}, {"colors", colors}, {"edges", edges}, {"normals", normals},
            {"uvs", nlohmann::json::array()}};
}

void BM_NlohmannDumpOfPolyArrays(benchmark::State &state)
{
    state.SetLabel("compare|BM_ToPolyJson|three.js JSON text of a part (program: toPolyJson; peer: "
                   "nlohmann::json::dump of the same arrays, built before the clock)|"
                   "cube of n x n grids a face, 12 n^2 triangles");
    const nlohmann::json arrays = polyArrays(*gridPart(static_cast<unsigned>(state.range(0))));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = arrays.dump().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SimplifyPolyBrep(benchmark::State &state)
{
    const PolyBrep &mesh = gridPart(static_cast<unsigned>(state.range(0)))->polyBrep();
    std::size_t vertices = 0;
    for (auto _ : state) {
        vertices = simplifyPolyBrep(mesh).polyVertices.size();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["inputVertices"] = static_cast<double>(mesh.polyVertices.size());
}

#ifdef VNGEO_MESH_BENCH_CGAL
void BM_CgalEdgeCollapse(benchmark::State &state)
{
    using Kernel = CGAL::Simple_cartesian<double>;
    using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
    namespace SMS = CGAL::Surface_mesh_simplification;
    state.SetLabel("compare|BM_SimplifyPolyBrep|simplification of a part's mesh (program: simplifyPolyBrep; peer: "
                   "CGAL edge_collapse, Garland-Heckbert plane quadrics, stopped at the program's vertex count)|"
                   "cube of n x n grids a face, 12 n^2 triangles");
    const PolyBrep &input = gridPart(static_cast<unsigned>(state.range(0)))->polyBrep();
    Mesh mesh;
    std::vector<Mesh::Vertex_index> vertex;
    for (const PolyVertex &v : input.polyVertices) {
        vertex.push_back(mesh.add_vertex(Kernel::Point_3(v.point.x(), v.point.y(), v.point.z())));
    }
    for (const PolyTriangle &t : input.polyTriangles) {
        const auto &c = t.polyVertexDescriptorTriangle;
        mesh.add_face(vertex[c[0]], vertex[c[1]], vertex[c[2]]);
    }
    // A closed mesh of V vertices has 3 (V - 2) edges.
    const std::size_t target = simplifyPolyBrep(input).polyVertices.size();
    const std::size_t edges = 3 * (target - 2);
    std::size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh copy = mesh;
        state.ResumeTiming();
        SMS::GarlandHeckbert_plane_policies<Mesh, Kernel> policies(copy);
        SMS::edge_collapse(copy, SMS::Count_stop_predicate<Mesh>(edges),
                           CGAL::parameters::get_cost(policies.get_cost()).get_placement(policies.get_placement()));
        left = copy.number_of_vertices();
    }
    state.counters["vertices"] = static_cast<double>(left);
}
#endif

} // namespace

// Half a second of each, so that the small sizes run often enough on a busy machine.
BENCHMARK(BM_ToGltf)->Arg(29)->Arg(91)->Arg(289)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DracoEncoderOfGltfMeshes)->Arg(29)->Arg(91)->Arg(289)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);
BENCHMARK(BM_ToGltfCover)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DracoEncoderOfCover)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);
BENCHMARK(BM_ToPolyJson)->Arg(29)->Arg(91)->Arg(289)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_NlohmannDumpOfPolyArrays)->Arg(29)->Arg(91)->Arg(289)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SimplifyPolyBrep)->Arg(29)->Arg(51)->Arg(91)->Unit(benchmark::kMillisecond)->Iterations(2);
#ifdef VNGEO_MESH_BENCH_CGAL
BENCHMARK(BM_CgalEdgeCollapse)->Arg(29)->Arg(51)->Arg(91)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

BENCHMARK_MAIN();
