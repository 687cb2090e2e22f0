// Tube recognition on tubes whose walls come in 1 to 99 faces each (4 to 200 faces in
// all), beside sheet detection of the same solid in the same run (the two readings that
// the part interpretation runs). The B-rep is built once; its mesh is made before timing.

#include "circulartube.hpp"
#include "sheetdetection.hpp"
#include "sheetfixtures.hpp"
#include "tubefixtures.hpp"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

std::shared_ptr<const vngeo::d3::Brep> tubeWithFaces(int faces)
{
    auto brep = sheettest::brepOf(tubetest::tube(30, 27, 200, (faces - 2) / 2));
    (void)brep->tessellatedFaceArea(vngeo::d3::FaceDescriptor(0));
    return brep;
}

void tubeRecognition(benchmark::State &state)
{
    const auto brep = tubeWithFaces(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto tube = vncad::detectCircularTube(*brep);
        if (!tube) {
            throw std::logic_error("the tube was not recognised");
        }
        benchmark::DoNotOptimize(tube);
    }
    state.counters["faces"] = brep->faceCount();
}

void sheetDetectionOfTube(benchmark::State &state)
{
    const auto brep = tubeWithFaces(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(vncad::detectSheet(*brep, true));
    }
    state.counters["faces"] = brep->faceCount();
}

void faceSizes(benchmark::internal::Benchmark *b)
{
    for (const int faces : {4, 6, 10, 20, 50, 100, 200}) {
        b->Arg(faces);
    }
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(tubeRecognition)->Apply(faceSizes);
BENCHMARK(sheetDetectionOfTube)->Apply(faceSizes);

BENCHMARK_MAIN();
