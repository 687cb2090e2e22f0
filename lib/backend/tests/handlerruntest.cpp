#include "handlerfixture.hpp"

#include "handlerhooks.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vncad/part.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/extrusion.hpp"

#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace handlertest;
using zorv::backend::DocumentGraphHandler;
using zorv::cam::WorkStepType;
using State = zorv::GraphNodeProcessingState;

class HandlerRun : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { folder.write("src/backend_hooks_node_pre_processing.js", processTableScript()); }
    bool threads() const { return GetParam(); }
    ScriptFolder folder{std::string("run") + (GetParam() ? "Threads" : "Inline")
                        + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// A bent part in a fresh graph gets its flat part and its sheet, and all three finish.
TEST_P(HandlerRun, BentPartGetsItsFlatPartAndSheet)
{
    CamStubs stubs(chainServices());
    folder.write("src/backend_hooks_node_post_processing.js",
                 "export function createWorkStep(v) {\n"
                 "    return {processType: 'sheetBending', processId: 'SB', userData: {vertex: v.vertex}};\n}\n");
    auto handler = makeHandler(threads(), folder.locations());
    zorv::DocumentGraph g = graphtest::makeGraph("sheetBending@0");
    const RunRecord r = run(*handler, g);
    ASSERT_EQ(r.finished, std::vector<bool>{true});
    EXPECT_EQ(r.threadSum, 0);
    ASSERT_TRUE(r.last);
    EXPECT_EQ(describe(*r.last), "sheetBending@5 sheetCutting@5 sheet@5 1>0 2>1");
    EXPECT_EQ(r.last, handler->currentGraph());
    const auto &bent = r.last->node(0);
    EXPECT_EQ(bent.processId(), "SB");
    EXPECT_EQ(bent.processType(), zorv::ProcessType::sheetBending);
    EXPECT_TRUE(bent.isInitial());
    EXPECT_FALSE(r.last->node(1).isInitial());
    EXPECT_EQ(bent.stateValue(State::CreateWorkStep), 0);
    // Five states for each part; the sheet without a nesting input skips its nesting and
    // its source states.
    EXPECT_EQ(r.launches, 13);
}

// Without a post hook the node keeps the task's outcome; a rejected createSources value is
// logged and skipped, and the run reports finished once.
TEST_P(HandlerRun, RejectedHookValuesLeaveTheRunGoing)
{
    CamStubs stubs(chainServices());
    folder.write("src/backend_hooks_node_post_processing.js",
                 "export function createSources(v) {\n"
                 "    return {source: {vertex: 99, documentGraph: 'nope'}, deducedDataOfSource: {}};\n}\n");
    auto handler = makeHandler(threads(), folder.locations());
    d3test::LogCapture log("%l|%v");
    const RunRecord r = run(*handler, graphtest::makeGraph("sheetCutting@0"));
    EXPECT_EQ(r.finished, std::vector<bool>{true});
    ASSERT_TRUE(r.last);
    EXPECT_EQ(describe(*r.last), "sheetCutting@5 sheet@5 1>0");
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "error|applyCreateSourcesHookResult(): Invalid user data map submitted. Cannot update "
                         "deduced data"),
              1);
}

TEST_P(HandlerRun, FinishedGraphEndsAtOnce)
{
    auto handler = makeHandler(threads(), folder.locations());
    const RunRecord r = run(*handler, graphtest::makeGraph("sheet sheetCutting", "0>1"));
    EXPECT_EQ(r.finished, std::vector<bool>{true});
    EXPECT_EQ(r.launches, 0);
    // A further run on the same handler ends with its own report.
    QSignalSpy finished(handler.get(), &DocumentGraphHandler::finished);
    zorv::GraphData data;
    data.setUserData({{"project", "p"}});
    handler->onChangeGraphData(data);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(handler->currentGraph()->graphData().userData().value("project"), "p");
}

