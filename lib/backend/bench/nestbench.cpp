// zorv.cam.nest2 and zorv.cam.nest3 beside the engines they drive, in the same run.
//
// - Nestings started at once: 1, 4 and 16 calls of asyncNest on the global pool (its
//   size is the program's --jobs default, the ideal thread count), the script waiting for
//   every result, beside the same nestings computed one after the other by a direct call
//   of zorv::cam::nest2::nest, which is what a script would get without the pool.
// - The binding's share: one asyncNest of n random parts, from the script value to the
//   representation read through zorv.util.getFutureResult, beside zorv::cam::nest2::nest on
//   the same records. Both search for the same time limit, so the difference is the
//   conversion, the task and the result.
// - The packing: one zorv.cam.nest3.asyncNest of n boxes with the future read, beside
//   zorv::cam::nest3::nest on the same parts; boxes that fill bins exactly, so that the
//   packing's own time limits do not decide.

#include <scriptconversionimpl.hpp>
#include <scripting/jsnest2.hpp>
#include <scripting/jsnest3.hpp>
#include <scripting/jsutil.hpp>

#include <cam/nest2.hpp>
#include <cam/nest3.hpp>
#include <d2/archive.hpp>
#include <d2/path.hpp>
#include <d2/polygon.hpp>
#include <d3/assembly.hpp>
#include <d3/solid.hpp>
#include <graph/nestorinput.hpp>
#include <graph/nestorinputarchive.hpp>

#include <callprofile.hpp>

#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zorv;

constexpr double sheetSide = 1000;

// n house-shaped parts of random width and height on a 1000 x 1000 sheet, distance 2.
cam::NestorInput nestingInput(int parts, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> width(20, 99);
    std::uniform_int_distribution<int> height(10, 69);
    cam::NestorInput input;
    for (int i = 0; i < parts; ++i) {
        const double w = width(random);
        const double h = height(random);
        const std::vector<vngeo::Point2d> corners{{0, 0}, {w, 0}, {w, h}, {w / 2, h + 10}, {0, h}};
        vngeo::d2::Path path;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            path.emplace_back(corners[k], corners[(k + 1) % corners.size()]);
        }
        input.parts.push_back({{vngeo::d2::Polygon(path), {}}, 1, 1, {}});
    }
    input.targetBoundary = vngeo::d2::createRectangle(0, 0, sheetSide, sheetSide);
    input.nestingDistance = 2;
    return input;
}

// The records as a script hands them over.
QVariant scriptValue(const auto &value)
{
    backend::detail::ConstReferencer none;
    return backend::toQVariant(none, value);
}

// The script's side: the nesting objects and zorv.util on one run's referencer.
struct Script
{
    Script()
    {
        nest2.useThreads = true;
        nest3.useThreads = true;
    }
    QVariant result(const QVariant &future) { return util.getFutureResult(future); }
    QVariant handle(const std::shared_ptr<const vngeo::d3::Assembly> &assembly)
    {
        return backend::toQVariant(referencer, assembly);
    }

    backend::ScriptReferencer referencer;
    backend::ScriptReferencer *active = &referencer;
    backend::CallProfile profile;
    backend::JsNest2 nest2{&active, &profile};
    backend::JsNest3 nest3{&active, &profile};
    backend::JsUtil util{&active, &profile};
};

int poolSize()
{
    return QThreadPool::globalInstance()->maxThreadCount();
}

// ---- nestings started at once ----------------------------------------------------------

const cam::NestorConfig throughputConfig{300, 0};

const cam::NestorInput &throughputInput()
{
    static const cam::NestorInput input = nestingInput(20, 60);
    return input;
}

void asyncNestAtOnce(benchmark::State &state)
{
    const auto count = static_cast<int>(state.range(0));
    const QVariant input = scriptValue(throughputInput());
    const QVariant config = scriptValue(throughputConfig);
    int found = 0;
    for (auto _ : state) {
        Script script;
        std::vector<QVariant> futures;
        for (int i = 0; i < count; ++i) {
            futures.push_back(script.nest2.asyncNest(input, config));
        }
        found = 0;
        for (const QVariant &future : futures) {
            found += script.result(future).isValid() ? 1 : 0;
        }
    }
    state.counters["nestings_per_s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["found"] = found;
    state.counters["pool"] = poolSize();
}

void directNestOneAfterAnother(benchmark::State &state)
{
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(cam::nest2::nest(throughputInput(), throughputConfig));
        }
    }
    state.counters["nestings_per_s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel("compare|asyncNestAtOnce|nestings of 20 parts, 300 ms each (program: asyncNest on the global pool "
                   "of " + std::to_string(poolSize()) + " threads, results read; peer: zorv::cam::nest2::nest one "
                   "after the other)|n nestings started at once");
}

// ---- the binding's share -------------------------------------------------------------

