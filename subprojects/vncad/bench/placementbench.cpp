// Placing one length dimension on scenes of 100 to 5,000 projected segments: short lines
// scattered over the drawing around the measured pair, so that the offset search needs
// several collision tests. Each test visits every segment once per outline edge, so the
// time should grow linearly with the scene.

#include "measure/lengthplacement.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <stdexcept>

namespace {

vngeo::d2::Scene scatteredScene(int segments)
{
    std::mt19937 random(5000);
    std::uniform_real_distribution<double> x(-40, 50);
    std::uniform_real_distribution<double> y(-40, 40);
    std::uniform_real_distribution<double> angle(0, 6.283185307179586);
    vngeo::d2::Scene scene;
    for (int i = 0; i < segments; ++i) {
        const vngeo::Point2d a(x(random), y(random));
        const double t = angle(random);
        scene.add(vngeo::d2::Segment(a, vngeo::Point2d(a.x() + 2 * std::cos(t), a.y() + 2 * std::sin(t))));
    }
    return scene;
}

void placeLengthDimension(benchmark::State &state)
{
    const vngeo::d2::Scene scene = scatteredScene(static_cast<int>(state.range(0)));
    double factor = 0;
    for (auto _ : state) {
        auto symbol = vncad::placeLengthDimension(scene, "120.00", {0, 0}, {10, 0}, 30, 0.1, 4.0, {0, 1});
        if (!symbol) {
            throw std::logic_error("no symbol for distinct points");
        }
        factor = symbol->line[0].from.y() + 2;
        benchmark::DoNotOptimize(symbol);
    }
    state.counters["segments"] = static_cast<double>(scene.segments.size());
    state.counters["factor"] = factor;
}

} // namespace

BENCHMARK(placeLengthDimension)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Arg(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