// A vertex whose source fell back is lowered to what its source allows and redone; a part
// cut from stock keeps its results while the stock nests again (cutting takes nothing from
// the nesting), so a sheet that nests again does not make every part on it anew.
TEST_P(HandlerRun, CappedStatesAreRedone)
{
    struct Row
    {
        const char *name;
        const char *vertices;
        const char *arcs;
        const char *after;
        // The launches: every state of the vertex that fell back, and those of its targets
        // that are done again.
        int launches;
        // Whether the finished target keeps its node (its results) through the run.
        bool targetKept;
    };
    const Row rows[] = {
        // The flat part's UpdateWorkStep and CreateSources, the three states of its new
        // sheet (no nesting input), its own FillFromSources and AfterFillFromSources and
        // the bent part's two.
        {"a bent part whose flat part fell back", "sheetCutting@1 sheetBending", "0>1",
         "sheetCutting@5 sheetBending@5 sheet@5 0>1 2>0", 9, false},
        // The sheet's three states alone.
        {"a cut part whose sheet nests again", "sheet@0 sheetCutting", "0>1", "sheet@5 sheetCutting@5 0>1", 3, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CamStubs stubs(chainServices());
        auto handler = makeHandler(threads(), folder.locations());
        zorv::DocumentGraph g = graphtest::makeGraph(row.vertices, row.arcs);
        markSucceeded(g, 0);
        markSucceeded(g, 1);
        graphtest::changeNode(g, 0, [](zorv::GraphNode &n) { n.setUserData({{"u", 1}}); });
        const zorv::GraphNodeId target = g.node(1).nodeId();
        const RunRecord r = run(*handler, g);
        EXPECT_EQ(r.finished, std::vector<bool>{true});
        ASSERT_TRUE(r.last);
        EXPECT_EQ(describe(*r.last), row.after);
        // No post createWorkStep hook: the source keeps its user data.
        EXPECT_EQ(r.last->node(0).userData().value("u"), 1);
        EXPECT_EQ(r.launches, row.launches);
        EXPECT_EQ(r.last->node(1).nodeId() == target, row.targetKept);
    }
}

// The cut part waits while its target is at CreateSources or before; the sheet's
// UpdateWorkStep waits while any other vertex is.
TEST_P(HandlerRun, TargetsAndSheetRulesHoldVerticesBack)
{
    CamStubs stubs(chainServices());
    auto handler = makeHandler(threads(), folder.locations());
    std::vector<std::string> order;
    QObject::connect(handler.get(), &DocumentGraphHandler::documentGraphChanged, handler.get(),
                     [&](const std::shared_ptr<const zorv::DocumentGraph> &g) { order.push_back(describe(*g)); });
    zorv::DocumentGraph g = graphtest::makeGraph("sheet@1 sheetBending@0", "0>1");
    const RunRecord r = run(*handler, g);
    EXPECT_EQ(r.finished, std::vector<bool>{true});
    // The sheet stayed in UpdateWorkStep until the bent part had passed CreateSources.
    for (const std::string &step : order) {
        if (step.find("sheet@2") != std::string::npos) {
            EXPECT_EQ(step.find("sheetBending@0"), std::string::npos) << step;
            EXPECT_EQ(step.find("sheetBending@1"), std::string::npos) << step;
            EXPECT_EQ(step.find("sheetBending@2"), std::string::npos) << step;
        }
    }
}

// A result whose vertex got a new node while its task ran is dropped; the vertex runs
// again from its new node and the run still ends.
TEST_P(HandlerRun, DroppedResultsDoNotStallTheRun)
{
    CamStubs stubs(chainServices());
    auto handler = makeHandler(threads(), folder.locations());
    RunRecord record;
    QEventLoop loop;
    QObject::connect(handler.get(), &DocumentGraphHandler::finished, &loop, [&](bool ok) {
        record.finished.push_back(ok);
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
    });
    QObject::connect(handler.get(), &DocumentGraphHandler::backgroundThreadChange, &loop,
                     [&](int d) { record.threadSum += d; });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, &loop, [&] {
        handler->startProcessing(std::make_shared<const zorv::DocumentGraph>(graphtest::makeGraph("undefined@0")));
        // The task is in flight (or its result queued): the vertex gets a new node.
        auto n = zorv::GraphNode::createDerived(handler->currentGraph()->node(0));
        n->setProcessingStateField(State::AfterFillFromSources);
        handler->replaceNode(0, std::move(n));
    });
    loop.exec();
    EXPECT_EQ(record.finished, std::vector<bool>{true});
    EXPECT_EQ(record.threadSum, 0);
    ASSERT_TRUE(handler->currentGraph()->allNodesFinished());
    // Finished from AfterFillFromSources, not from a failed CreateWorkStep.
    EXPECT_EQ(handler->currentGraph()->node(0).stateValue(State::AfterFillFromSources), 0);
}

