// The sheet model's graph operations beside networkx on the same graphs, bend measures
// per bend, and the memory of the face distance cache against a dense matrix.

#include "vncad/bend.hpp"
#include "faceviews.hpp"
#include "sheetfixtures.hpp"

#include "../../vngeo/bench/peerscript.hpp"

#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>

#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vngeo::d3::graph::FaceGraph;
using Digraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::bidirectionalS>;

// n vertices, 1.2 n random edges without self loops (seeded): a giant component with
// trees and cycles, and small pieces beside it.
std::vector<std::pair<std::size_t, std::size_t>> randomEdges(std::size_t n)
{
    // Seeding with n makes the edges a function of n alone, so the rows of this program and the
    // text file for the peer hold the same graph at the same size. The standard fixes the output
    // of mt19937_64, so the graph is also the same on each platform.
    std::mt19937_64 random(n);
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    // The bound is in whole numbers: n = 1000 gives 1200 edges. Repeated pairs are kept and count
    // towards it. n must be at least 2, since with a single vertex a == b would hold on each draw.
    while (edges.size() < n * 6 / 5) {
        const std::size_t a = random() % n;
        const std::size_t b = random() % n;
        if (a != b) {
            edges.emplace_back(a, b);
        }
    }
    return edges;
}

// The face uses merely number the vertices and the edges carry an empty value; no B-rep stands
// behind them. The graph therefore suits operations on connectivity, not those that look up
// geometry.
FaceGraph faceGraph(std::size_t n)
{
    FaceGraph g;
    for (std::size_t i = 0; i < n; ++i) {
        g.addVertex({{vngeo::d3::FaceUseDescriptor(static_cast<unsigned>(i))}});
    }
    for (const auto &[a, b] : randomEdges(n)) {
        g.vngeo::d3::graph::BaseGraph::addEdge(a, b, {});
    }
    return g;
}

// The graph is built before the loop, so the time covers finding the components and making their
// views.
void connectedComponents(benchmark::State &state)
{
    const FaceGraph g = faceGraph(static_cast<std::size_t>(state.range(0)));
    std::size_t count = 0;
    for (auto _ : state) {
        count = vngraph::connectedComponentViews(g).size();
    }
    state.counters["components"] = static_cast<double>(count);
}

void strongComponents(benchmark::State &state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    Digraph g(n);
    // The vertices exist already, so one that gets no edge still counts as a component. Here a
    // pair is an edge from a to b; the face graph takes the same pairs for its components.
    for (const auto &[a, b] : randomEdges(n)) {
        boost::add_edge(a, b, g);
    }
    std::size_t count = 0;
    for (auto _ : state) {
        count = vngraph::strongComponentViews(g).size();
    }
    state.counters["components"] = static_cast<double>(count);
}

void cyclicCore(benchmark::State &state)
{
    const FaceGraph g = faceGraph(static_cast<std::size_t>(state.range(0)));
    std::size_t count = 0;
    for (auto _ : state) {
        count = vncad::detail::cyclicCore(g).vertexCount();
    }
    state.counters["vertices"] = static_cast<double>(count);
}

// Hands the peer script the graph as one line of text, n followed by the vertex pairs, and takes
// the first value it gives back as the result count.
void networkx(benchmark::State &state, const char *what, const char *program, const char *label)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    // The process id keeps two runs at the same time from writing to one file; the peer rows of
    // one process overwrite it in turn.
    const std::string input = "/tmp/zorv-vncadbench-" + std::to_string(::getpid()) + ".txt";
    {
        // The stream lives in its own block so that it is flushed and closed before the script
        // reads the file.
        std::ofstream out(input);
        out << n;
        for (const auto &[a, b] : randomEdges(n)) {
            out << ' ' << a << ' ' << b;
        }
    }
    const auto rest = benchpeer::timeScript(state, VNCAD_GRAPH_SCRIPT, what, input, "3");
    if (!rest.empty()) {
        // The counter has the same name as in the program's row, so that the two results can be
        // compared as well as the times.
        state.counters[std::string(what) == "core" ? "vertices" : "components"] = rest[0];
    }
    state.SetLabel(std::string("compare|") + program + "|" + label + "|random graph of n vertices and 1.2 n edges");
}

void networkxConnectedComponents(benchmark::State &state)
{
    networkx(state, "components", "connectedComponents",
             "connected components (program: one view per component; peer: networkx connected_components)");
}

void networkxStrongComponents(benchmark::State &state)
{
    networkx(state, "strong", "strongComponents",
             "strong components (program: one view per component; peer: networkx strongly_connected_components)");
}

void networkxCyclicCore(benchmark::State &state)
{
    networkx(state, "core", "cyclicCore", "cyclic core (program: 2-core without bridges as a view; peer: networkx k_core and bridges)");
}

