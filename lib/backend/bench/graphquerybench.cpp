// The traversals behind zorv.graph.reaching beside networkx's ancestors on the same random
// acyclic graphs, and the linear vertex lookup of zorv.node.vertexFromRootId, alone and in
// the loop over all vertices that scripts write (quadratic in the vertex count).

#include "peerscript.hpp"

#include "scripting/jsgraphnode.hpp"

#include "zorvbase/graph/documentgraph.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <random>
#include <unistd.h>

namespace {

using vngraph::Vertex;
using zorv::DocumentGraph;

// n vertices, arcs from a lower to a higher index, about two per vertex: the last vertex
// is reached from most of the graph.
const std::shared_ptr<const DocumentGraph> &graphOf(std::size_t n)
{
    static std::map<std::size_t, std::shared_ptr<const DocumentGraph>> cache;
    auto &entry = cache[n];
    if (!entry) {
        auto g = std::make_shared<DocumentGraph>();
        for (std::size_t v = 0; v < n; ++v) {
            g->addVertex(zorv::GraphNode::create());
        }
        std::mt19937 random(static_cast<unsigned>(n));
        for (Vertex v = 1; v < n; ++v) {
            for (int k = 0; k < 2; ++k) {
                g->addArc(std::uniform_int_distribution<Vertex>(0, v - 1)(random), v);
            }
        }
        entry = std::move(g);
    }
    return entry;
}

void reaching(benchmark::State &state)
{
    const auto &g = graphOf(static_cast<std::size_t>(state.range(0)));
    std::size_t count = 0;
    for (auto _ : state) {
        count = vngraph::reaching(*g, g->vertexCount() - 1).size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["ancestors"] = static_cast<double>(count);
}

void networkxAncestors(benchmark::State &state)
{
    const auto &g = graphOf(static_cast<std::size_t>(state.range(0)));
    const std::string input = "/tmp/zorv-graphquerybench-" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream out(input);
        out << "graph " << g->vertexCount() << "\n";
        for (const auto &a : g->arcs()) {
            out << DocumentGraph::source(a) << " " << DocumentGraph::target(a) << "\n";
        }
    }
    const auto rest = benchpeer::timeScript(state, ANCESTORS_PEER_SCRIPT, "--rounds 5", input, "");
    if (!rest.empty()) {
        state.counters["ancestors"] = rest[0];
    }
    state.SetLabel("compare|reaching|ancestors of the last vertex (program: vngraph::reaching, breadth first in "
                   "order; peer: networkx ancestors, a set)|random acyclic graph of n vertices, two arcs a vertex");
}

struct NodeObject
{
    zorv::backend::ScriptReferencer referencer;
    zorv::backend::ScriptReferencer *active = &referencer;
    zorv::backend::CallProfile profile;
    zorv::backend::JsGraphNode object{&active, &profile};
};

void vertexFromRootId(benchmark::State &state)
{
    const auto &g = graphOf(static_cast<std::size_t>(state.range(0)));
    NodeObject node;
    node.object.onDocumentGraphChanged(g);
    const auto last = g->node(g->vertexCount() - 1).rootId();
    for (auto _ : state) {
        benchmark::DoNotOptimize(node.object.vertexFromRootIdImpl(last));
    }
}

// What a script does that follows every node by its root id: one search per vertex.
void vertexFromRootIdLoop(benchmark::State &state)
{
    const auto &g = graphOf(static_cast<std::size_t>(state.range(0)));
    NodeObject node;
    node.object.onDocumentGraphChanged(g);
    std::vector<zorv::GraphNodeRootId> roots;
    for (const Vertex v : g->vertices()) {
        roots.push_back(g->node(v).rootId());
    }
    for (auto _ : state) {
        for (const auto root : roots) {
            benchmark::DoNotOptimize(node.object.vertexFromRootIdImpl(root));
        }
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(reaching)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(networkxAncestors)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(vertexFromRootId)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(vertexFromRootIdLoop)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