// A recomputed flat part takes the place of the old one and keeps what the user gave it;
// its old sheet, left without targets, goes.
TEST_P(HandlerRun, RecomputedSourceReusesItsVertex)
{
    CamStubs stubs(chainServices());
    auto handler = makeHandler(threads(), folder.locations());
    zorv::DocumentGraph g = graphtest::makeGraph("sheet sheetCutting sheetBending@2", "0>1 1>2");
    for (const vngraph::Vertex v : {0, 1, 2}) {
        markSucceeded(g, v);
    }
    graphtest::changeNode(g, 1, [](zorv::GraphNode &n) {
        n.setUserData({{"keep", 1}});
        n.setGraphNodeAttributes({zorv::ProcessType::laserSheetCutting, "SC"});
    });
    const auto flatRoot = g.node(1).rootId();
    const RunRecord r = run(*handler, g);
    EXPECT_EQ(r.finished, std::vector<bool>{true});
    const auto &result = *handler->currentGraph();
    EXPECT_EQ(canonical(result), "sheetBending@5(sheetCutting@5(sheet@5(););) ");
    ASSERT_EQ(result.vertexCount(), 3U);
    const auto flat = result.vertexFromRootId(flatRoot);
    EXPECT_FALSE(flat); // the vertex carries the new source's root now
    for (const vngraph::Vertex v : result.vertices()) {
        if (result.node(v).workStepType() == WorkStepType::sheetCutting) {
            EXPECT_EQ(result.node(v).userData().value("keep"), 1);
            EXPECT_EQ(result.node(v).graphNodeAttributes().processId, "SC");
        }
    }
}

// The sheet-cutting hook chooses another part's sheet: that sheet is renewed and feeds both
// parts, the part's own sheet goes.
TEST_P(HandlerRun, CutPartMovesToTheSheetTheHookChooses)
{
    CamStubs stubs(chainServices());
    folder.write("src/backend_find_sheet_cutting_source.js",
                 "export function findSheetCuttingSource(v) { return {vertex: 0, documentGraph: 'any'}; }\n");
    auto handler = makeHandler(threads(), folder.locations());
    zorv::DocumentGraph g = graphtest::makeGraph("sheet sheetCutting sheet sheetCutting@0", "0>1 2>3");
    for (const vngraph::Vertex v : {0, 1, 2}) {
        markSucceeded(g, v);
    }
    graphtest::changeNode(g, 3, [](zorv::GraphNode &n) { n.workStep().type = WorkStepType::sheetCutting; });
    const RunRecord r = run(*handler, g);
    EXPECT_EQ(r.finished, std::vector<bool>{true});
    const auto &result = *handler->currentGraph();
    ASSERT_EQ(result.vertexCount(), 3U);
    EXPECT_EQ(canonical(result), "sheetCutting@5(sheet@5();) sheetCutting@5(sheet@5();) ");
    for (const vngraph::Vertex v : result.vertices()) {
        if (result.node(v).workStepType() == WorkStepType::sheet) {
            EXPECT_EQ(result.targets(v).size(), 2U);
        }
    }
}

// Without a hook the new sheet becomes a vertex of its own.
TEST_P(HandlerRun, CutPartWithoutChosenSheetGetsItsOwn)
{
    CamStubs stubs(chainServices());
    auto handler = makeHandler(threads(), folder.locations());
    zorv::DocumentGraph g = graphtest::makeGraph("sheet sheetCutting sheetCutting@0", "0>1");
    markSucceeded(g, 0);
    markSucceeded(g, 1);
    graphtest::changeNode(g, 2, [](zorv::GraphNode &n) { n.workStep().type = WorkStepType::sheetCutting; });
    const RunRecord r = run(*handler, g);
    EXPECT_EQ(r.finished, std::vector<bool>{true});
    EXPECT_EQ(describe(*handler->currentGraph()), "sheet@5 sheetCutting@5 sheetCutting@5 sheet@5 0>1 3>2");
}

