// Feature cuts: a 1000 x 500 x 2 plate with 10 to 300 cylindrical through holes cut
// one by one with Solid::merge and at once with Solid::subtractAll, beside plain Open
// CASCADE in the same run: one BRepAlgoAPI_Cut per hole, and one BRepAlgoAPI_Cut with
// every hole as a tool. The hole
// counts grow by about 3, so that the growth of the cuts can be read off.
//
//   vngeo_solid_bench [--benchmark_filter=...]

#include "vngeo3d/d3/solid.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"
#include "holecuts.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

constexpr double width = 1000;
constexpr double depth = 500;
constexpr double thickness = 2;
constexpr double radius = 4;

// n holes on a grid over the plate, two columns to a row, apart from each other and
// from the plate's sides.
std::vector<brepkit::testmodels::Hole> holes(int n)
{
    const int columns = static_cast<int>(std::ceil(std::sqrt(2.0 * n)));
    const int rows = (n + columns - 1) / columns;
    std::vector<brepkit::testmodels::Hole> result;
    for (int k = 0; k < n; ++k) {
        result.push_back({width * (k % columns + 0.5) / columns, depth * (k / columns + 0.5) / rows, radius});
    }
    return result;
}

double expectedVolume(int n)
{
    return width * depth * thickness - n * std::numbers::pi * radius * radius * thickness;
}

void checkVolume(benchmark::State &state, double volume)
{
    const int n = static_cast<int>(state.range(0));
    if (std::abs(volume - expectedVolume(n)) > 1e-6 * expectedVolume(n)) {
        state.SkipWithError("the cut plate has the wrong volume");
    }
}

void cutHolesBySolidMerge(benchmark::State &state)
{
    const auto cuts = holes(static_cast<int>(state.range(0)));
    const d2::InnerOuterPolygon contour{d2::createRectangle(0, 0, width, depth), {}};
    double volume = 0;
    for (auto _ : state) {
        Solid plate(contour, CoordinateSystem<double, 3>{}, thickness);
        for (const auto &h : cuts) {
            CoordinateSystem<double, 3> at;
            at.origin = Vector<double, 3>(h.x, h.y, -thickness - 3);
            const Solid hole(Solid::cylinder, at, thickness + 6, h.radius);
            Solid::merge(2, plate, hole);
        }
        volume = plate.kitBody().massProperties()->volume;
    }
    checkVolume(state, volume);
    state.counters["faces"] = static_cast<double>(6 + cuts.size());
}

// The holes cut at once, as the flat parts cut their features.
void cutHolesAtOnce(benchmark::State &state)
{
    const auto cuts = holes(static_cast<int>(state.range(0)));
    const d2::InnerOuterPolygon contour{d2::createRectangle(0, 0, width, depth), {}};
    double volume = 0;
    for (auto _ : state) {
        Solid plate(contour, CoordinateSystem<double, 3>{}, thickness);
        std::vector<Solid> tools;
        for (const auto &h : cuts) {
            CoordinateSystem<double, 3> at;
            at.origin = Vector<double, 3>(h.x, h.y, -thickness - 3);
            tools.emplace_back(Solid::cylinder, at, thickness + 6, h.radius);
        }
        Solid::subtractAll(plate, tools);
        volume = plate.kitBody().massProperties()->volume;
    }
    checkVolume(state, volume);
    state.counters["faces"] = static_cast<double>(6 + cuts.size());
}

void occtCutHoles(benchmark::State &state, bool oneByOne)
{
    const auto cuts = holes(static_cast<int>(state.range(0)));
    double volume = 0;
    for (auto _ : state) {
        volume = brepkit::testmodels::occtCutHoles(width, depth, thickness, cuts, oneByOne);
    }
    checkVolume(state, volume);
    state.SetLabel(oneByOne ? "compare|cutHolesBySolidMerge|feature cuts one by one (program: Solid::merge, "
                              "difference per hole; peer: Open CASCADE BRepAlgoAPI_Cut per hole)|1000 x 500 x 2 plate, "
                              "through holes of radius 4 on a grid"
                            : "compare|cutHolesAtOnce|feature cuts at once (program: Solid::subtractAll, all holes "
                              "as tools of one difference; peer: one Open CASCADE BRepAlgoAPI_Cut with every hole as "
                              "a tool)|1000 x 500 x 2 plate, through holes of radius 4 on a grid");
}

void sizes(benchmark::internal::Benchmark *b)
{
    // Cutting 1000 holes one by one takes minutes on either side (about 400 s each), too
    // long for every benchmark run; the growth is clear by 300.
    for (const int n : {10, 30, 100, 300}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(cutHolesBySolidMerge)->Apply(sizes);
BENCHMARK(cutHolesAtOnce)->Apply(sizes);
BENCHMARK_CAPTURE(occtCutHoles, oneByOne, true)->Apply(sizes);
BENCHMARK_CAPTURE(occtCutHoles, allAtOnce, false)->Apply(sizes);

BENCHMARK_MAIN();
