// Adding a document graph: the merge, the migrations of older structures (native and
// through the script library's import hooks), the processing and the reported roots.

#include "handlerfixture.hpp"

#include "graphmigrations.hpp"
#include "hookscriptengine.hpp"

#include "vngeo/d2/polygon.hpp"

#include <boost/graph/adjacency_list.hpp>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace handlertest;
using zorv::GraphNodeRootId;
using zorv::ProcessType;
using zorv::backend::DocumentGraphHandler;
using zorv::cam::WorkStepType;
using State = zorv::GraphNodeProcessingState;
using GraphValue = std::shared_ptr<const zorv::DocumentGraph>;

// Nodes as the current program makes them: the process type of their work step, sheets
// with their content.
zorv::DocumentGraph currentForm(zorv::DocumentGraph g)
{
    // The graph came in by value, so the caller's graph keeps its old nodes and only the returned
    // one is changed.
    for (const vngraph::Vertex v : g.vertices()) {
        graphtest::changeNode(g, v, [](zorv::GraphNode &n) {
            switch (n.workStepType()) {
            case WorkStepType::sheet:
                n.setProcessType(ProcessType::sheet);
                // Without a content of its own a sheet would count as an older node, and
                // updateMissingSheetContents would replace it with a new version.
                n.setWorkStepSpecificData(zorv::WorkStepSpecificContent<WorkStepType::sheet>{});
                break;
            case WorkStepType::sheetCutting:
                n.setProcessType(ProcessType::sheetCutting);
                break;
            case WorkStepType::joining:
                n.setProcessType(ProcessType::joining);
                break;
            case WorkStepType::userDefinedBase:
                n.setProcessType(ProcessType::userDefinedBaseType);
                break;
            // Work steps not named above keep the process type they came with.
            default:
                break;
            }
        });
    }
    return g;
}

// Each call makes a new shared value. Tests keep the pointer when they want to see whether the
// handler still holds that very graph or has made another.
GraphValue valueOf(zorv::DocumentGraph g)
{
    return std::make_shared<const zorv::DocumentGraph>(std::move(g));
}

// What one add produced: the handler's signals in the order of arrival, the reported ids with
// their roots, and the log lines. The sequence holds changed, result, and finished:1 or
// finished:0.
struct Added
{
    std::vector<std::string> sequence;
    // Graph changes that the hook engine signalled beyond those the handler passed on.
    int internalSignals = 0;
    std::vector<std::pair<QString, std::vector<GraphNodeRootId>>> results;
    std::vector<std::string> log;
};

// Starts the handler on `current`, adds `given` and records until the first finished.
Added add(DocumentGraphHandler &handler, const GraphValue &current, const GraphValue &given)
{
    // The start comes before the signals are connected and the log is captured, so what is
    // signalled or logged during this call does not enter the record.
    handler.startProcessing(current);
    Added r;
    // Lines take the form level, bar, message, as in error|updateUserData(): and so on. The tests
    // compare whole lines or the error| prefix, so they depend on this pattern.
    d3test::LogCapture log("%l|%v");
    QEventLoop loop;
    int engineSignals = 0;
    int handlerSignals = 0;
    std::vector<QMetaObject::Connection> c;
    // The loop runs on for 30 ms after finished, because the result signal comes later than
    // finished. Quitting at once would lose it from the sequence.
    c.push_back(QObject::connect(&handler, &DocumentGraphHandler::finished, &loop, [&](bool ok) {
        r.sequence.push_back(ok ? "finished:1" : "finished:0");
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
    }));
    c.push_back(QObject::connect(&handler, &DocumentGraphHandler::documentGraphChanged, &loop, [&](const auto &) {
        r.sequence.emplace_back("changed");
        ++handlerSignals;
    }));
    c.push_back(QObject::connect(handler.hookEngine(), &zorv::backend::HookScriptEngine::documentGraphChanged, &loop,
                                 [&](const auto &) { ++engineSignals; }));
    // The roots are copied into a standard vector, which outlives the signal and can be compared
    // with rootsOf().
    c.push_back(QObject::connect(&handler, &DocumentGraphHandler::addResult, &loop,
                                 [&](const QString &id, const vnstd::vector<GraphNodeRootId> &roots) {
                                     r.sequence.emplace_back("result");
                                     r.results.emplace_back(id, std::vector<GraphNodeRootId>(roots.begin(), roots.end()));
                                 }));
    // An upper limit of 20 seconds: if finished does not come, the loop still ends, and the test
    // fails on a sequence without it.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // The zero timer starts the add from within the running loop, so even a finished sent at once
    // finds the loop running.
    QTimer::singleShot(0, &loop, [&] { handler.onAddDocumentGraph(given, "doc"); });
    loop.exec();
    // The lambdas refer to locals of this function, while the handler lives on in the caller, so
    // the connections are cut before returning.
    for (const auto &x : c) {
        QObject::disconnect(x);
    }
    // With four signals from the engine and one from the handler this gives 3, the number a
    // complete add is expected to show.
    r.internalSignals = engineSignals - handlerSignals;
    r.log = log.lines();
    return r;
}