// A part of a joining whose assembly is isomorphic to a part in the graph reuses that part's
// vertex; a transform vertex with such an assembly is never taken.
TEST_P(HandlerRun, JoiningReusesAnIsomorphicPart)
{
    zorv::cam::Services s = chainServices();
    const auto chain = s.sourcesForNode;
    s.sourcesForNode = [chain](const zorv::GraphNode &node) {
        if (node.workStepType() != WorkStepType::joining) {
            return chain(node);
        }
        zorv::cam::WorkStepSource d;
        d.workStep.type = WorkStepType::sheetBending;
        d.workStep.inputAssembly = vngeo::d3::Assembly::create();
        return zorv::cam::SourceQueryResult{1, {d}};
    };
    CamStubs stubs(s);
    auto handler = makeHandler(threads(), folder.locations());
    zorv::DocumentGraph g = graphtest::makeGraph("transform sheetBending joining@2");
    for (const vngraph::Vertex v : {0, 1, 2}) {
        markSucceeded(g, v);
        graphtest::changeNode(g, v, [](zorv::GraphNode &n) { n.workStep().inputAssembly = vngeo::d3::Assembly::create(); });
    }
    const RunRecord r = run(*handler, g);
    EXPECT_EQ(r.finished, std::vector<bool>{true});
    const auto &result = *handler->currentGraph();
    EXPECT_EQ(canonical(result), "joining@5(sheetBending@5(sheetCutting@5(sheet@5();););) transform@5() ");
    EXPECT_TRUE(result.findArc(1, 2));
}

INSTANTIATE_TEST_SUITE_P(Modes, HandlerRun, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Threads" : "Inline"; });

// Results change the graph in launch order in both modes: single-thread mode delivers
// after the launching call returns; on the pool a task that ends before an earlier one
// (the slow first vertex here) waits for it, so the graph is the same on any number of
// threads.
TEST(HandlerDispatch, DeliveryOrder)
{
    zorv::cam::Services s = chainServices();
    std::atomic<int> calls{0};
    s.createWorkStep = [&calls](const zorv::cam::WorkStep &input, WorkStepType t,
                                const std::optional<zorv::cam::CreateWorkStepOptions> &) {
        // The first vertex's task is slow.
        if (input.type == WorkStepType::sheetBending && t == WorkStepType::sheetBending) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ++calls;
        zorv::cam::WorkStepReply reply;
        reply.status = 0;
        return reply;
    };
    CamStubs stubs(s);
    ScriptFolder folder("dispatchOrder");
    folder.write("src/backend_hooks_node_pre_processing.js", processTableScript());
    for (const bool threads : {false, true}) {
        SCOPED_TRACE(threads);
        auto handler = makeHandler(threads, folder.locations());
        std::vector<zorv::cam::WorkStepType> delivered;
        QObject::connect(handler.get(), &DocumentGraphHandler::documentGraphChanged, handler.get(),
                         [&](const std::shared_ptr<const zorv::DocumentGraph> &g) {
                             for (const auto v : g->vertices()) {
                                 if (g->node(v).processingState() == State::Finished
                                     && std::find(delivered.begin(), delivered.end(), g->node(v).workStepType())
                                            == delivered.end()) {
                                     delivered.push_back(g->node(v).workStepType());
                                 }
                             }
                         });
        calls = 0;
        const RunRecord r = run(*handler, graphtest::makeGraph("sheetBending@0 tube@0"));
        EXPECT_EQ(r.finished, std::vector<bool>{true});
        const std::vector<WorkStepType> launchOrder{WorkStepType::sheetBending, WorkStepType::tube};
        EXPECT_EQ(delivered, launchOrder);
    }
}

// A task under way holds no reference to its handler. A handler dropped while one runs (a
// change whose wait has ended) is destroyed at once, in its own thread, and the task's
// result goes nowhere. Had the task kept it, the handler would be destroyed in the pool
// thread, hook engine and all, while its own thread may still be delivering events to it.
TEST(HandlerDispatch, DroppedHandlerGoesInItsOwnThreadWhileItsTaskRuns)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    zorv::cam::Services s = chainServices();
    s.createWorkStep = [&](const zorv::cam::WorkStep &, WorkStepType,
                           const std::optional<zorv::cam::CreateWorkStepOptions> &) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return zorv::cam::WorkStepReply{};
    };
    CamStubs stubs(s);
    ScriptFolder folder("droppedHandler");
    folder.write("src/backend_hooks_node_pre_processing.js", processTableScript());
    auto handler = makeHandler(true, folder.locations());
    QThread *destroyedIn = nullptr;
    int destructions = 0;
    QObject::connect(handler.get(), &QObject::destroyed, [&] {
        destroyedIn = QThread::currentThread();
        ++destructions;
    });
    const std::weak_ptr<DocumentGraphHandler> watched = handler;
    handler->startProcessing(std::make_shared<const zorv::DocumentGraph>(graphtest::makeGraph("sheetBending@0")));
    {
        std::unique_lock lock(mutex);
        // A bound for a broken launch only: the task starts at once on an idle pool.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return entered; }));
    }
    handler.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(destroyedIn, QThread::currentThread());
    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    QThreadPool::globalInstance()->waitForDone();
    // The finished task's messenger finds no receiver and goes.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destructions, 1);
    EXPECT_EQ(destroyedIn, QThread::currentThread());
}

