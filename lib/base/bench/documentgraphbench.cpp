// Multiplicities, articles and the consistency check of document graphs with shared
// sub-assemblies (each part held by the three assemblies above it, depth d) and of chains
// of n vertices, beside networkx computing the same multiplicity in the same run; and the
// removal of vertices and of sheets without targets against the vertex count.

#include "peerscript.hpp"

#include "zorvbase/graph/documentgraph.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using vngraph::Vertex;
using zorv::DocumentGraph;
using zorv::GraphNode;
using zorv::cam::WorkStepType;

// Nodes short of Finished: the checks that compare finished work steps have nothing to
// compare here, the structural ones run in full.
zorv::NodePointer node(WorkStepType type, int importMultiplicity = 0)
{
    auto n = GraphNode::create();
    n->workStep().type = type;
    n->setProcessingStateField(zorv::GraphNodeProcessingState::AfterFillFromSources);
    if (importMultiplicity > 0) {
        n->setImportGraphNodeAttributes(zorv::ImportGraphNodeAttributes{importMultiplicity});
    }
    return n;
}

// Family 0: an imported assembly on top, then d levels of three assemblies, each holding
// the three of the level above twice (arc weight 2). Family 1: a chain of n parts below an
// imported one. The deepest vertex is the last.
const DocumentGraph &graphOf(int family, int size)
{
    static std::map<std::pair<int, int>, DocumentGraph> cache;
    auto [it, added] = cache.try_emplace({family, size});
    if (!added) {
        return it->second;
    }
    DocumentGraph &g = it->second;
    g.addVertex(node(WorkStepType::joining, 1));
    if (family == 0) {
        std::vector<Vertex> above{0};
        for (int level = 0; level < size; ++level) {
            std::vector<Vertex> here;
            for (int k = 0; k < 3; ++k) {
                const Vertex v = g.addVertex(node(WorkStepType::joining));
                for (const Vertex a : above) {
                    zorv::ArcData data;
                    data.individualSources = {{vngeo::d3::Assembly::create()}, {vngeo::d3::Assembly::create()}};
                    g.addArc(v, a, std::move(data));
                }
                here.push_back(v);
            }
            above = std::move(here);
        }
    } else {
        for (int i = 1; i < size; ++i) {
            g.addArc(g.addVertex(node(WorkStepType::userDefined)), static_cast<Vertex>(i - 1));
        }
    }
    return g;
}

std::string inputText(const DocumentGraph &g)
{
    std::string text = "graph " + std::to_string(g.vertexCount()) + "\n";
    for (const Vertex v : g.vertices()) {
        const auto &imp = g.node(v).importGraphNodeAttributes();
        text += "vertex " + std::to_string(v) + (imp ? " 1 " + std::to_string(imp->multiplicity) : " 0 0") + "\n";
    }
    for (const auto &a : g.arcs()) {
        text += "arc " + std::to_string(DocumentGraph::source(a)) + " " + std::to_string(DocumentGraph::target(a)) +
                " " + std::to_string(zorv::arcWeight(g[a])) + "\n";
    }
    return text + "end\n";
}

const char *inputName(int family)
{
    return family == 0 ? "shared sub-assemblies, three assemblies a level each holding those above, depth n"
                       : "chain of n parts";
}

void multiplicity(benchmark::State &state)
{
    const DocumentGraph &g = graphOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::int32_t m = 0;
    for (auto _ : state) {
        m = g.multiplicity(g.vertexCount() - 1);
        benchmark::DoNotOptimize(m);
    }
    state.counters["multiplicity"] = m;
}

void networkxMultiplicity(benchmark::State &state)
{
    const int family = static_cast<int>(state.range(0));
    const DocumentGraph &g = graphOf(family, static_cast<int>(state.range(1)));
    const std::string input = "/tmp/zorv-documentgraphbench-" + std::to_string(::getpid()) + ".txt";
    std::ofstream(input) << inputText(g);
    const auto rest = benchpeer::timeScript(state, MULTIPLICITY_PEER_SCRIPT, "--rounds 5", input, "");
    if (!rest.empty()) {
        state.counters["multiplicity"] = rest[0];
    }
    state.SetLabel(std::string("compare|multiplicity|multiplicity of the deepest vertex (program: "
                               "DocumentGraph::multiplicity; peer: networkx, weighted sums in topological order)|") +
                   inputName(family));
}

void articles(benchmark::State &state)
{
    const DocumentGraph &g = graphOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.articles());
    }
}

void isConsistent(benchmark::State &state)
{
    const DocumentGraph &g = graphOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    bool ok = false;
    for (auto _ : state) {
        ok = g.isConsistent();
        benchmark::DoNotOptimize(ok);
    }
    if (!ok) {
        state.SkipWithError("the benchmark graph is not consistent");
    }
}

void families(benchmark::internal::Benchmark *b)
{
    for (const int depth : {4, 6, 8}) {
        b->Args({0, depth});
    }
    for (const int n : {100, 1000, 5000}) {
        b->Args({1, n});
    }
    b->Unit(benchmark::kMicrosecond);
}

// n/2 pairs of sheet and cut part; the sheets of every second pair feed nothing.
DocumentGraph sheetsAndParts(int n)
{
    DocumentGraph g;
    for (int i = 0; i < n / 2; ++i) {
        const Vertex sheet = g.addVertex(node(WorkStepType::sheet));
        const Vertex part = g.addVertex(node(WorkStepType::sheetCutting, 1));
        if (i % 2 == 0) {
            g.addArc(sheet, part);
        }
    }
    return g;
}

void removeVertices(benchmark::State &state)
{
    const DocumentGraph g = sheetsAndParts(static_cast<int>(state.range(0)));
    std::vector<Vertex> every10th;
    for (Vertex v = 0; v < g.vertexCount(); v += 10) {
        every10th.push_back(v);
    }
    for (auto _ : state) {
        DocumentGraph copy = g;
        copy.removeVertices(every10th);
        benchmark::DoNotOptimize(copy.vertexCount());
    }
}

void removeUnconnectedSheetNodes(benchmark::State &state)
{
    const DocumentGraph g = sheetsAndParts(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DocumentGraph copy = g;
        copy.removeUnconnectedSheetNodes();
        benchmark::DoNotOptimize(copy.vertexCount());
    }
}

} // namespace

BENCHMARK(multiplicity)->Apply(families);
BENCHMARK(networkxMultiplicity)->Apply(families)->UseManualTime()->Iterations(1);
BENCHMARK(articles)->Apply(families);
BENCHMARK(isConsistent)->Apply(families);
BENCHMARK(removeVertices)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(removeUnconnectedSheetNodes)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
