// The bend-step search on parts of 5, 10, 20 and 40 flanges: kit-built zigzag strips (a
// chain of flanges) and graphs of the same size filled by hand over a strip's parallel
// bend lines: rings, ladders whose bends are all parallel (every simple path is a step)
// and ladders whose rungs lie across the rails (paths stop at the first rung). Counters:
// the flanges, the steps found before covering and the steps kept.

#include "measure/measurementsteps.hpp"
#include "sheetfixtures.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

using vncad::MeasurementFaceGraph;
using vngeo::d3::Brep;
using vngraph::Vertex;

sheettest::Profile zigzag(int flanges)
{
    sheettest::Profile p{"zigzag", std::vector<double>(static_cast<std::size_t>(flanges), 10.0), {}};
    for (int i = 0; i + 1 < flanges; ++i) {
        p.turns.push_back(i % 2 == 0 ? +1 : -1);
    }
    return p;
}

struct Strip
{
    std::shared_ptr<const Brep> brep;
    vncad::Sheet sheet;
};

Strip zigzagStrip(int flanges)
{
    const auto p = zigzag(flanges);
    auto brep = sheettest::brepOf(sheettest::bentStrip(p.legs, p.turns, 2, 2, 20));
    auto sheet = sheettest::stripSheet(brep, sheettest::stripFaces(*brep, p.legs, p.turns, 2, 2, 20), 2);
    return {brep, std::move(sheet)};
}

// The B-rep the hand-filled graphs refer to, with its straight edges along z (distinct
// parallel lines) and one edge along x.
struct Lines
{
    std::shared_ptr<const Brep> brep;
    std::vector<std::uint32_t> alongZ;
    std::uint32_t alongX = 0;
};
const Lines &lines()
{
    static const Lines l = [] {
        Lines out{zigzagStrip(41).brep, {}, 0};
        const Brep &brep = *out.brep;
        for (vngeo::d3::EdgeDescriptor e = 0; e < brep.edgeCount(); ++e) {
            if (!brep.isStraightEdge(e) || brep.edgeUses(e).empty()) {
                continue;
            }
            const auto d = brep.edgePoint(e, 1) - brep.edgePoint(e, 0);
            const std::uint32_t use = brep.edgeUses(e).front().value();
            if (std::abs(d[0]) < 1e-9 && std::abs(d[1]) < 1e-9) {
                out.alongZ.push_back(use);
            } else if (std::abs(d[1]) < 1e-9 && std::abs(d[2]) < 1e-9) {
                out.alongX = use;
            }
        }
        return out;
    }();
    return l;
}

enum class Shape { ring, ladder, crossedLadder };

// n flanges; every bend on a line of its own, the rungs of a crossed ladder along x.
void fill(MeasurementFaceGraph &g, int n, Shape shape)
{
    const Lines &l = lines();
    std::size_t next = 0;
    const auto bend = [&](Vertex a, Vertex b, bool across) {
        vncad::MeasurementBend record;
        record.borderFaces = {0};
        record.firstTargetBoundary = {across ? l.alongX : l.alongZ.at(next++)};
        g.graph.addEdge(a, b, record);
    };
    for (int i = 0; i < n; ++i) {
        g.graph.addVertex({});
    }
    const auto N = static_cast<Vertex>(n);
    if (shape == Shape::ring) {
        for (Vertex i = 0; i < N; ++i) {
            bend(i, (i + 1) % N, false);
        }
        return;
    }
    // Rails 0 .. k-1 and k .. 2k-1 (an odd flange hangs at the end of the first rail).
    const Vertex k = N / 2;
    for (Vertex i = 0; i + 1 < k; ++i) {
        bend(i, i + 1, false);
        bend(k + i, k + i + 1, false);
    }
    for (Vertex i = 0; i < k; ++i) {
        bend(i, k + i, shape == Shape::crossedLadder);
    }
    if (N % 2 == 1) {
        bend(k - 1, N - 1, false);
    }
}

void countSteps(benchmark::State &state, const MeasurementFaceGraph &g, std::size_t kept)
{
    std::size_t found = 0;
    for (Vertex v = 0; v < g.graph.vertexCount(); ++v) {
        found += vncad::extendMeasurementPath(g, {v}).size();
    }
    state.counters["flanges"] = static_cast<double>(g.graph.vertexCount());
    state.counters["found"] = static_cast<double>(found);
    state.counters["kept"] = static_cast<double>(kept);
}

void stepsOfStrip(benchmark::State &state)
{
    const Strip strip = zigzagStrip(static_cast<int>(state.range(0)));
    const MeasurementFaceGraph g(strip.sheet);
    std::size_t kept = 0;
    for (auto _ : state) {
        kept = vncad::computeMeasurementSteps(g).size();
    }
    countSteps(state, g, kept);
}

void stepsOfShape(benchmark::State &state, Shape shape)
{
    MeasurementFaceGraph g(vncad::Sheet{lines().brep});
    fill(g, static_cast<int>(state.range(0)), shape);
    std::size_t kept = 0;
    bool refused = false;
    for (auto _ : state) {
        try {
            kept = vncad::computeMeasurementSteps(g).size();
        } catch (const vncad::Exception &) {
            refused = true;
        }
    }
    state.counters["refused"] = refused ? 1 : 0;
    if (!refused) {
        countSteps(state, g, kept);
    }
}

void stepsOfRing(benchmark::State &state)
{
    stepsOfShape(state, Shape::ring);
}
void stepsOfLadder(benchmark::State &state)
{
    stepsOfShape(state, Shape::ladder);
}
void stepsOfCrossedLadder(benchmark::State &state)
{
    stepsOfShape(state, Shape::crossedLadder);
}

void flangeCounts(benchmark::internal::Benchmark *b)
{
    for (const int n : {5, 10, 20, 40}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

// Every simple path of a ladder is a step: the count doubles with each rung. From 24
// flanges on the search refuses the part (more chains than a drawing can use); the
// time is then the time to refusal.
void ladderCounts(benchmark::internal::Benchmark *b)
{
    for (const int n : {5, 10, 16, 20, 24, 40}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(stepsOfStrip)->Apply(flangeCounts);
BENCHMARK(stepsOfRing)->Apply(flangeCounts);
BENCHMARK(stepsOfCrossedLadder)->Apply(flangeCounts);
BENCHMARK(stepsOfLadder)->Apply(ladderCounts);

BENCHMARK_MAIN();
