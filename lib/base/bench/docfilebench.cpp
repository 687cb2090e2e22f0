// Saving and loading document files: graphs of n vertices, each with a B-rep of its own
// (an extruded plate) and a representation of two contours, n = 250, 500, 1000; and the
// document of the OpenAMR cover assembly (53 instances of 6 solids), beside gzip -6
// compressing the same uncompressed archive in the same run (one process a round, the
// fastest of five rounds).

#include <graph/documentarchive.hpp>
#include <graph/documentfile.hpp>

#include <cam/twodimrep.hpp>
#include <d2/pathbuilders.hpp>
#include <d3/assembly.hpp>
#include <d3/brep.hpp>
#include <d3/extrusion.hpp>
#include <d3/step.hpp>

#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using zorv::DocumentGraph;
using zorv::cam::WorkStepType;

constexpr int coverKind = 1;
// The cover with every solid's mesh, area, volume and centroid computed before the save.
constexpr int meshedCoverKind = 2;

std::shared_ptr<const vngeo::d3::Assembly> plate(double width)
{
    const vngeo::d2::InnerOuterPolygon region{vngeo::d2::createRectangle(0, 0, width, 50), {}};
    return vngeo::d3::assemblyFromIop(region, "plate", 2);
}

DocumentGraph plates(int n)
{
    DocumentGraph graph;
    for (int i = 0; i < n; ++i) {
        auto node = zorv::GraphNode::create();
        node->workStep().type = WorkStepType::sheetCutting;
        node->workStep().data = zorv::cam::initialWorkStepData(WorkStepType::sheetCutting);
        node->workStep().inputAssembly = plate(100 + i);
        auto rep = std::make_shared<zorv::cam::TwoDimRepresentation>();
        rep->innerOuterPolygons = {{vngeo::d2::createRectangle(0, 0, 100 + i, 50), {}},
                                   {vngeo::d2::createRectangle(0, 60, 10, 70), {}}};
        node->workStep().twoDimRep = rep;
        node->setUserData({{"index", i}});
        graph.addVertex(std::move(node));
    }
    return graph;
}

DocumentGraph cover(bool meshed)
{
    std::ifstream in(ZORV_SHARED_DATA_DIR "/step/openamr_MMP.01.00.00.000_Cover_assembly.STEP", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    DocumentGraph graph;
    auto result = vngeo::d3::assemblyFromStep(text);
    if (!result.ok) {
        return graph;
    }
    // Finished into B-reps, as the import's finalizing leaves them.
    result.assembly->removeEmptySubAssemblies(nullptr);
    if (meshed) {
        for (const auto &brep : vngeo::d3::collectBreps(*result.assembly)) {
            (void)brep->polyBrep();
            (void)brep->area();
        }
    }
    auto node = zorv::GraphNode::create();
    node->workStep().inputAssembly = std::move(result.assembly);
    graph.addVertex(std::move(node));
    return graph;
}

const DocumentGraph &graphOf(int kind, int n)
{
    static std::map<std::pair<int, int>, DocumentGraph> cache;
    auto [it, added] = cache.try_emplace({kind, n});
    if (added) {
        it->second = kind == 0 ? plates(n) : cover(kind == meshedCoverKind);
    }
    return it->second;
}

const std::string &fileOf(int kind, int n)
{
    static std::map<std::pair<int, int>, std::string> cache;
    auto [it, added] = cache.try_emplace({kind, n});
    if (added) {
        it->second = zorv::documentFileBytes(graphOf(kind, n)).value_or(std::string());
    }
    return it->second;
}

// The archive inside the file, as gzip -6 is given it.
std::string archiveOf(int kind, int n)
{
    std::istringstream in(fileOf(kind, n).substr(9));
    boost::iostreams::filtering_istream gz;
    gz.push(boost::iostreams::gzip_decompressor());
    gz.push(in);
    return std::string((std::istreambuf_iterator<char>(gz)), {});
}

std::string inputName(int kind)
{
    if (kind == meshedCoverKind) {
        return "openamr cover assembly document, 53 instances of 6 solids, meshes, areas, volumes and centroids "
               "computed before the save";
    }
    return kind == coverKind ? "openamr cover assembly document, 53 instances of 6 solids"
                             : "graph of n vertices, each with an extruded plate's B-rep and a representation of two "
                               "contours";
}

void checkFixture(benchmark::State &state, int kind, int n)
{
    if (graphOf(kind, n).vertexCount() == 0) {
        state.SkipWithError("the cover assembly could not be read");
    }
}

void save(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    checkFixture(state, kind, n);
    const DocumentGraph &graph = graphOf(kind, n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zorv::documentFileBytes(graph));
    }
    state.counters["fileBytes"] = static_cast<double>(fileOf(kind, n).size());
    state.counters["archiveBytes"] = static_cast<double>(archiveOf(kind, n).size());
}

void load(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    checkFixture(state, kind, n);
    const std::string &file = fileOf(kind, n);
    const auto meshesBefore = vngeo::d3::meshComputations();
    std::uint64_t loads = 0;
    for (auto _ : state) {
        ++loads;
        // The fixtures are not all consistent graphs: the load reads them in full and reports
        // its verdict. Releasing what it read is not timed.
        auto result = zorv::loadDocumentFile(file);
        benchmark::DoNotOptimize(result.status);
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
    }
    // Meshes computed while loading, per load: stored ones are handed back, none is made.
    state.counters["tessellations"] =
        static_cast<double>(vngeo::d3::meshComputations() - meshesBefore) / static_cast<double>(std::max<std::uint64_t>(loads, 1));
}

// gzip -6 on the archive in a file, one process a round; the fastest of five rounds.
void gzipPeer(benchmark::State &state, const char *what, const char *program)
{
    const int kind = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    checkFixture(state, kind, n);
    const std::string path = "/tmp/docfilebench-" + std::to_string(getpid()) + ".archive";
    std::ofstream(path, std::ios::binary) << archiveOf(kind, n);
    const std::string command = "gzip -6 -c " + path + " > /dev/null";
    for (auto _ : state) {
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            const auto start = std::chrono::steady_clock::now();
            if (std::system(command.c_str()) != 0) {
                state.SkipWithError("gzip is not available");
                break;
            }
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.SetIterationTime(best);
    }
    std::remove(path.c_str());
    state.SetLabel(std::string("compare|") + program + "|" + what + "|" + inputName(kind));
}

void gzipBesideSave(benchmark::State &state)
{
    gzipPeer(state, "saving a document file (program: documentFileBytes, archive and gzip member; peer: gzip -6 of "
                    "the same uncompressed archive; the program also writes the geometry kit's text of every "
                    "solid, much of its time with a solid of its own on each vertex)",
             "save");
}

void gzipBesideLoad(benchmark::State &state)
{
    gzipPeer(state, "loading a document file (program: loadDocumentFile, inflating and reading every record; peer: "
                    "gzip -6 of the same uncompressed archive; the program also builds every solid from the "
                    "geometry kit's text, much of its time with a solid of its own on each vertex)",
             "load");
}

void fixtures(benchmark::internal::Benchmark *b)
{
    for (const int n : {250, 500, 1000}) {
        b->Args({0, n});
    }
    b->Args({coverKind, 53});
    b->Args({meshedCoverKind, 53});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(save)->Apply(fixtures);
BENCHMARK(gzipBesideSave)->Apply(fixtures)->UseManualTime()->Iterations(1);
BENCHMARK(load)->Apply(fixtures);
BENCHMARK(gzipBesideLoad)->Apply(fixtures)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
