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
// - The time limit through the script: asyncNest of a nesting that fills five sheets, at
//   three limits, beside a wait of the limit itself; the limit bounds the whole call.

#include "scriptconversionimpl.hpp"
#include "scripting/jsnest2.hpp"
#include "scripting/jsnest3.hpp"
#include "scripting/jsutil.hpp"

#include "zorvbase/cam/nest2.hpp"
#include "vngeo/d2/archive.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/solid.hpp"
#include "zorvbase/cam/nest3.hpp"
#include "zorvbase/graph/nestorinput.hpp"
#include "zorvbase/graph/nestorinputarchive.hpp"

#include "zorvbackend/callprofile.hpp"

#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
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

// ---- the time limit through the script ----------------------------------------------

// Six parts of 40 copies each on a 3000 x 1500 sheet at distance 5: five sheets.
const cam::NestorInput &multiSheetInput()
{
    static const cam::NestorInput input = [] {
        const std::vector<std::vector<vngeo::Point2d>> outlines{
            {{0, 0}, {320, 0}, {320, 240}, {0, 240}},
            {{0, 0}, {400, 0}, {400, 120}, {140, 120}, {140, 300}, {0, 300}},
            {{0, 0}, {260, 0}, {260, 260}, {0, 260}},
            {{0, 0}, {360, 0}, {300, 200}, {60, 200}},
            {{0, 0}, {280, 0}, {280, 80}, {180, 80}, {180, 220}, {100, 220}, {100, 80}, {0, 80}},
            {{0, 0}, {420, 0}, {420, 180}, {0, 180}},
        };
        cam::NestorInput records;
        for (const auto &corners : outlines) {
            vngeo::d2::Path path;
            for (std::size_t k = 0; k < corners.size(); ++k) {
                path.emplace_back(corners[k], corners[(k + 1) % corners.size()]);
            }
            records.parts.push_back({{vngeo::d2::Polygon(path), {}}, 1, 40, {}});
        }
        records.targetBoundary = vngeo::d2::createRectangle(0, 0, 3000, 1500);
        records.nestingDistance = 5;
        return records;
    }();
    return input;
}

void asyncNestAtItsLimit(benchmark::State &state)
{
    const QVariant input = scriptValue(multiSheetInput());
    const QVariant config = scriptValue(cam::NestorConfig{static_cast<std::int32_t>(state.range(0)), 0});
    double sheets = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Script script;
        const QVariant representation = script.result(script.nest2.asyncNest(input, config));
        const QVariantList nestings = script.nest2.nestingDescriptors(representation).toList();
        sheets = 0;
        for (const QVariant &nesting : nestings) {
            sheets += script.nest2.nestingMultiplicity(representation, nesting).toDouble();
        }
        worst = std::max(worst,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["sheets"] = sheets;
    state.counters["worst_ms"] = worst;
}

void waitTheLimit(benchmark::State &state)
{
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
    }
    state.SetLabel("compare|asyncNestAtItsLimit|a nesting of 240 parts on five sheets through the script against its "
                   "time limit (program: zorv.cam.nest2.asyncNest with the limit as timeout, the future read; peer: "
                   "a wait of the limit; 0.95 or more holds the limit within 5 %)|6 parts of 40 copies on a 3000 x "
                   "1500 sheet, limit n ms");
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
BENCHMARK(asyncNestAtItsLimit)->Arg(300)->Arg(1000)->Arg(3000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(waitTheLimit)->Arg(300)->Arg(1000)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(nest3AsyncNest)->Arg(100)->Arg(1000)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(directPack)->Arg(100)->Arg(1000)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
