// The repair of self-crossing rings of 10^3 to 1.6 * 10^4 points: integer rings
// (toSimpleRing, and the splitting alone in crossingGraph) and discretised contours
// (repairContour, and splitAtCrossings), beside shapely's make_valid (GEOS) on the same
// contours in the same run. The sizes double, so that the growth of the splitting can be
// read off.

#include "d2/contourrepair.hpp"
#include "vngeo/d2/ringsimplification.hpp"

#include "peerscript.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace vngeo::d2;
using vngeo::Point2d;

// A wavy counter-clockwise ring of n points around the origin (radius about 1000), in
// which every 50th point changes place with its successor: each swap twists the ring
// into a small loop, n / 50 crossings in all.
const DiscreteContour &crossingContour(int n)
{
    static std::map<int, DiscreteContour> cache;
    auto [it, added] = cache.try_emplace(n);
    if (added) {
        DiscreteContour &c = it->second;
        for (int k = 0; k < n; ++k) {
            const double angle = 2 * std::numbers::pi * k / n;
            const double r = 1000 * (1 + 0.2 * std::sin(13 * angle));
            c.points.emplace_back(r * std::cos(angle), r * std::sin(angle));
            c.origins.push_back({k, false});
        }
        for (int k = 25; k + 1 < n; k += 50) {
            std::swap(c.points[static_cast<std::size_t>(k)], c.points[static_cast<std::size_t>(k) + 1]);
        }
    }
    return it->second;
}

// The same ring on the integer grid at ten units to one.
const IntegerRing &crossingRing(int n)
{
    static std::map<int, IntegerRing> cache;
    auto [it, added] = cache.try_emplace(n);
    if (added) {
        for (const Point2d &p : crossingContour(n).points) {
            it->second.push_back({static_cast<std::int32_t>(std::lround(p.x() * 10)),
                                  static_cast<std::int32_t>(std::lround(p.y() * 10))});
        }
    }
    return it->second;
}

// A star of n points (n odd) on a circle of radius 10000 that joins every point to the
// one (n - 1) / 2 further on: every edge crosses almost every other, about n^2 / 2
// crossings in all.
const IntegerRing &star(int n)
{
    static std::map<int, IntegerRing> cache;
    auto [it, added] = cache.try_emplace(n);
    if (added) {
        const int step = (n - 1) / 2;
        for (int k = 0; k < n; ++k) {
            const double angle = 2 * std::numbers::pi * ((k * step) % n) / n;
            it->second.push_back({static_cast<std::int32_t>(std::lround(10000 * std::cos(angle))),
                                  static_cast<std::int32_t>(std::lround(10000 * std::sin(angle)))});
        }
    }
    return it->second;
}

void crossingGraphOfStar(benchmark::State &state)
{
    const IntegerRing &ring = star(static_cast<int>(state.range(0)));
    std::size_t edges = 0;
    for (auto _ : state) {
        const CrossingGraph graph = crossingGraph(ring);
        edges = boost::num_edges(graph);
        benchmark::DoNotOptimize(edges);
    }
    state.counters["pieces"] = static_cast<double>(edges);
}

void toSimpleRingOfCrossingRing(benchmark::State &state)
{
    const IntegerRing &ring = crossingRing(static_cast<int>(state.range(0)));
    std::size_t points = 0;
    for (auto _ : state) {
        const IntegerRing result = toSimpleRing(ring);
        points = result.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["resultPoints"] = static_cast<double>(points);
}

void crossingGraphOfCrossingRing(benchmark::State &state)
{
    const IntegerRing &ring = crossingRing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const CrossingGraph graph = crossingGraph(ring);
        benchmark::DoNotOptimize(boost::num_edges(graph));
    }
}

void repairContourOfCrossingRing(benchmark::State &state)
{
    const DiscreteContour &contour = crossingContour(static_cast<int>(state.range(0)));
    std::size_t points = 0;
    for (auto _ : state) {
        const DiscreteContour result = repairContour(contour);
        points = result.points.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["resultPoints"] = static_cast<double>(points);
}

void splitAtCrossingsOfCrossingRing(benchmark::State &state)
{
    const DiscreteContour &contour = crossingContour(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::vector<DiscreteEdge> edges = splitAtCrossings(contour);
        benchmark::DoNotOptimize(edges.size());
    }
}

// Runs the shapely script once on the contour (or its integer ring); it times make_valid
// over several rounds and answers the fastest round.
void shapelyMakeValid(benchmark::State &state, bool integer)
{
    const int n = static_cast<int>(state.range(0));
    const std::string input = "/tmp/zorv-repairbench-" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream out(input);
        out.precision(17);
        if (integer) {
            for (const IntPoint &p : crossingRing(n)) {
                out << p.x << ' ' << p.y << ' ';
            }
        } else {
            for (const Point2d &p : crossingContour(n).points) {
                out << p.x() << ' ' << p.y() << ' ';
            }
        }
        out << '\n';
    }
    benchpeer::timeScript(state, VNGEO_REPAIR_SCRIPT, "", input, "5");
    state.SetLabel(integer ? "compare|toSimpleRingOfCrossingRing|simple ring of a self-crossing integer ring "
                             "(program: toSimpleRing; peer: shapely make_valid, GEOS)|wavy ring with a twisted loop "
                             "every 50 points, radius 10000 units"
                           : "compare|repairContourOfCrossingRing|repair of a self-crossing contour (program: "
                             "repairContour; peer: shapely make_valid, GEOS)|wavy ring with a twisted loop every 50 "
                             "points, radius 1000");
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (int n = 1000; n <= 16000; n *= 2) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(toSimpleRingOfCrossingRing)->Apply(sizes);
BENCHMARK(crossingGraphOfStar)->Arg(41)->Arg(61)->Arg(91)->Arg(137)->Unit(benchmark::kMillisecond);
BENCHMARK(crossingGraphOfCrossingRing)->Apply(sizes);
BENCHMARK(repairContourOfCrossingRing)->Apply(sizes);
BENCHMARK(splitAtCrossingsOfCrossingRing)->Apply(sizes);
BENCHMARK_CAPTURE(shapelyMakeValid, ring, true)->Apply(sizes)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(shapelyMakeValid, contour, false)->Apply(sizes)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