void graphSizes(benchmark::internal::Benchmark *b)
{
    for (int n : {1000, 10000, 100000}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

// A staircase strip of 21 legs and 20 bends, t = 2, inner radius 2.
struct Staircase
{
    Staircase()
    {
        const std::vector<double> legs(21, 20.0);
        std::vector<int> turns;
        for (int i = 0; i < 20; ++i) {
            // Alternating turns make the strip climb like stairs instead of curling into itself;
            // 21 legs have 20 joints, hence 20 turns.
            turns.push_back(i % 2 == 0 ? +1 : -1);
        }
        brep = sheettest::brepOf(sheettest::bentStrip(legs, turns, 2, 2, 40));
        // The legs, turns and sizes must be the ones given to bentStrip above, because the faces
        // are looked up from them.
        const auto faces = sheettest::stripFaces(*brep, legs, turns, 2, 2, 40);
        graph = sheettest::stripGraph(brep, faces.flangesA, faces.bendsA);
    }
    std::shared_ptr<const vngeo::d3::Brep> brep;
    FaceGraph graph;
};

void bendMeasuresPerBend(benchmark::State &state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the part is built on the first call only.
    static const Staircase part;
    double sum = 0;
    for (auto _ : state) {
        for (const vngraph::Edge &e : part.graph.edges()) {
            sum += vncad::bendAngleAndRadius(e, part.graph).first;
            benchmark::DoNotOptimize(vncad::isValidBend(e, part.graph));
        }
    }
    // One item is one bend, so the item rate reads as bends per second: 1000 iterations over 20
    // bends are 20,000 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * part.graph.edgeCount()));
    state.counters["bends"] = static_cast<double>(part.graph.edgeCount());
    benchmark::DoNotOptimize(sum);
}

// A solid of `faces` faces: boxes in a row.
std::shared_ptr<const vngeo::d3::Brep> boxRow(std::size_t faces)
{
    std::vector<brepkit::Solid> boxes;
    // Rounds up to whole boxes of six faces: 5000 asked for gives 834 boxes and 5004 faces.
    for (std::size_t i = 0; i * 6 < faces; ++i) {
        const double x = 3.0 * static_cast<double>(i);
        boxes.push_back(sheettest::box(x, 0, 0, x + 1, 1, 2));
    }
    return sheettest::brepOf(brepkit::compound(boxes).value());
}

// Each face against its neighbours in the row: what a sheet detection asks (pairs of
// nearby faces), 8 pairs per face.
void faceDistances(benchmark::State &state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    // Kept between calls, so the sparse and the dense row of one size share a solid, and its mesh
    // is made once, outside the timed loop.
    static std::map<std::size_t, std::shared_ptr<const vngeo::d3::Brep>> breps;
    auto &brep = breps[n];
    if (!brep) {
        brep = boxRow(n);
        (void)brep->polyBrep();
    }
    // The real count, which can exceed n because of the rounding in boxRow; indices and sizes
    // below must use it.
    const unsigned faces = brep->faceCount();
    const bool dense = state.range(1) != 0;
    std::size_t stored = 0;
    for (auto _ : state) {
        vngeo::d3::FaceDistanceMatrix matrix(brep, 2);
        std::vector<double> full;
        if (dense) {
            full.assign(std::size_t{faces} * faces, -1.0);
        }
        for (unsigned f = 0; f < faces; ++f) {
            for (unsigned k = 1; k <= 8; ++k) {
                // The wrap gives the last faces eight partners too: with 5004 faces, f = 5003 and
                // k = 1 ask for face 0.
                const unsigned g = (f + k) % faces;
                const double d = matrix.distance(vngeo::d3::FaceDescriptor(f), vngeo::d3::FaceDescriptor(g));
                if (dense) {
                    // Widened before multiplying, as 32-bit arithmetic would wrap from 65,536
                    // faces on.
                    full[std::size_t{f} * faces + g] = d;
                }
            }
        }
        // Read inside the loop because the matrix is new in each iteration and gone after it.
        stored = matrix.storedCount();
        benchmark::DoNotOptimize(full.data());
    }
    // Stored answers: a hash node (key, value, next pointer) and a bucket each.
    const double sparseBytes = static_cast<double>(stored) * (3 * 8 + 8);
    // Calculated, not measured, so the sparse rows report it without allocating the array.
    const double denseBytes = static_cast<double>(faces) * faces * 8;
    state.counters["faces"] = faces;
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["sparse_MB"] = sparseBytes / 1e6;
    state.counters["dense_MB"] = denseBytes / 1e6;
}

} // namespace

BENCHMARK(connectedComponents)->Apply(graphSizes);
// Manual time takes the duration reported for the script instead of the loop's own clock, which
// would include starting the process.
BENCHMARK(networkxConnectedComponents)->Apply(graphSizes)->UseManualTime()->Iterations(1);
BENCHMARK(strongComponents)->Apply(graphSizes);
BENCHMARK(networkxStrongComponents)->Apply(graphSizes)->UseManualTime()->Iterations(1);
BENCHMARK(cyclicCore)->Apply(graphSizes);
BENCHMARK(networkxCyclicCore)->Apply(graphSizes)->UseManualTime()->Iterations(1);
BENCHMARK(bendMeasuresPerBend)->Unit(benchmark::kMicrosecond);
// Dense only at 5,000 faces: at 20,000 it would take 3.2 GB (the dense_MB counter of the
// sparse row says so).
BENCHMARK(faceDistances)->Args({5000, 0})->Args({5000, 1})->Args({20000, 0})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