// Whoever drops the last reference, the handler is destroyed in its own thread: from another
// thread it waits for the next deferred deletions there.
TEST(HandlerDispatch, LastReferenceDroppedElsewhereDestroysInTheHandlersThread)
{
    auto handler = makeHandler(true, {});
    QThread *destroyedIn = nullptr;
    QObject::connect(handler.get(), &QObject::destroyed, [&] { destroyedIn = QThread::currentThread(); });
    std::thread([last = std::move(handler)]() mutable { last.reset(); }).join();
    EXPECT_EQ(destroyedIn, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyedIn, QThread::currentThread());
}

TEST(HandlerDispatch, InlineResultsArriveThroughTheEventLoop)
{
    CamStubs stubs(chainServices());
    auto handler = makeHandler(false, {});
    int delivered = 0;
    QObject::connect(handler.get(), &DocumentGraphHandler::backgroundThreadChange, handler.get(), [&](int d) {
        delivered += d < 0 ? 1 : 0;
    });
    handler->startProcessing(std::make_shared<const zorv::DocumentGraph>(graphtest::makeGraph("undefined@0")));
    EXPECT_EQ(delivered, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 1);
    // No messenger is left behind once delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A 100 x 60 x 2 plate with three round holes, extruded through the kit layer.
std::shared_ptr<const vngeo::d3::Assembly> plateWithHoles()
{
    using vngeo::d2::Segment;
    std::vector<vngeo::d2::Polygon> holes;
    for (const auto &[x, y] : {std::pair{20.0, 15.0}, {80.0, 15.0}, {50.0, 40.0}}) {
        holes.emplace_back(std::vector<Segment>{
            Segment({x + 4, y}, {x - 4, y}, {x, y}, Segment::Type::arcCw),
            Segment({x - 4, y}, {x + 4, y}, {x, y}, Segment::Type::arcCw)});
    }
    return vngeo::d3::assemblyFromIop({vngeo::d2::createRectangle(0, 0, 100, 60), std::move(holes)}, "plate", 2);
}

// A plate in a fresh graph goes through the real part detection and creation dispatch:
// every candidate is offered the detected sheet-metal part in priority order, and the
// first reply with a status other than 0 gives the vertex its type; when none has one,
// the vertex fails its creation.
TEST_P(HandlerRun, PlateReachesTheCreatorsWithItsPart)
{
    const auto plate = plateWithHoles();
    std::mutex mutex;
    std::vector<std::vector<WorkStepType>> detections;
    std::shared_ptr<const vncad::Part> detected;
    struct Attempt
    {
        WorkStepType target;
        std::shared_ptr<const vncad::Part> part;
        int status;
    };
    std::vector<Attempt> attempts;
    const zorv::cam::Services real = zorv::cam::defaultServices();
    zorv::cam::Services s;
    s.partForCandidates = [&](const std::shared_ptr<const vngeo::d3::Assembly> &assembly,
                              const std::vector<WorkStepType> &candidates, const std::string &partName) {
        auto found = real.partForCandidates(assembly, candidates, partName);
        const std::lock_guard lock(mutex);
        if (assembly == plate) {
            detections.push_back(candidates);
            detected = found.part;
        }
        return found;
    };
    s.createWorkStep = [&](const zorv::cam::WorkStep &input, WorkStepType t,
                           const std::optional<zorv::cam::CreateWorkStepOptions> &options) {
        zorv::cam::WorkStepReply reply = real.createWorkStep(input, t, options);
        const std::lock_guard lock(mutex);
        if (input.inputAssembly == plate) {
            attempts.push_back({t, input.part, reply.status});
        }
        return reply;
    };
    CamStubs stubs(s);
    auto handler = makeHandler(threads(), folder.locations());
    zorv::DocumentGraph g = graphtest::makeGraph("undefined@0");
    graphtest::changeNode(g, 0, [&](zorv::GraphNode &n) { n.workStep().inputAssembly = plate; });
    const RunRecord r = run(*handler, g);
    ASSERT_EQ(r.finished, std::vector<bool>{true});

    ASSERT_EQ(detections.size(), 1U);
    EXPECT_NE(std::find(detections[0].begin(), detections[0].end(), WorkStepType::sheetCutting),
              detections[0].end());
    ASSERT_TRUE(detected);
    EXPECT_TRUE(detected->hasSheet());
    EXPECT_EQ(detected->brep(), plate->brep());

    // The types of the test's process table in priority order, tried until one is made.
    const std::vector<WorkStepType> order{WorkStepType::sheet, WorkStepType::sheetCutting, WorkStepType::sheetBending,
                                          WorkStepType::userDefined, WorkStepType::undefined};
    ASSERT_FALSE(attempts.empty());
    ASSERT_LE(attempts.size(), order.size());
    const Attempt &last = attempts.back();
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        EXPECT_EQ(attempts[i].target, order[i]);
        EXPECT_EQ(attempts[i].part, detected);
        if (i + 1 < attempts.size()) {
            EXPECT_EQ(attempts[i].status, 0);
        }
    }
    // A plain sheet is never made from a part.
    EXPECT_EQ(attempts[0].status, 0);
    const zorv::GraphNode &vertex = handler->currentGraph()->node(0);
    if (last.status != 0) {
        EXPECT_EQ(vertex.workStepType(), last.target);
        EXPECT_EQ(vertex.stateValue(State::CreateWorkStep), last.status == 1 ? 0 : 1);
    } else {
        EXPECT_EQ(attempts.size(), order.size());
        EXPECT_EQ(vertex.processingState(), State::Finished);
        EXPECT_EQ(vertex.stateValue(State::CreateWorkStep), 2);
    }
}

// The same run with and without threads gives the same final graph.
TEST(HandlerDispatch, SameGraphWithAndWithoutThreads)
{
    CamStubs stubs(chainServices());
    ScriptFolder folder("sameGraph");
    folder.write("src/backend_hooks_node_pre_processing.js", processTableScript());
    std::string results[2];
    for (const bool threads : {false, true}) {
        auto handler = makeHandler(threads, folder.locations());
        const RunRecord r = run(*handler, graphtest::makeGraph("sheetBending@0 sheetBending@0 tube@0"));
        ASSERT_EQ(r.finished, std::vector<bool>{true});
        results[threads] = canonical(*handler->currentGraph());
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], "sheetBending@5(sheetCutting@5(sheet@5(););) sheetBending@5(sheetCutting@5(sheet@5(););) "
                          "tube@5() ");
}

} // namespace
