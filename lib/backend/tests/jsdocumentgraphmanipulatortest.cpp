// The graph manipulator on its own: the order of its meta-object, the wait of a change,
// the graph values it passes on, and the resolution of vertex objects.

#include "handlerfixture.hpp"
#include "scriptobjectharness.hpp"

#include "scriptconversionimpl.hpp"
#include "scripting/jsdocumentgraphmanipulator.hpp"
#include "undohistory.hpp"

#include "zorvbase/graph/documentgraph.hpp"
#include "zorvbase/graph/graphnode.hpp"
#include "zorvbase/graph/workstep.hpp"

#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using zorv::backend::JsDocumentGraphManipulator;
using GraphPointer = std::shared_ptr<const zorv::DocumentGraph>;

struct Manipulator : scripttest::ScriptObjectHarness<JsDocumentGraphManipulator>
{
    Manipulator() { handlertest::app(); }
};

TEST(GraphManipulator, MethodIndicesAreInterface)
{
    Manipulator m;
    const QMetaObject *meta = m.object.metaObject();
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 65);
    struct Row
    {
        int index;
        const char *name;
        QMetaMethod::MethodType type;
    };
    const std::vector<Row> rows{{0, "backgroundThreadChange", QMetaMethod::Signal},
                                {4, "throwErrorSignal", QMetaMethod::Signal},
                                {5, "addDocumentGraph", QMetaMethod::Signal},
                                {17, "deleteReducibleGraphComponent", QMetaMethod::Signal},
                                {25, "changeThickness", QMetaMethod::Signal},
                                {26, "eventLoopQuit", QMetaMethod::Signal},
                                {27, "onInternalTablesChanged", QMetaMethod::Slot},
                                {30, "onDocumentGraphChanged", QMetaMethod::Slot},
                                {32, "onRedoPossible", QMetaMethod::Slot},
                                {33, "clear", QMetaMethod::Method},
                                {34, "add", QMetaMethod::Method},
                                {41, "setMaxHistorySize", QMetaMethod::Method},
                                {53, "deleteReducibleComponent", QMetaMethod::Method},
                                {60, "injectNode", QMetaMethod::Method},
                                {64, "setCommands", QMetaMethod::Method}};
    for (const auto &row : rows) {
        const QMetaMethod method = meta->method(meta->methodOffset() + row.index);
        EXPECT_EQ(method.name().toStdString(), row.name) << row.index;
        EXPECT_EQ(method.methodType(), row.type) << row.index;
    }
    EXPECT_EQ(meta->superClass(), &QObject::staticMetaObject);
}

TEST(GraphManipulator, StartsEmptyWithHistoryOfOne)
{
    Manipulator m;
    ASSERT_TRUE(m.object.workingGraph());
    EXPECT_EQ(m.object.workingGraph()->vertexCount(), 0u);
    EXPECT_EQ(m.object.workingGraph()->graphData().structureVersion(), 2u);
    EXPECT_EQ(m.object.history().maxHistorySize(), 1u);
    EXPECT_FALSE(m.object.undoImpl());
}

// On the empty graph the handler reports `finished` while the scope opens; that report
// must not end the wait, or the command would run after the call returned (or never).
TEST(GraphManipulator, FinishedBeforeTheWaitDoesNotEndIt)
{
    Manipulator m;
    EXPECT_TRUE(m.object.changeGraphUserDataImpl({{QStringLiteral("k"), 1}}));
    EXPECT_EQ(m.object.workingGraph()->graphData().userData().value(QStringLiteral("k")).toInt(), 1);
}

