// The packaging fill reached through the handler's task with the real work steps: the
// hook's package, limit and masses and the sources' multiplicities arrive at the fill,
// and its packages or its refusal settle the vertex.

#include "handlerfixture.hpp"

#include "handlertasks.hpp"
#include "nest3fixtures.hpp"

#include <QJSEngine>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using zorv::cam::WorkStepType;
using State = zorv::GraphNodeProcessingState;
using Packaging = zorv::cam::WorkStepDataContent<WorkStepType::packaging>;

TEST(HandlerPackaging, HookInputReachesTheFill)
{
    (void)handlertest::app();
    QJSEngine engine;
    struct Row
    {
        const char *name;
        const char *hook;
        bool packed;
    };
    // The package's corners are widened to whole millimetres: 0 to 100 on every axis.
    const std::vector<Row> rows{
        {"both sources packed",
         "({package: {lower: {entries: [0.4, 0, 0]}, upper: {entries: [99.6, 100, 100]}}, maxWeight: 5, "
         "masses: [1.5, 2]})",
         true},
        {"a source above the limit",
         "({package: {lower: {entries: [0, 0, 0]}, upper: {entries: [100, 100, 100]}}, maxWeight: 5, "
         "masses: [1.5, 6]})",
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        zorv::DocumentGraph g = graphtest::makeGraph("userDefined*3 userDefined*2 packaging@3", "0>2 1>2");
        for (const vngraph::Vertex v : {0, 1}) {
            handlertest::markSucceeded(g, v);
            graphtest::changeNode(g, v, [v](zorv::GraphNode &n) {
                n.workStep().assembly = nest3test::boxPart(40, 30 + 10 * v, 20, {}, "box" + std::to_string(v));
            });
        }
        const QVariant hook = engine.evaluate(QString::fromUtf8(row.hook)).toVariant();
        const auto result = zorv::backend::fillFromSourcesTask(2, g, hook);
        const zorv::GraphNode &node = *result.newNode;
        const auto &data = std::get<Packaging>(node.workStep().data);
        if (!row.packed) {
            EXPECT_EQ(node.processingState(), State::Finished);
            EXPECT_EQ(node.stateData(State::FillFromSources), zorv::cam::singleIndicator(WorkStepType::packaging, 2));
            EXPECT_EQ(data.containerCount, -1);
            continue;
        }
        EXPECT_EQ(node.processingState(), State::AfterFillFromSources);
        ASSERT_GT(data.containerCount, 0);
        EXPECT_EQ(data.containerWeights.size(), static_cast<std::size_t>(data.containerCount));
        EXPECT_EQ(node.workStep().assembly->subAssemblyCount(), static_cast<std::size_t>(data.containerCount));
        // Imported three and two times: the sources' multiplicities.
        EXPECT_DOUBLE_EQ(std::accumulate(data.containerWeights.begin(), data.containerWeights.end(), 0.0),
                         1.5 * 3 + 2 * 2);
    }
}

} // namespace
