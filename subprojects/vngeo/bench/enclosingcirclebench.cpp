// The smallest enclosing circle of 10^3 to 10^6 points beside CGAL's Min_circle_2 in the
// same run, both in double arithmetic and both on a shuffled order. Two inputs: points
// spread over a disc (few of them on the final circle) and points on a circle (every
// one of them on it, the hard case for the boundary tests).

#include "vngeo/d2/enclosingcircle.hpp"

#include <benchmark/benchmark.h>

#include <CGAL/Min_circle_2.h>
#include <CGAL/Min_circle_2_traits_2.h>
#include <CGAL/Simple_cartesian.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using vngeo::Point2d;

using Kernel = CGAL::Simple_cartesian<double>;
using CgalPoint = Kernel::Point_2;
using CgalMinCircle = CGAL::Min_circle_2<CGAL::Min_circle_2_traits_2<Kernel>>;

struct Data
{
    std::vector<Point2d> points;
    std::vector<CgalPoint> cgalPoints;
};

const Data &data(int n, bool onCircle)
{
    static std::map<std::pair<int, bool>, Data> cache;
    auto [it, added] = cache.try_emplace({n, onCircle});
    if (added) {
        std::mt19937 random(static_cast<unsigned>(n) * 2 + (onCircle ? 1 : 0));
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * unit(random);
            const double r = onCircle ? 500 : 500 * std::sqrt(unit(random));
            it->second.points.emplace_back(20 + r * std::cos(a), -10 + r * std::sin(a));
            it->second.cgalPoints.emplace_back(it->second.points.back().x(), it->second.points.back().y());
        }
    }
    return it->second;
}

void coreCircle(benchmark::State &state, bool onCircle)
{
    const Data &d = data(static_cast<int>(state.range(0)), onCircle);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vngeo::d2::smallestEnclosingCircle(d.points));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void cgalCircle(benchmark::State &state, bool onCircle)
{
    const Data &d = data(static_cast<int>(state.range(0)), onCircle);
    for (auto _ : state) {
        // true: Min_circle_2 shuffles the points itself, as the core does.
        CgalMinCircle circle(d.cgalPoints.begin(), d.cgalPoints.end(), true);
        benchmark::DoNotOptimize(circle.circle().squared_radius());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(std::string("compare|coreCircle|smallest enclosing circle of points (program: "
                               "smallestEnclosingCircle; peer: CGAL Min_circle_2, double kernel)|") +
                   (onCircle ? "random points on a circle of radius 500" : "random points spread over a disc of radius 500"));
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(coreCircle, disc, false)->Apply(sizes);
BENCHMARK_CAPTURE(cgalCircle, disc, false)->Apply(sizes);
BENCHMARK_CAPTURE(coreCircle, onCircle, true)->Apply(sizes);
BENCHMARK_CAPTURE(cgalCircle, onCircle, true)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