const cam::NestorConfig shareConfig{1000, 0};

const cam::NestorInput &shareInput(int parts)
{
    static std::array<std::unique_ptr<cam::NestorInput>, 3> inputs;
    const std::size_t slot = parts <= 25 ? 0 : parts <= 50 ? 1 : 2;
    if (!inputs[slot]) {
        inputs[slot] = std::make_unique<cam::NestorInput>(nestingInput(parts, 100 + unsigned(parts)));
    }
    return *inputs[slot];
}

void asyncNestBinding(benchmark::State &state)
{
    const cam::NestorInput &records = shareInput(static_cast<int>(state.range(0)));
    const QVariant input = scriptValue(records);
    const QVariant config = scriptValue(shareConfig);
    for (auto _ : state) {
        Script script;
        benchmark::DoNotOptimize(script.result(script.nest2.asyncNest(input, config)));
    }
}

void directNest(benchmark::State &state)
{
    const cam::NestorInput &records = shareInput(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(cam::nest2::nest(records, shareConfig));
    }
    state.SetLabel("compare|asyncNestBinding|one nesting of n random parts at a 1 s search (program: asyncNest with "
                   "the conversion, the pool task and getFutureResult; peer: zorv::cam::nest2::nest on the same "
                   "records)|house-shaped parts on a 1000 x 1000 sheet, distance 2");
}

// ---- the packing -----------------------------------------------------------------------

const cam::nest3::InputBin packageBin{
    {vngeo::Point<double, 3>(0.0, 0.0, 0.0), vngeo::Point<double, 3>(100.0, 80.0, 60.0)}, 1e9};

struct Packing
{
    std::vector<cam::nest3::PackPart> parts;
    std::vector<std::shared_ptr<const vngeo::d3::Assembly>> assemblies;
};

// n boxes of 20 x 20 x 20 in n parts of one copy: 60 fill a bin exactly, so that the
// packing proves its count at once and no time limit of its own decides its time.
const Packing &packing(int boxes)
{
    static std::array<std::unique_ptr<Packing>, 3> made;
    const std::size_t slot = boxes <= 100 ? 0 : boxes <= 1000 ? 1 : 2;
    if (!made[slot]) {
        auto p = std::make_unique<Packing>();
        for (int i = 0; i < boxes; ++i) {
            auto assembly = vngeo::d3::Assembly::create();
            vngeo::d3::Solid solid(vngeo::d3::Solid::box, {}, 20, 20, 20);
            assembly->setBrep(vngeo::d3::Solid::toBrep(solid));
            (void)vngeo::d3::worldMeshBoundingBox(*assembly); // meshes made here, not in the timed packing
            p->parts.push_back({assembly, 1, 1.0});
            p->assemblies.push_back(assembly);
        }
        made[slot] = std::move(p);
    }
    return *made[slot];
}

void nest3AsyncNest(benchmark::State &state)
{
    const Packing &boxes = packing(static_cast<int>(state.range(0)));
    const QVariant bin = QVariantMap{
        {"box", scriptValue(packageBin.box)}, {"maxWeight", packageBin.maxWeight}};
    std::size_t packages = 0;
    for (auto _ : state) {
        // The script's own work, building its array of parts, is not timed.
        state.PauseTiming();
        auto script = std::make_unique<Script>();
        QVariantList parts;
        for (const auto &assembly : boxes.assemblies) {
            parts.push_back(QVariantMap{{"assembly", script->handle(assembly)}, {"multiplicity", 1}, {"mass", 1.0}});
        }
        state.ResumeTiming();
        packages = script->result(script->nest3.asyncNest(bin, parts, 0)).toList().size();
        state.PauseTiming();
        script.reset();
        state.ResumeTiming();
    }
    state.counters["packages"] = double(packages);
}

void directPack(benchmark::State &state)
{
    const Packing &boxes = packing(static_cast<int>(state.range(0)));
    std::size_t packages = 0;
    for (auto _ : state) {
        packages = cam::nest3::nest(boxes.parts, packageBin, 0).size();
    }
    state.counters["packages"] = double(packages);
    state.SetLabel("compare|nest3AsyncNest|packing of n boxes into 100 x 80 x 60 bins (program: "
                   "zorv.cam.nest3.asyncNest with the conversion, copies of the parts, the pool task and "
                   "getFutureResult; peer: zorv::cam::nest3::nest on the same parts)|cubes of side 20, each its own part, "
                   "60 to a bin");
}

} // namespace

BENCHMARK(asyncNestAtOnce)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(directNestOneAfterAnother)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(asyncNestBinding)->Arg(25)->Arg(50)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(directNest)->Arg(25)->Arg(50)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(nest3AsyncNest)->Arg(100)->Arg(1000)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(directPack)->Arg(100)->Arg(1000)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
