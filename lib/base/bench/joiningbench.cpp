// The source query of a joining step over n sub-assemblies: all the same part (one group,
// n - 1 tests against the pivot) or all different (n groups, n(n - 1)/2 tests). Each
// sub-assembly holds three parts, and the different ones differ only in the solid of the
// last, so that every test compares names, children and solids.

#include "cam/joining.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using vngeo::d3::Assembly;

std::shared_ptr<Assembly> leaf(std::shared_ptr<const vngeo::d3::Brep> brep, double x)
{
    auto n = Assembly::create();
    n->setName("part");
    n->setBrep(std::move(brep));
    vngeo::CoordinateSystem<double, 3> cs;
    cs.origin[0] = x;
    n->setCoordinateSystem(cs);
    return n;
}

const zorv::cam::WorkStep &stepOf(bool distinct, int count)
{
    static std::map<std::pair<bool, int>, zorv::cam::WorkStep> cache;
    auto [it, added] = cache.try_emplace({distinct, count});
    if (!added) {
        return it->second;
    }
    const auto shared = vngeo::d3::Brep::create();
    auto root = Assembly::create();
    for (int i = 0; i < count; ++i) {
        auto sub = Assembly::create();
        sub->setName("module");
        vngeo::CoordinateSystem<double, 3> cs;
        cs.origin[1] = 10.0 * i;
        sub->setCoordinateSystem(cs);
        sub->addSubAssembly(leaf(shared, 0));
        sub->addSubAssembly(leaf(shared, 1));
        sub->addSubAssembly(leaf(distinct ? vngeo::d3::Brep::create() : shared, 2));
        root->addSubAssembly(std::move(sub));
    }
    it->second.type = zorv::cam::WorkStepType::joining;
    it->second.inputAssembly = std::move(root);
    return it->second;
}

void BM_JoiningSourceQuery(benchmark::State &state)
{
    const bool distinct = state.range(0) != 0;
    const auto &step = stepOf(distinct, static_cast<int>(state.range(1)));
    std::size_t sources = 0;
    for (auto _ : state) {
        const auto result = zorv::cam::joiningSourceQuery(step);
        sources = result.sources.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(std::string(distinct ? "distinct" : "identical") + ", " + std::to_string(sources) + " sources");
}
BENCHMARK(BM_JoiningSourceQuery)
    ->ArgsProduct({{0, 1}, {100, 1000}})
    ->ArgNames({"distinct", "subAssemblies"})
    ->Unit(benchmark::kMillisecond);

} // namespace
