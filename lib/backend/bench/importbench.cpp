// Imports and deletions of the document graph handler: finalizing the largest sample STEP
// assembly on 1, 2, 4 and 8 pool threads beside plain Open CASCADE reading and meshing the
// same file in parallel at the same chord height (0.05 of each part's extent, 15 degrees);
// deleting one part and adding a document graph as the graph grows.

#include "zorvbackend/backendmetatypes.hpp"
#include "documentgraphhandler.hpp"
#include "zorvbase/graph/documentgraph.hpp"
#include "zorvbase/graph/graphderivations.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/step.hpp"
#include "testmodels.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <spdlog/spdlog.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

namespace {

using zorv::backend::DocumentGraphHandler;
using zorv::cam::WorkStepType;

QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "importbench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    static const bool registered = (zorv::backend::registerMetaTypes(), true);
    (void)registered;
    spdlog::set_level(spdlog::level::off);
    return instance;
}

// The largest sample assembly of the shared data beside the checkout.
const std::string &sample()
{
    static const std::string text = [] {
        std::ifstream in(std::string(ZORV_SAMPLE_DATA_DIR) + "/step/openamr_MMP.01.00.00.000_Cover_assembly.STEP",
                         std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }();
    return text;
}

// Finalizes the imported tree through the handler until the new graph is announced.
void finalize(DocumentGraphHandler &handler, std::shared_ptr<vngeo::d3::Assembly> assembly)
{
    QEventLoop loop;
    const auto c = QObject::connect(&handler, &DocumentGraphHandler::documentGraphChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, &loop, [&] { handler.onAddAssembly(std::move(assembly), "bench"); });
    loop.exec();
    QObject::disconnect(c);
}

void BM_FinalizeSampleAssembly(benchmark::State &state)
{
    (void)app();
    if (sample().empty()) {
        state.SkipWithError("no shared STEP samples");
        return;
    }
    QThreadPool::globalInstance()->setMaxThreadCount(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto assembly = vngeo::d3::assemblyFromStep(sample()).assembly;
        auto handler = DocumentGraphHandler::create(true, false, {}, {}, {}, {}, nullptr);
        state.ResumeTiming();
        finalize(*handler, std::move(assembly));
    }
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
}
BENCHMARK(BM_FinalizeSampleAssembly)->ArgName("j")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The STEP reading that precedes the finalizing, to set beside Open CASCADE's read and mesh.
void BM_ReadSampleAssembly(benchmark::State &state)
{
    if (sample().empty()) {
        state.SkipWithError("no shared STEP samples");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(vngeo::d3::assemblyFromStep(sample()).assembly);
    }
}
BENCHMARK(BM_ReadSampleAssembly)->Unit(benchmark::kMillisecond);

// Reading and finalizing on all pool threads: what Open CASCADE's read and mesh stands beside.
void BM_ImportSampleAssembly(benchmark::State &state)
{
    (void)app();
    if (sample().empty()) {
        state.SkipWithError("no shared STEP samples");
        return;
    }
    for (auto _ : state) {
        auto handler = DocumentGraphHandler::create(true, false, {}, {}, {}, {}, nullptr);
        finalize(*handler, vngeo::d3::assemblyFromStep(sample()).assembly);
    }
}
BENCHMARK(BM_ImportSampleAssembly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCascadeReadAndMeshSample(benchmark::State &state)
{
    if (sample().empty()) {
        state.SkipWithError("no shared STEP samples");
        return;
    }
    long triangles = 0;
    for (auto _ : state) {
        triangles = brepkit::testmodels::occtReadAndMesh(sample(), 0.05, 15.0 * std::numbers::pi / 180.0, true);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetLabel("compare|BM_ImportSampleAssembly|STEP import with meshing (program: read, then finalizing on the "
                   "pool; peer: STEPCAFControl_Reader and parallel BRepMesh_IncrementalMesh)|"
                   "openamr cover assembly, chord height 0.05 of each part's extent, 15 degrees");
}
BENCHMARK(BM_OpenCascadeReadAndMeshSample)->Unit(benchmark::kMillisecond)->UseRealTime();

// n / 3 parts, each a sheet, its cut part and its bent part (the import).
zorv::DocumentGraph parts(std::size_t n)
{
    zorv::DocumentGraph g;
    for (std::size_t i = 0; i + 3 <= n; i += 3) {
        vngraph::Vertex previous = 0;
        for (const WorkStepType t : {WorkStepType::sheet, WorkStepType::sheetCutting, WorkStepType::sheetBending}) {
            auto node = zorv::GraphNode::create();
            node->workStep().type = t;
            node->setProcessingStateField(zorv::GraphNodeProcessingState::Finished);
            if (t == WorkStepType::sheetBending) {
                node->setImportGraphNodeAttributes(zorv::ImportGraphNodeAttributes{1});
            }
            const vngraph::Vertex v = g.addVertex(std::move(node));
            if (t != WorkStepType::sheet) {
                g.addArc(previous, v);
            }
            previous = v;
        }
    }
    return g;
}

void BM_DeleteOnePart(benchmark::State &state)
{
    const zorv::DocumentGraph g = parts(static_cast<std::size_t>(state.range(0)));
    const zorv::GraphNodeId last = g.node(g.vertexCount() - 1).nodeId();
    for (auto _ : state) {
        zorv::DocumentGraph working(g);
        benchmark::DoNotOptimize(zorv::deriveGraphWithoutNodes(working, {last}));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DeleteOnePart)->RangeMultiplier(2)->Range(100, 5000)->Unit(benchmark::kMillisecond)->Complexity();

// Adds a graph of n / 2 vertices to one of n / 2 through the handler's command, without
// hook modules.
void BM_AddDocumentGraph(benchmark::State &state)
{
    (void)app();
    const auto half = static_cast<std::size_t>(state.range(0)) / 2;
    const auto current = std::make_shared<const zorv::DocumentGraph>(parts(half));
    for (auto _ : state) {
        state.PauseTiming();
        const auto added = std::make_shared<const zorv::DocumentGraph>(parts(half));
        auto handler = DocumentGraphHandler::create(false, false, {}, {}, {}, {}, nullptr);
        handler->startProcessing(current);
        state.ResumeTiming();
        handler->onAddDocumentGraph(added, "bench");
        benchmark::DoNotOptimize(handler->currentGraph());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddDocumentGraph)->RangeMultiplier(2)->Range(100, 5000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
