// The bend drawings of every sheet-metal part of the cover assembly, each a task of the
// technical-drawings job on the global thread pool (what asyncBendMeasurementScenes
// starts for a graph's bent parts), with the pool at 1 and at 8 threads: the speed-up is
// the ratio of the two times.

#include "d3support.hpp"
#include "sampleparts.hpp"

#include "scripting/measurementscene.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "zorvbase/graph/graphnode.hpp"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// One node per solid of the assembly that is read as a sheet-metal part.
const std::vector<std::shared_ptr<const zorv::GraphNode>> &coverNodes()
{
    static const auto nodes = [] {
        std::vector<std::shared_ptr<const zorv::GraphNode>> list;
        const auto tree = d3test::finishedAssembly(d3test::readFile(d3test::stepSample("openamr_MMP.01.00.00.000_Cover_assembly.STEP")));
        if (!tree) {
            return list;
        }
        for (const auto &brep : vngeo::d3::collectBreps(*tree)) {
            if (auto part = sampletest::detectedPart(brep); part && part->hasSheet()) {
                auto node = zorv::GraphNode::create();
                node->workStep().part = std::move(part);
                list.push_back(std::move(node));
            }
        }
        return list;
    }();
    return nodes;
}

void BM_CoverDrawingsOnThePool(benchmark::State &state)
{
    const auto &nodes = coverNodes();
    if (nodes.empty()) {
        state.SkipWithError("no sheet-metal parts in the cover assembly");
        return;
    }
    QThreadPool *pool = QThreadPool::globalInstance();
    const int previous = pool->maxThreadCount();
    pool->setMaxThreadCount(static_cast<int>(state.range(0)));
    std::size_t drawings = 0;
    for (auto _ : state) {
        std::vector<QFuture<vnstd::vector<zorv::backend::MeasurementScene>>> tasks;
        for (const auto &node : nodes) {
            tasks.push_back(QtConcurrent::run(pool, [node] { return zorv::backend::computeTechnicalDrawings(node, 30); }));
        }
        drawings = 0;
        for (auto &task : tasks) {
            drawings += task.result().size();
        }
    }
    pool->setMaxThreadCount(previous);
    state.counters["parts"] = static_cast<double>(nodes.size());
    state.counters["drawings"] = static_cast<double>(drawings);
}
BENCHMARK(BM_CoverDrawingsOnThePool)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