// A new node goes through several processing states: each graph value reported on the way
// becomes the working graph and is passed on in order; the last one stays.
TEST(GraphManipulator, IntermediateGraphsArePassedOnInOrder)
{
    Manipulator m;
    std::vector<GraphPointer> seen;
    QObject::connect(&m.object, &JsDocumentGraphManipulator::documentGraphChanged,
                     [&](const GraphPointer &g) { seen.push_back(g); });
    QSignalSpy spy(&m.object, &JsDocumentGraphManipulator::documentGraphChanged);
    m.object.history().onSetMaxSize(0);
    const auto vertex = m.object.addNodeWrapper(zorv::ProcessType::manufacturing, QStringLiteral("p"), false);
    EXPECT_EQ(m.takeErrors(), "");
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(spy.count(), static_cast<int>(seen.size()));
    EXPECT_EQ(seen.back(), m.object.workingGraph());
    EXPECT_EQ(seen.front()->vertexCount(), 0u);
    EXPECT_EQ(seen.back()->vertexCount(), 1u);
    EXPECT_TRUE(seen.back()->allNodesFinished());
    EXPECT_TRUE(vertex.isValid(m.object.workingGraph()));
    // The history holds the empty graph and the finished one: undo goes back to the empty one.
    EXPECT_TRUE(m.object.undoImpl());
    EXPECT_EQ(m.object.workingGraph()->vertexCount(), 0u);
    EXPECT_TRUE(m.object.redoImpl());
    EXPECT_EQ(m.object.workingGraph(), seen.back());
}

TEST(GraphManipulator, VertexObjectsOfAnEarlierValueDoNotResolve)
{
    Manipulator m;
    const auto vertex = m.object.addNodeWrapper(zorv::ProcessType::undefined, QString(), false);
    ASSERT_TRUE(m.object.nodeFromVertexObject(vertex));
    EXPECT_TRUE(m.object.changeGraphUserDataImpl({}));
    EXPECT_FALSE(m.object.nodeFromVertexObject(vertex));
    EXPECT_EQ(m.object.nodeIdFromVertexObject(vertex).value(), 0xFFFFFFFFu);
    zorv::backend::VertexObject outOfRange{7, zorv::backend::documentGraphKey(m.object.workingGraph())};
    EXPECT_FALSE(m.object.nodeFromVertexObject(outOfRange));
}

// A closed scope leaves no connection: the next change reaches only its own handler, so
// each command is carried out once.
TEST(GraphManipulator, EachChangeReachesOneHandler)
{
    Manipulator m;
    m.object.history().onSetMaxSize(0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(m.object.addNodeWrapper(zorv::ProcessType::undefined, QString(), false).vertex,
                  std::numeric_limits<std::uint64_t>::max());
    }
    EXPECT_EQ(m.object.workingGraph()->vertexCount(), 3u);
}

// A representation without a contour is refused by the handler, which then finishes
// without success: the failure found before the wait and the input that was sent are both
// still reported.
TEST(GraphManipulator, AddReportsEveryInputWhenTheHandlerFails)
{
    Manipulator m;
    const auto representation = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    const QVariant handle = zorv::backend::toQVariant(m.referencer, representation);
    QVariantList inputs = scripttest::js(R"([{"type": "undefined", "content": {}}])").toList();
    inputs.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("twoDimRep")},
                              {QStringLiteral("content"),
                               QVariantMap{{QStringLiteral("twoDimRep"), handle},
                                           {QStringLiteral("thickness"), 0.0},
                                           {QStringLiteral("name"), QString()},
                                           {QStringLiteral("id"), QStringLiteral("rep")}}}});
    const QVariantList results = m.object.add(inputs).toList();
    EXPECT_EQ(m.takeErrors(), "");
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].toMap().value(QStringLiteral("status")).toString(), QStringLiteral("unsupportedFormat"));
    EXPECT_EQ(results[1].toMap().value(QStringLiteral("id")).toString(), QStringLiteral("rep"));
    EXPECT_EQ(results[1].toMap().value(QStringLiteral("status")).toString(), QStringLiteral("undefinedError"));
    EXPECT_TRUE(results[1].toMap().value(QStringLiteral("vertices")).toList().isEmpty());
}

} // namespace