// Keys come out in sorted order and without spaces, so the expected texts in the tests must list
// their keys alphabetically.
std::string json(const QVariantMap &map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact).toStdString();
}

// Keeps the order of the given vertices, and the comparison with the reported roots depends on
// that order. The vertices are indices into g, which for a merged graph means the merged
// numbering.
std::vector<GraphNodeRootId> rootsOf(const zorv::DocumentGraph &g, const std::vector<vngraph::Vertex> &vertices)
{
    std::vector<GraphNodeRootId> roots;
    for (const vngraph::Vertex v : vertices) {
        roots.push_back(g.node(v).rootId());
    }
    return roots;
}

// Gives each test a script folder of its own with a simple user data merge and import hooks that
// answer with empty lists. Tests overwrite these files before they make their handler when they
// need other answers.
class HandlerAddGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Object.assign lets later arguments win, so on a shared key the value of toExtend stays
        // and toMerge only adds what is missing. The merge tests rely on this when the current
        // graph keeps its own value.
        folder.write("lib/userdata_utils.js",
                     "export function mergeUserData(toExtend, toMerge) {\n"
                     "    return Object.assign({}, toMerge, toExtend);\n}\n");
        // The handler's own steps, without the library's migrations (tested on their own).
        folder.write("src/backend_hooks_import.js", "export function updateUserData() { return []; }\n"
                                                    "export function migrateSheetFilterSheetIds() { return []; }\n"
                                                    "export function updateDeducedData() { return []; }\n");
    }
    // The folder name contains the name of the running test, which keeps the tests' scripts apart.
    ScriptFolder folder{std::string("addgraph") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Compares pointers: adding to an empty graph without anything to migrate makes no copy, and the
// handler ends up with the given value itself.
TEST_F(HandlerAddGraph, IntoAnEmptyHandlerTheGivenValueBecomesCurrent)
{
    // Vertices are numbered in the order of the first text, and the second gives the arcs between
    // them. Here sheet 0 feeds part 1 and sheet 2 feeds part 3, and the roots of 1 and 3 are the
    // ones reported.
    zorv::DocumentGraph given = currentForm(graphtest::makeGraph("sheet sheetCutting*1 sheet sheetCutting*2", "0>1 2>3"));
    given.graphData().setUserData({{"a", 1}});
    given.graphData().setStructureVersion(1);
    const GraphValue value = valueOf(given);
    auto handler = makeHandler(false, folder.locations());
    const Added r = add(*handler, valueOf(zorv::DocumentGraph{}), value);
    EXPECT_EQ(handler->currentGraph(), value);
    // After the merge, and after the two steps that always yield a value.
    EXPECT_EQ(r.internalSignals, 3);
    EXPECT_EQ(r.sequence, (std::vector<std::string>{"changed", "finished:1", "result"}));
    ASSERT_EQ(r.results.size(), 1U);
    EXPECT_EQ(r.results[0].first, "doc");
    EXPECT_EQ(r.results[0].second, rootsOf(*value, {1, 3}));
}

// The given vertices are placed behind the current ones, and user data and structure version are
// combined. The handler is made anew for each case, while the current graph is reused with another
// version.
TEST_F(HandlerAddGraph, MergedGraphs)
{
    zorv::DocumentGraph current = currentForm(graphtest::makeGraph("sheet sheetCutting*1", "0>1"));
    current.graphData().setUserData({{"a", 1}, {"shared", "current"}});
    struct Case
    {
        const char *name;
        std::uint32_t currentVersion;
        std::uint32_t givenVersion;
        const char *givenVertices;
        const char *givenArcs;
        // The version expected after the merge. In both rows it is the lower one: 2 and 0 give 0,
        // 1 and 2 give 1.
        std::uint32_t version;
        // Vertices in the numbering of the merged graph. The given part is vertex 1 there and
        // follows two current vertices, so it is listed as 3.
        std::vector<vngraph::Vertex> reported;
    };
    const Case cases[] = {
        {"an empty graph", 2, 0, "", "", 0, {}},
        {"a newer graph", 1, 2, "sheet sheetCutting*3", "0>1", 1, {3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        current.graphData().setStructureVersion(c.currentVersion);
        zorv::DocumentGraph given = currentForm(graphtest::makeGraph(c.givenVertices, c.givenArcs));
        given.graphData().setUserData({{"b", 2}, {"shared", "given"}});
        given.graphData().setStructureVersion(c.givenVersion);
        auto handler = makeHandler(false, folder.locations());
        const Added r = add(*handler, valueOf(current), valueOf(given));
        const auto &result = *handler->currentGraph();
        // Stops the case when the count is wrong, because the loop below reaches into the result
        // by offset.
        ASSERT_EQ(result.vertexCount(), current.vertexCount() + given.vertexCount());
        EXPECT_EQ(result.arcCount(), current.arcCount() + given.arcCount());
        // With two current vertices, given vertex 0 is found at 2 and given vertex 1 at 3.
        for (const vngraph::Vertex v : given.vertices()) {
            // The given nodes themselves, not copies.
            EXPECT_EQ(result[v + current.vertexCount()], given[v]);
        }
        // The key shared is set on both sides and keeps the current graph's value; a and b come
        // from one side each.
        EXPECT_EQ(result.graphData().userData(),
                  (zorv::UserData{{"a", 1}, {"b", 2}, {"shared", "current"}}));
        EXPECT_EQ(result.graphData().structureVersion(), c.version);
        // A result is signalled even when the added graph is empty; its list of roots is then
        // empty too.
        ASSERT_EQ(r.results.size(), 1U);
        EXPECT_EQ(r.results[0].second, rootsOf(result, c.reported));
        EXPECT_EQ(r.internalSignals, 3);
    }
}

// Covers two special inputs in one graph: parallel arcs, which are joined into one, and a node
// whose root the current graph already has, which is taken over but not reported.
TEST_F(HandlerAddGraph, ArcsTwiceAndRootsKnownBefore)
{
    const zorv::DocumentGraph current = currentForm(graphtest::makeGraph("sheet sheetCutting*1", "0>1"));
    // The given graph holds two arcs 0 -> 1 (the second with one occurrence) and a new
    // version of the current graph's product, under its root.
    zorv::DocumentGraph given = currentForm(graphtest::makeGraph("sheet sheetCutting*1"));
    // The occurrence on the second arc is this same assembly, so both nodes of the arc get it as
    // their input assembly.
    const std::shared_ptr<const vngeo::d3::Assembly> occurrence = vngeo::d3::Assembly::create();
    for (const vngraph::Vertex v : {0, 1}) {
        graphtest::changeNode(given, v, [&occurrence](auto &n) { n.workStep().inputAssembly = occurrence; });
    }
    // The arcs go straight into the adjacency list, which leaves them parallel; the count of 2
    // below confirms that the graph really starts out with both.
    boost::add_edge(0, 1, zorv::ArcData{}, given.adjacencyList());
    boost::add_edge(0, 1, zorv::ArcData{{{occurrence}}}, given.adjacencyList());
    ASSERT_EQ(given.arcCount(), 2U);
    // The derived node is a new version that keeps its root. It is vertex 2 of the given graph and
    // so becomes vertex 4 behind the two current ones.
    const vngraph::Vertex again = given.addVertex(zorv::GraphNode::createDerived(current.node(1)));
    ASSERT_EQ(again, 2U);
    auto handler = makeHandler(false, folder.locations());
    const Added r = add(*handler, valueOf(current), valueOf(given));
    const auto &result = *handler->currentGraph();
    // One arc comes from the current graph and one from the joined pair, where plain copying would
    // give three.
    EXPECT_EQ(result.arcCount(), 2U);
    ASSERT_TRUE(result.arcData(2, 3));
    // The joined arc keeps the occurrence of the second arc although the first had none.
    EXPECT_EQ(result.arcData(2, 3)->individualSources.size(), 1U);
    // Vertex 4 carries a root that had no target before: not reported.
    ASSERT_EQ(r.results.size(), 1U);
    EXPECT_EQ(r.results[0].second, rootsOf(result, {3}));
}

// A refused add sends finished with false and nothing else: no change and no result. The handler
// must still hold the same pointer as before, not an equal graph.
TEST_F(HandlerAddGraph, RefusedAdds)
{
    const zorv::DocumentGraph current = currentForm(graphtest::makeGraph("sheet sheetCutting*1", "0>1"));
    struct Case
    {
        const char *name;
        GraphValue given;
    };
    // A sheet that feeds nothing makes the merged graph inconsistent.
    const Case cases[] = {{"no graph", nullptr}, {"inconsistent", valueOf(currentForm(graphtest::makeGraph("sheet")))}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto handler = makeHandler(false, folder.locations());
        // Kept in a variable because the check at the end compares with this pointer.
        const GraphValue before = valueOf(current);
        const Added r = add(*handler, before, c.given);
        EXPECT_EQ(r.sequence, std::vector<std::string>{"finished:0"});
        EXPECT_EQ(handler->currentGraph(), before);
    }
}

// ---- native migration steps

zorv::cam::TwoDimRepresentation square(bool clockwise)
{
    using vngeo::d2::Segment;
    // A square of side 10 that runs counterclockwise, the orientation the migration leaves alone.
    vngeo::d2::Path path{Segment(0, 0, 10, 0), Segment(10, 0, 10, 10), Segment(10, 10, 0, 10), Segment(0, 10, 0, 0)};
    if (clockwise) {
        // The same corners in the opposite direction, which the migration has to turn round.
        path = {Segment(0, 0, 0, 10), Segment(0, 10, 10, 10), Segment(10, 10, 10, 0), Segment(10, 0, 0, 0)};
    }
    zorv::cam::TwoDimRepresentation rep;
    // One contour with its outline and an empty second part, so the area is the full 100.
    rep.innerOuterPolygons.push_back({vngeo::d2::Polygon(path), {}});
    return rep;
}

// Shows the two ways in which a step says that it changed nothing. Four steps return a null
// pointer, and the last two return the very value they were given. Callers have to handle both.
TEST(GraphMigrations, NothingToChange)
{
    for (const GraphValue &g : {valueOf(zorv::DocumentGraph{}),
                                valueOf(currentForm(graphtest::makeGraph("sheet sheetCutting*1", "0>1")))}) {
        EXPECT_FALSE(zorv::backend::updateWorkStepDataTypes(g));
        EXPECT_FALSE(zorv::backend::updateMissingSheetContents(g));
        EXPECT_FALSE(zorv::backend::updateTwoDimRepOrientations(g));
        EXPECT_FALSE(zorv::backend::updateUnmarkedImportNodes(g));
        EXPECT_EQ(zorv::backend::updateInconsistentProcessTypes(g), g);
        EXPECT_EQ(zorv::backend::updateIncompleteSheetNodes(g), g);
    }
}

// Runs the step on the graph and gives the result with, for each vertex, whether its node
// is a new version of the old one ("new") or the same ("same").
std::pair<GraphValue, std::string> migrated(const std::function<GraphValue(const GraphValue &)> &step,
                                            const zorv::DocumentGraph &g)
{
    // Held here so that the nodes of the result can be compared with those the step was given.
    const GraphValue before = valueOf(g);
    const GraphValue after = step(before);
    std::string versions;
    // A step that returned null leaves the text empty, so callers check the graph first where null
    // is possible.
    if (after) {
        for (const vngraph::Vertex v : after->vertices()) {
            // A new version of a node must stay under the root of the old one, whatever the step
            // changes.
            EXPECT_EQ(after->node(v).rootId(), before->node(v).rootId());
            // A changed node id marks a new version. For two vertices of which the first was
            // replaced, the text is: new same.
            versions += (versions.empty() ? "" : " ") + std::string(after->node(v).nodeId() == before->node(v).nodeId() ? "same" : "new");
        }
    }
    return {after, versions};
}

// Each block mixes nodes that need the step with nodes that do not, so the text of versions shows
// both that the right nodes change and that the others are left as they are.
TEST(GraphMigrations, EachStepChangesWhatItNames)
{
    {
        SCOPED_TRACE("work-step data of another type");
        zorv::DocumentGraph g = graphtest::makeGraph("tube packaging sheetCutting transform");
        // The first three nodes hold data that does not belong to their work step: another type,
        // nothing at all, and another type again.
        graphtest::changeNode(g, 0, [](auto &n) { n.workStep().data = zorv::cam::WorkStepDataContent<zorv::cam::WorkStepType::tubeCutting>{}; });
        graphtest::changeNode(g, 1, [](auto &n) { n.workStep().data = std::monostate{}; });
        graphtest::changeNode(g, 2, [](auto &n) { n.workStep().data = zorv::cam::WorkStepDataContent<zorv::cam::WorkStepType::tube>{}; });
        // This data has the right type and is not empty, so the node must keep its version.
        graphtest::changeNode(g, 3, [](auto &n) { n.workStep().data = zorv::cam::WorkStepDataContent<zorv::cam::WorkStepType::transform>{std::vector<zorv::cam::Command>(1)}; });
        const auto [after, versions] = migrated(zorv::backend::updateWorkStepDataTypes, g);
        ASSERT_TRUE(after);
        EXPECT_EQ(versions, "new new new same");
        EXPECT_TRUE(std::holds_alternative<zorv::cam::WorkStepDataContent<zorv::cam::WorkStepType::tube>>(after->node(0).workStep().data));
        EXPECT_TRUE(std::holds_alternative<zorv::cam::WorkStepDataContent<zorv::cam::WorkStepType::packaging>>(after->node(1).workStep().data));
        EXPECT_TRUE(std::holds_alternative<zorv::cam::WorkStepDataContent<zorv::cam::WorkStepType::sheetCutting>>(
            after->node(2).workStep().data));
    }
    {
        SCOPED_TRACE("sheets without content");
        const auto [after, versions] = migrated(zorv::backend::updateMissingSheetContents,
                                                graphtest::makeGraph("sheet sheetCutting", "0>1"));
        ASSERT_TRUE(after);
        EXPECT_EQ(versions, "new same");
        // The variant's alternatives follow the enumeration, shifted by one because index 0 stands
        // for no content.
        EXPECT_EQ(after->node(0).workStepSpecificData().index(), static_cast<std::size_t>(WorkStepType::sheet) + 1);
        // The part is no sheet, so it goes on without content.
        EXPECT_EQ(after->node(1).workStepSpecificData().index(), 0U);
    }
    {
        SCOPED_TRACE("contours of the wrong orientation");
        // Contours 0 and 1 already have the right orientation and contour 2 has not. One wrong
        // contour is enough for the node to get a new version.
        zorv::cam::TwoDimRepresentation rep = square(false);
        rep.innerOuterPolygons.push_back(square(false).innerOuterPolygons[0]);
        rep.innerOuterPolygons.push_back(square(true).innerOuterPolygons[0]);
        // The step has to carry over the rest of the representation, and the three bend lines make
        // a loss visible.
        rep.bendLines.resize(3);
        const auto shared = std::make_shared<const zorv::cam::TwoDimRepresentation>(rep);
        zorv::DocumentGraph g = graphtest::makeGraph("sheetCutting sheetCutting");
        graphtest::changeNode(g, 0, [&shared](auto &n) { n.workStep().twoDimRep = shared; });
        // The second node holds a right contour alone and must not be replaced.
        graphtest::changeNode(g, 1, [](auto &n) {
            n.workStep().twoDimRep = std::make_shared<const zorv::cam::TwoDimRepresentation>(square(false));
        });
        const auto [after, versions] = migrated(zorv::backend::updateTwoDimRepOrientations, g);
        ASSERT_TRUE(after);
        EXPECT_EQ(versions, "new same");
        const auto &copy = *after->node(0).workStep().twoDimRep;
        ASSERT_EQ(copy.innerOuterPolygons.size(), 3U);
        // All three contours are checked, so turning round the ones that were right would also
        // fail.
        for (const auto &c : copy.innerOuterPolygons) {
            EXPECT_TRUE(c.hasNormalizedOrientation());
        }
        EXPECT_EQ(copy.bendLines.size(), 3U);
        // The turned contour still encloses 10 by 10.
        EXPECT_NEAR(copy.innerOuterPolygons[2].area(), 100, 1e-9);
        // The shared representation itself is untouched.
        EXPECT_FALSE(shared->innerOuterPolygons[2].hasNormalizedOrientation());
    }
    {
        SCOPED_TRACE("process types that do not fit");
        zorv::DocumentGraph g = currentForm(graphtest::makeGraph("sheet sheet sheetCutting", "0>2"));
        // A sheet node with the process type of a part, and next to it a sheet whose type is
        // undefined while its attributes name a type and the text S.
        graphtest::changeNode(g, 0, [](auto &n) { n.setProcessType(ProcessType::sheetCutting); });
        graphtest::changeNode(g, 1, [](auto &n) {
            n.setProcessType(ProcessType::undefined);
            n.setGraphNodeAttributes({ProcessType::sheet, "S"});
        });
        const auto [after, versions] = migrated(zorv::backend::updateInconsistentProcessTypes, g);
        EXPECT_EQ(versions, "new new same");
        // The node goes back to the state in which its work step is created.
        EXPECT_EQ(after->node(0).processingState(), State::CreateWorkStep);
        // The process type that did not fit is kept in the attributes, here with an empty text.
        // For the other sheet the type in the attributes becomes undefined and its text S stays.
        EXPECT_EQ(after->node(0).graphNodeAttributes(), (zorv::GraphNodeAttributes{ProcessType::sheetCutting, ""}));
        EXPECT_EQ(after->node(1).graphNodeAttributes(), (zorv::GraphNodeAttributes{ProcessType::undefined, "S"}));
    }
    {
        SCOPED_TRACE("unmarked imports");
        // 0 -> 1 (import): 0 stays; 2 and 3 (import) feed 4: 2 is marked; 5 alone is marked.
        const auto [after, versions] = migrated(
            zorv::backend::updateUnmarkedImportNodes,
            graphtest::makeGraph("userDefinedBase joining*1 userDefinedBase userDefinedBase*1 joining userDefinedBase",
                                 "0>1 2>4 3>4"));
        ASSERT_TRUE(after);
        // Vertex 3 is an import already and stays the same, although it feeds vertex 4 just as
        // vertex 2 does. Vertex 4 is fed by others and is not marked.
        EXPECT_EQ(versions, "same same new same same new");
        EXPECT_EQ(after->node(2).importGraphNodeAttributes(), zorv::ImportGraphNodeAttributes{1});
        EXPECT_EQ(after->node(5).importGraphNodeAttributes(), zorv::ImportGraphNodeAttributes{1});
    }
    {
        SCOPED_TRACE("sheets without nesting");
        // One empty nesting is enough for the step to regard the sheet as nested.
        zorv::cam::TwoDimRepresentation nested;
        nested.nestingResult.nestings.emplace_back();
        zorv::DocumentGraph g = graphtest::makeGraph("sheet sheet sheet sheetCutting", "0>3 1>3 2>3");
        // The three sheets stand for the three situations: a representation with a nesting, one
        // without, and no representation at all.
        graphtest::changeNode(g, 0, [&nested](auto &n) {
            n.workStep().twoDimRep = std::make_shared<const zorv::cam::TwoDimRepresentation>(nested);
        });
        graphtest::changeNode(g, 1, [](auto &n) {
            n.workStep().twoDimRep = std::make_shared<const zorv::cam::TwoDimRepresentation>();
        });
        const auto [after, versions] = migrated(zorv::backend::updateIncompleteSheetNodes, g);
        // Only the sheet with a representation but no nesting is replaced. The sheet without any
        // representation is left as it is.
        EXPECT_EQ(versions, "same new same same");
        // The incomplete representation is dropped and the state set back, so the work step is
        // created again.
        EXPECT_FALSE(after->node(1).workStep().twoDimRep);
        EXPECT_EQ(after->node(1).processingState(), State::CreateWorkStep);
    }
}

// ---- script-backed steps

TEST_F(HandlerAddGraph, HookAnswers)
{
    // Puts different answers of the updateUserData hook through a whole add. An answer is taken or
    // refused as a whole, and a refusal is logged once without ending the add.
    const zorv::DocumentGraph base = currentForm(graphtest::makeGraph("sheet sheetCutting*1", "0>1"));
    // Names every vertex together with the user data it has already.
    const std::string each = "zorv.graph.vertices().map(v => ({vertex: v, userData: zorv.node.userData(v)}))";
    struct Case
    {
        const char *name;
        // A script expression, placed behind the return of the hook.
        std::string answer;
        bool rejected;
        // The user data of vertex 1 afterwards, or empty for "unchanged node".
        const char *userData;
    };
    // An entry needs user data and a vertex of the current graph value, in range. In the row with
    // three entries the first and last are good, yet the faulty one in the middle makes the whole
    // list fail. Naming a vertex twice is allowed and the later entry counts, so n ends as 2. An
    // unchanged vertex that is named still gets a new version.
    const Case cases[] = {
        {"an empty list", "[]", false, ""},
        {"every vertex unchanged", each, false, "{}"},
        {"another graph value", "[{vertex: {vertex: 0, documentGraph: '0x1'}, userData: {}}]", true, ""},
        {"the second of three without user data",
         "((l) => [{vertex: l[0], userData: {}}, {vertex: l[1]}, {vertex: l[0], userData: {}}])"
         "(zorv.graph.vertices())",
         true, ""},
        {"the only entry without user data", "[{vertex: zorv.graph.vertices()[1]}]", true, ""},
        {"a vertex out of range", "[{vertex: {vertex: 7, documentGraph: zorv.graph.currentUuid()}, userData: {}}]",
         true, ""},
        {"the same vertex twice, the later wins",
         "((l) => [{vertex: l[1], userData: {n: 1}}, {vertex: l[1], userData: {n: 2}}])(zorv.graph.vertices())",
         false, "{\"n\":2}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The hook file is replaced before the handler is made, so that the handler works with the
        // answer of this case.
        folder.write("src/backend_hooks_import.js", QString::fromStdString("export function updateUserData() {\n    return " + c.answer + ";\n}\n"));
        auto handler = makeHandler(false, folder.locations());
        const GraphValue before = valueOf(base);
        const Added r = add(*handler, valueOf(zorv::DocumentGraph{}), before);
        // One finished, at the end, also when the answer was rejected.
        EXPECT_EQ(r.sequence, (std::vector<std::string>{"changed", "finished:1", "result"}));
        const auto &after = *handler->currentGraph();
        // Counts lines equal to the whole text, including the level, so a second message for the
        // same refusal would fail the test.
        const long messages = std::count(r.log.begin(), r.log.end(),
                                         "error|updateUserData(): Invalid user data map submitted. Cannot update "
                                         "user data");
        EXPECT_EQ(messages, c.rejected ? 1 : 0);
        // The empty text stands for an untouched node and differs from the two braces, which mean
        // a new node with empty user data.
        if (std::string(c.userData).empty()) {
            EXPECT_EQ(after.node(1).nodeId(), before->node(1).nodeId());
            continue;
        }
        // Only the vertices the answer names get new nodes.
        EXPECT_EQ(after.node(0).nodeId() != before->node(0).nodeId(), c.answer == each);
        // Vertex 1 is named in the remaining cases, so it has a new version there, under the old
        // root.
        EXPECT_NE(after.node(1).nodeId(), before->node(1).nodeId());
        EXPECT_EQ(after.node(1).rootId(), before->node(1).rootId());
        EXPECT_EQ(json(after.node(1).userData()), c.userData);
    }
}

// Lets the two hooks write what they were given into the nodes. The sheet hook receives one list
// of entries with a vertex and its filter ids, and its answer ends up as user data. The answer of
// updateDeducedData uses the same form but goes to the deduced data.
TEST_F(HandlerAddGraph, SheetFiltersAndDeducedDataThroughTheirHooks)
{
    folder.write("src/backend_hooks_import.js",
                 "export function migrateSheetFilterSheetIds(sheets) {\n"
                 "    return sheets.map(s => ({vertex: s.sheetVertex, userData: {ids: s.sheetFilterSheetIds,"
                 " count: sheets.length}}));\n}\n"
                 "export function updateDeducedData() {\n"
                 "    return [{vertex: zorv.graph.vertices()[1], userData: {gas: 'N2'}}];\n}\n");
    // Sheet 0 keeps the empty content from currentForm, so its filter has no ids; sheet 2 gets a
    // content with two. The count of 2 on both shows that one call received both sheets.
    zorv::DocumentGraph g = currentForm(graphtest::makeGraph("sheet sheetCutting*1 sheet sheetCutting*1", "0>1 2>3"));
    graphtest::changeNode(g, 2, [](auto &n) {
        zorv::WorkStepSpecificContent<WorkStepType::sheet> content;
        content.sheetFilter.ids = {"s1", "s2"};
        n.setWorkStepSpecificData(content);
    });
    auto handler = makeHandler(false, folder.locations());
    const Added r = add(*handler, valueOf(zorv::DocumentGraph{}), valueOf(g));
    EXPECT_EQ(r.sequence, (std::vector<std::string>{"changed", "finished:1", "result"}));
    const auto &after = *handler->currentGraph();
    // Every node with a sheet content is handed over, in vertex order.
    EXPECT_EQ(json(after.node(0).userData()), R"({"count":2,"ids":[]})");
    EXPECT_EQ(json(after.node(2).userData()), R"({"count":2,"ids":["s1","s2"]})");
    EXPECT_EQ(json(after.node(1).deducedData()), R"({"gas":"N2"})");
}

// All three hooks answer with a vertex of some other graph value, so each answer is refused on its
// own, and the following hook still runs.
TEST_F(HandlerAddGraph, EveryRejectedHookIsLoggedAndTheAddGoesOn)
{
    folder.write("src/backend_hooks_import.js",
                 "const stale = () => [{vertex: {vertex: 0, documentGraph: '0x1'}, userData: {}}];\n"
                 "export function updateUserData() { return stale(); }\n"
                 "export function migrateSheetFilterSheetIds(sheets) { return stale(); }\n"
                 "export function updateDeducedData() { return stale(); }\n");
    auto handler = makeHandler(false, folder.locations());
    const GraphValue given = valueOf(currentForm(graphtest::makeGraph("sheet sheetCutting*1", "0>1")));
    const Added r = add(*handler, valueOf(zorv::DocumentGraph{}), given);
    EXPECT_EQ(r.sequence, (std::vector<std::string>{"changed", "finished:1", "result"}));
    // Other levels are left out, so the comparison holds for the complete list of errors and for
    // their order, which is the order of the hooks.
    std::vector<std::string> errors;
    std::copy_if(r.log.begin(), r.log.end(), std::back_inserter(errors),
                 [](const std::string &l) { return l.rfind("error|", 0) == 0; });
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "error|updateUserData(): Invalid user data map submitted. Cannot update user data",
                          "error|migrateSheetFilterSheetIds(): Invalid user data map submitted. Cannot update user "
                          "data",
                          "error|updateDeducedData(): Invalid user data map submitted. Cannot update deduced data"}));
    // With all answers refused no new value is made, and the handler keeps the given pointer.
    EXPECT_EQ(handler->currentGraph(), given);
}

// ---- the script library's own migrations

// A sheet's record of its part, complete: the migration adds nothing to it.
const QVariantMap completeSheetRecord{{"sheetMaterial", "global-1.0038"},
                                      {"sheetCuttingProcessId", "laserSheetCuttingId"},
                                      {"sheetFilterSheetIds", QVariantList{}},
                                      {"laserSheetCuttingGas", "N2"},
                                      {"targetsFitOnSheet", true}};

// A sheet and its sheet-cutting part as an older document holds them.
zorv::DocumentGraph olderSheetGraph()
{
    // The sheet carries the flag for the test report, and the part has costs and time without the
    // figures per piece. The article's name is a number, which is not a valid text. The sheet's
    // record is complete so that tests can study the user data alone.
    zorv::DocumentGraph g = currentForm(graphtest::makeGraph("sheet sheetCutting*1", "0>1"));
    graphtest::changeNode(g, 0, [](zorv::GraphNode &n) {
        n.setUserData({{"testReportRequired", true}});
        n.setDeducedData(completeSheetRecord);
    });
    graphtest::changeNode(g, 1, [](zorv::GraphNode &n) {
        n.setUserData({{"materialCosts", 12.5}, {"unitTime", 3}, {"articleUserData", QVariantMap{{"name", 7}, {"comment", "c"}}}});
    });
    return g;
}

// The handler gets no script folder here, so the library's own hooks run. The figures per piece
// take over 12.5 and 3 beside the old members, the missing article texts become empty, the numeric
// name is emptied too, and both lists are added.
TEST(LibraryMigrations, OlderUserDataTakesTheCurrentForm)
{
    auto handler = makeHandler(false, {});
    const Added r = add(*handler, valueOf(zorv::DocumentGraph{}), valueOf(olderSheetGraph()));
    const auto &after = *handler->currentGraph();
    // The part has taken over the report flag from the sheet that feeds it.
    EXPECT_EQ(json(after.node(1).userData()),
              R"({"articleUserData":{"comment":"c","externalDrawingNumber":"","externalPartNumber":"",)"
              R"("externalRevisionNumber":"","name":""},"fixedRotations":[],"materialCosts":12.5,)"
              R"("materialCostsPerPiece":12.5,"sheetFilterSheetIds":[],"testReportRequired":true,"unitTime":3,)"
              R"("unitTimePerPiece":3})");
    // The sheet keeps its own flag; it is copied to the part and not moved.
    EXPECT_EQ(json(after.node(0).userData()), R"({"testReportRequired":true})");
}

// Starts from the older graph but gives the sheet a filter and takes away its record, so both
// migrations have something to do.
TEST(LibraryMigrations, ASheetsFilterMovesToItsPartsAndASheetGetsItsRecord)
{
    zorv::DocumentGraph g = olderSheetGraph();
    graphtest::changeNode(g, 0, [](zorv::GraphNode &n) {
        zorv::WorkStepSpecificContent<WorkStepType::sheet> content;
        content.sheetFilter.ids = {"s1"};
        n.setWorkStepSpecificData(content);
        // With the complete record in place the migration would have nothing to add; emptied, it
        // has to be built from the part.
        n.setDeducedData({});
    });
    auto handler = makeHandler(false, {});
    const Added r = add(*handler, valueOf(zorv::DocumentGraph{}), valueOf(g));
    const auto &after = *handler->currentGraph();
    // The id set in the sheet's filter arrives in the user data of the part.
    EXPECT_EQ(after.node(1).userData().value("sheetFilterSheetIds").toStringList(), QStringList{"s1"});
    // The record of the part; the stub part has no thickness, so no gas and no sheet it fits.
    EXPECT_EQ(json(after.node(0).deducedData()),
              R"({"sheetCuttingProcessId":"","sheetFilterSheetIds":["s1"],"sheetMaterial":"global-1.0038",)"
              R"("targetsFitOnSheet":false})");
}

// The opposite of the two tests before: a graph that already has what the migrations add must come
// through with the same node ids.
TEST(LibraryMigrations, AGraphOfTheCurrentFormChangesNoNode)
{
    zorv::DocumentGraph g = currentForm(graphtest::makeGraph("sheet sheetCutting*1", "0>1"));
    // The sheet needs its record and the part its two lists. If one were missing, a migration
    // would fill it in and so make a new version of the node.
    graphtest::changeNode(g, 0, [](zorv::GraphNode &n) { n.setDeducedData(completeSheetRecord); });
    graphtest::changeNode(g, 1, [](zorv::GraphNode &n) {
        n.setUserData({{"fixedRotations", QVariantList{}}, {"sheetFilterSheetIds", QVariantList{}}});
    });
    const GraphValue before = valueOf(g);
    auto handler = makeHandler(false, {});
    const Added r = add(*handler, valueOf(zorv::DocumentGraph{}), before);
    const auto &after = *handler->currentGraph();
    for (const vngraph::Vertex v : after.vertices())
        EXPECT_EQ(after.node(v).nodeId(), before->node(v).nodeId()) << v;
}

// The merge hook throws while both graphs hold user data. The add must not lose the current
// graph's data or mix in parts of the given one: name stays shop, and extra does not appear.
TEST_F(HandlerAddGraph, AFailedUserDataMergeKeepsTheGraphsUserData)
{
    folder.write("lib/userdata_utils.js", "export function mergeUserData() { throw new Error('no merge'); }\n");
    zorv::DocumentGraph current = currentForm(graphtest::makeGraph("sheet sheetCutting*1", "0>1"));
    current.graphData().setUserData({{"name", "shop"}});
    zorv::DocumentGraph given = currentForm(graphtest::makeGraph("sheet sheetCutting*1", "0>1"));
    given.graphData().setUserData({{"name", "other"}, {"extra", 1}});
    auto handler = makeHandler(false, folder.locations());
    const Added r = add(*handler, valueOf(current), valueOf(given));
    EXPECT_EQ(json(handler->currentGraph()->graphData().userData()), R"({"name":"shop"})");
    // The failure is reported in the log as an error.
    EXPECT_NE(std::find(r.log.begin(), r.log.end(),
                        "error|runMergeUserDataHook(): mergeUserData gave no user data map; the graph keeps its own"),
              r.log.end());
}

} // namespace
