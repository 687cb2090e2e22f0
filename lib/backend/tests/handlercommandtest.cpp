// The edit commands of the handler: each either builds a new graph value and processes it,
// or is refused with finished(false) and the graph and every node id left as they were.

#include "handlerfixture.hpp"

#include "zorvbase/graph/graphderivations.hpp"

#include <QSignalSpy>

#include <functional>
#include <map>

namespace {

using namespace handlertest;
using zorv::GraphNodeId;
using zorv::GraphNodeRootId;
using zorv::backend::DocumentGraphHandler;
using zorv::cam::WorkStepType;
using State = zorv::GraphNodeProcessingState;
using Ids = std::vector<GraphNodeId>;

// What a command reported: the finished values, the graph it handed to processing first
// (the one it built), and the log.
struct Issued
{
    // Holds one entry per finished signal, so a test that compares it with a one-element vector
    // also fails when a command reports twice. It stays empty if the wait times out.
    std::vector<bool> finished;
    // Null if no documentGraphChanged arrived while issue() was listening, which is what a refused
    // command has to show.
    std::shared_ptr<const zorv::DocumentGraph> built;
    // Level and message joined by a bar, for example "error|onChangeProcessId(): ...", as set by
    // the pattern given to the log capture.
    std::vector<std::string> log;
};

// Starts the handler on the finished graph, then issues the command in the event loop and
// waits for its finished.
Issued issue(DocumentGraphHandler &handler, const zorv::DocumentGraph &graph,
             const std::function<void(DocumentGraphHandler &)> &command)
{
    // The handler receives its own copy of the graph, so node ids taken from the caller's graph
    // can be used in the command. The log capture and the connections come after this call, so
    // what it emits or logs before returning is not recorded.
    handler.startProcessing(std::make_shared<const zorv::DocumentGraph>(graph));
    Issued result;
    d3test::LogCapture log("%l|%v");
    QEventLoop loop;
    auto c1 = QObject::connect(&handler, &DocumentGraphHandler::finished, &loop, [&](bool ok) {
        result.finished.push_back(ok);
        // Quitting is put off by 30 ms instead of being done at once, so that a second finished or
        // a late graph change still lands in the result.
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
    });
    auto c2 = QObject::connect(&handler, &DocumentGraphHandler::documentGraphChanged, &loop,
                               [&](const std::shared_ptr<const zorv::DocumentGraph> &g) {
                                   // Keeps the first graph and drops later ones, since processing
                                   // may go on to publish graphs with further progress in them.
                                   if (!result.built) {
                                       result.built = g;
                                   }
                               });
    // Upper bound for a command that never reports: after ten seconds the loop ends with
    // result.finished empty, and the caller has to check for that.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // The zero timer runs the command once loop.exec() is dispatching events, so it is issued from
    // inside the event loop as the tests intend.
    QTimer::singleShot(0, &loop, [&] { command(handler); });
    loop.exec();
    // The handler outlives this call and is used for several issue() calls in some tests. The
    // lambdas refer to locals of this call, so they must not stay connected.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    result.log = log.lines();
    return result;
}

// The vertices of `after` whose node changed against `before`, by root id: the old position,
// or "+" for a vertex that is new.
std::string changedVertices(const zorv::DocumentGraph &before, const zorv::DocumentGraph &after)
{
    std::string text;
    // Walks the new graph, so the entries come in the order of its vertices and a deleted vertex
    // leaves no trace here. Removals show up in the description of the built graph instead.
    for (const vngraph::Vertex v : after.vertices()) {
        const auto &n = after.node(v);
        const auto old = before.vertexFromRootId(n.rootId());
        // The root id finds the same node again although its position or node id changed; a
        // differing node id then marks the change. Deleting the bent part's component moves the
        // joining from position 3 to 0 and renews its node id, and the entry is "3", the old
        // position. A node that merely moved yields an empty entry and is skipped.
        std::string entry = !old ? "+" : before.node(*old).nodeId() != n.nodeId() ? std::to_string(*old) : "";
        if (!entry.empty()) {
            text += (text.empty() ? "" : " ") + entry;
        }
    }
    return text;
}

// 0 sheet -> 1 cut (initial) -> 2 bent -> 3 assembly (import) <- 5 cut <- 4 sheet;
// 3 -> 6 transform; 7 an isolated user-defined step; 8 a user-defined step after 5.
zorv::DocumentGraph commandGraph()
{
    // Vertex numbers are the positions of the words, counted from 0, and "a>b" is an arc from a to
    // b. The "!" goes with the initial vertex 1 and "*1" with the import vertex 3. The cases
    // address vertices by these numbers, so inserting a word in the middle would shift nearly all
    // expectations.
    zorv::DocumentGraph g = graphtest::makeGraph(
        "sheet sheetCutting! sheetBending joining*1 sheet sheetCutting transform userDefined userDefined",
        "0>1 1>2 2>3 4>5 5>3 3>6 5>8");
    const auto flat = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    // These are the parts 1, 2 and 5; they all point to the same empty representation.
    for (const vngraph::Vertex v : {1, 2, 5}) {
        graphtest::changeNode(g, v, [&flat](zorv::GraphNode &n) { n.workStep().twoDimRep = flat; });
    }
    // Vertex 0 gets data of the sheet type up front, so the sheet filter case replaces data of the
    // same type there, while the same filter sent to the bent vertex 2 is data of another type.
    graphtest::changeNode(g, 0, [](zorv::GraphNode &n) {
        n.setWorkStepSpecificData(zorv::WorkStepSpecificContent<WorkStepType::sheet>{});
    });
    return g;
}

// Provides the two scripts that the user data and process commands depend on. Each test builds its
// handler from folder.locations(), after SetUp() has written the files.
class HandlerCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook hands back the "state" entry of the new user data, so a test picks the
        // resulting processing state through the data it sends: {"state", "UpdateWorkStep"} leads
        // to sheetBending@1 in the table.
        folder.write("lib/userdata_utils.js", "export function computeNodeProcessingState(key, before, after) {\n"
                                              "    return after.state;\n}\n");
        // Knows two ids, SB and SC. Any other id such as "x" gives undefined, which the handler
        // has to treat as no process and refuse.
        folder.write("lib/process_utils.js", "export function lookUpProcessType(id) {\n"
                                             "    return {SB: 'sheetBending', SC: 'sheetCutting'}[id];\n}\n");
    }
    // The test name is part of the folder name, so the tests of this fixture do not write into
    // each other's scripts. The current test info is already set when googletest constructs the
    // fixture.
    ScriptFolder folder{std::string("command") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Runs a table of commands against the same graph. Refused cases must leave the handler's graph
// untouched, and applied ones are checked twice: by which nodes got new ids and by the types,
// states and arcs of the built graph.
TEST_F(HandlerCommand, RefusedOrApplied)
{
    const zorv::DocumentGraph g = commandGraph();
    ASSERT_TRUE(g.isConsistent());
    // Commands take node ids while the table speaks of vertex positions; this translates from one
    // to the other using the starting graph.
    const auto id = [&g](vngraph::Vertex v) { return g.node(v).nodeId(); };
    // Must not be the id of a node in the graph, otherwise the cases for unknown nodes would
    // address a real one.
    const GraphNodeId unknown(123456789);
    const GraphNodeId invalid(0xFFFFFFFFU);
    using P = std::pair<GraphNodeId, GraphNodeId>;
    // Differs from default attributes in flipSide alone. The case with default attributes is
    // refused because nothing changes, while this value is applied, and to the initial vertex 1
    // even though the command names vertex 2.
    zorv::InitialGraphNodeAttributes flipped;
    flipped.createWorkStepOptions.flipSide = true;
    zorv::WorkStepSpecificData sheetFilter;
    // The alternative is chosen by index, and the one for a work step type sits one place after
    // the type's enum value, hence the + 1. emplace() returns the new alternative, so the filter
    // can be set on it directly.
    sheetFilter.emplace<static_cast<std::size_t>(WorkStepType::sheet) + 1>().sheetFilter.ids = {"s1"};

    struct Case
    {
        // Goes into SCOPED_TRACE, so a failed check tells which row it belongs to.
        const char *name;
        std::function<void(DocumentGraphHandler &)> command;
        // If true, the two strings below are left empty and are not looked at.
        bool refused;
        // Old positions of the vertices with new node ids ("+" for new vertices), and the
        // graph the command built.
        const char *changed;
        // Written as type@state for each vertex, then the arcs. Untouched nodes keep @5, so a
        // different number marks a node that the command added or changed. The reverse does not
        // hold: a node can get a new id and still be @5, as in "article attributes", and then only
        // the list of changed vertices shows it.
        const char *built;
    };
    // Positions in the built graph close up after a deletion. Without the transform (6), the old 7
    // and 8 become 6 and 7, so arc 5>8 reads 5>7, and no node id changes. Injecting 7 between 2
    // and 3 removes 2>3 and appends 2>7 and 7>3 at the end. In commands that take several entries,
    // one unknown node refuses the whole command, even if the other entries are valid.
    const Case cases[] = {
        {"add a node",
         [](auto &h) { h.onAddGraphNode(graphtest::makeNode(WorkStepType::userDefined)); },
         false, "+",
         "sheet@5 sheetCutting@5 sheetBending@5 joining@5 sheet@5 sheetCutting@5 transform@5 userDefined@5 "
         "userDefined@5 userDefined@0 0>1 1>2 2>3 4>5 5>3 3>6 5>8"},
        {"add no node", [](auto &h) { h.onAddGraphNode(nullptr); }, true, "", ""},
        {"delete nodes, one unknown", [&](auto &h) { h.onDeleteGraphNodes({id(6), unknown}); }, true, "", ""},
        {"delete nothing", [&](auto &h) { h.onDeleteGraphNodes({}); }, true, "", ""},
        {"delete a sheet", [&](auto &h) { h.onDeleteGraphNodes({id(4)}); }, true, "", ""},
        {"delete the transform", [&](auto &h) { h.onDeleteGraphNodes({id(6)}); }, false, "",
         "sheet@5 sheetCutting@5 sheetBending@5 joining@5 sheet@5 sheetCutting@5 userDefined@5 userDefined@5 "
         "0>1 1>2 2>3 4>5 5>3 5>7"},
        {"delete an unknown component", [&](auto &h) { h.onDeleteReducibleComponent(unknown); }, true, "", ""},
        {"delete the bent part's component", [&](auto &h) { h.onDeleteReducibleComponent(id(2)); }, false, "3",
         "joining@3 sheet@5 sheetCutting@5 transform@5 userDefined@5 userDefined@5 1>2 2>0 0>3 2>5"},
        {"initial attributes unchanged",
         [&](auto &h) { h.onChangeInitialGraphNodeAttributes(id(1), zorv::InitialGraphNodeAttributes{}); }, true, "",
         ""},
        {"initial attributes upstream", [&](auto &h) { h.onChangeInitialGraphNodeAttributes(id(2), flipped); }, false,
         "1",
         "sheet@5 sheetCutting@0 sheetBending@5 joining@5 sheet@5 sheetCutting@5 transform@5 userDefined@5 "
         "userDefined@5 0>1 1>2 2>3 4>5 5>3 3>6 5>8"},
        {"initial attributes of an unknown node",
         [&](auto &h) { h.onChangeInitialGraphNodeAttributes(unknown, flipped); }, true, "", ""},
        {"article attributes",
         [&](auto &h) { h.onChangeArticleAttributes(id(2), std::make_shared<const zorv::ArticleAttributes>()); },
         false, "1 2",
         "sheet@5 sheetCutting@5 sheetBending@5 joining@5 sheet@5 sheetCutting@5 transform@5 userDefined@5 "
         "userDefined@5 0>1 1>2 2>3 4>5 5>3 3>6 5>8"},
        {"article attributes of an unknown node",
         [&](auto &h) { h.onChangeArticleAttributes(unknown, nullptr); }, true, "", ""},
        {"import multiplicity", [&](auto &h) { h.onChangeImportGraphNodeAttributes({{id(3), {3}}}); }, false,
         "1 3 5",
         "sheet@5 sheetCutting@2 sheetBending@5 joining@5 sheet@5 sheetCutting@2 transform@5 userDefined@5 "
         "userDefined@5 0>1 1>2 2>3 4>5 5>3 3>6 5>8"},
        {"import attributes of a node that is no import",
         [&](auto &h) { h.onChangeImportGraphNodeAttributes({{id(3), {3}}, {id(1), {2}}}); }, true, "", ""},
        {"import attributes, none", [&](auto &h) { h.onChangeImportGraphNodeAttributes({}); }, true, "", ""},
        {"import attributes of an unknown node",
         [&](auto &h) { h.onChangeImportGraphNodeAttributes({{id(3), {3}}, {unknown, {2}}}); }, true, "", ""},
        {"user data", [&](auto &h) { h.onChangeUserData({{id(2), {{"state", "UpdateWorkStep"}}}}); }, false, "2",
         "sheet@5 sheetCutting@5 sheetBending@1 joining@5 sheet@5 sheetCutting@5 transform@5 userDefined@5 "
         "userDefined@5 0>1 1>2 2>3 4>5 5>3 3>6 5>8"},
        // A state the hook does not name restarts the node from the beginning.
        {"user data, no state", [&](auto &h) { h.onChangeUserData({{id(2), {{"state", "later"}}}}); }, false, "2",
         "sheet@5 sheetCutting@5 sheetBending@0 joining@5 sheet@5 sheetCutting@5 transform@5 userDefined@5 "
         "userDefined@5 0>1 1>2 2>3 4>5 5>3 3>6 5>8"},
        {"user data, none", [&](auto &h) { h.onChangeUserData({}); }, true, "", ""},
        {"user data, one unknown", [&](auto &h) { h.onChangeUserData({{id(2), {}}, {unknown, {}}}); }, true, "", ""},
        // Data of another type leaves the node as it was, apart from its id; the sheet's
        // filter goes into the user data of the part it feeds (1), as reading a document does.
        {"sheet filter", [&](auto &h) { h.onChangeWorkStepSpecificData({{id(0), sheetFilter}, {id(2), sheetFilter}}); },
         false, "0 1 2",
         "sheet@1 sheetCutting@5 sheetBending@5 joining@5 sheet@5 sheetCutting@5 transform@5 userDefined@5 "
         "userDefined@5 0>1 1>2 2>3 4>5 5>3 3>6 5>8"},
        {"work-step data, none", [&](auto &h) { h.onChangeWorkStepSpecificData({}); }, true, "", ""},
        {"work-step data of an unknown node",
         [&](auto &h) { h.onChangeWorkStepSpecificData({{id(0), sheetFilter}, {unknown, sheetFilter}}); }, true, "",
         ""},
        {"arc to itself", [&](auto &h) { h.onAddArc(id(7), id(7)); }, true, "", ""},
        {"arc into a cut part", [&](auto &h) { h.onAddArc(id(7), id(1)); }, true, "", ""},
        {"arc from an unknown node", [&](auto &h) { h.onAddArc(unknown, id(6)); }, true, "", ""},
        {"two arcs from one source", [&](auto &h) { h.onAddArcs({P{id(7), id(6)}, P{id(7), id(3)}}); }, true, "", ""},
        {"arc that makes a cycle", [&](auto &h) { h.onAddArc(id(6), id(3)); }, true, "", ""},
        {"arc into the transform", [&](auto &h) { h.onAddArc(id(7), id(6)); }, false, "6",
         "sheet@5 sheetCutting@5 sheetBending@5 joining@5 sheet@5 sheetCutting@5 transform@3 userDefined@5 "
         "userDefined@5 0>1 1>2 2>3 4>5 5>3 3>6 5>8 7>6"},
        {"delete an arc that does not exist", [&](auto &h) { h.onDeleteArcs({P{id(5), id(8)}, P{id(0), id(2)}}); },
         true, "", ""},
        // The sheet that fed only the removed arc goes with it.
        {"delete the sheet's only arc", [&](auto &h) { h.onDeleteArc(id(4), id(5)); }, false, "5",
         "sheet@5 sheetCutting@5 sheetBending@5 joining@5 sheetCutting@3 transform@5 userDefined@5 userDefined@5 "
         "0>1 1>2 2>3 4>3 3>5 4>7"},
        {"inject the invalid id", [&](auto &h) { h.onInjectGraphNode(id(2), id(3), invalid); }, true, "", ""},
        {"inject an unknown id", [&](auto &h) { h.onInjectGraphNode(id(2), id(3), unknown); }, true, "", ""},
        {"inject a node with an arc", [&](auto &h) { h.onInjectGraphNode(id(5), id(3), id(8)); }, true, "", ""},
        {"inject the transform", [&](auto &h) { h.onInjectGraphNode(id(2), id(3), id(6)); }, true, "", ""},
        {"inject where there is no arc", [&](auto &h) { h.onInjectGraphNode(id(1), id(3), id(7)); }, true, "", ""},
        {"inject", [&](auto &h) { h.onInjectGraphNode(id(2), id(3), id(7)); }, false, "7",
         "sheet@5 sheetCutting@5 sheetBending@5 joining@5 sheet@5 sheetCutting@5 transform@5 userDefined@3 "
         "userDefined@5 0>1 1>2 4>5 5>3 3>6 5>8 2>7 7>3"},
        {"forced process unchanged",
         [&](auto &h) { h.onChangeGraphNodeAttributes({{id(2), zorv::GraphNodeAttributes{}}}); }, false, "2",
         "sheet@5 sheetCutting@5 sheetBending@5 joining@5 sheet@5 sheetCutting@5 transform@5 userDefined@5 "
         "userDefined@5 0>1 1>2 2>3 4>5 5>3 3>6 5>8"},
        {"forced process, none", [&](auto &h) { h.onChangeGraphNodeAttributes({}); }, true, "", ""},
        {"forced process of an unknown node",
         [&](auto &h) { h.onChangeGraphNodeAttributes({{unknown, zorv::GraphNodeAttributes{}}}); }, true, "", ""},
        {"process forced", [&](auto &h) { h.onChangeProcessId({{id(2), {"SB", true}}}); }, false, "2",
         "sheet@5 sheetCutting@5 sheetBending@0 joining@5 sheet@5 sheetCutting@5 transform@5 userDefined@5 "
         "userDefined@5 0>1 1>2 2>3 4>5 5>3 3>6 5>8"},
        {"process not forced on a node without force", [&](auto &h) { h.onChangeProcessId({{id(2), {"SB", false}}}); },
         false, "2",
         "sheet@5 sheetCutting@5 sheetBending@5 joining@5 sheet@5 sheetCutting@5 transform@5 userDefined@5 "
         "userDefined@5 0>1 1>2 2>3 4>5 5>3 3>6 5>8"},
        {"process id of no process", [&](auto &h) { h.onChangeProcessId({{id(2), {"SB", true}}, {id(5), {"x", true}}}); },
         true, "", ""},
        {"process of an unknown node", [&](auto &h) { h.onChangeProcessId({{unknown, {"SB", true}}}); }, true, "", ""},
        {"process, none", [&](auto &h) { h.onChangeProcessId({}); }, true, "", ""},
        {"work step", [&](auto &h) { h.onSetWorkStep(id(6), zorv::cam::WorkStep{}); }, false, "6",
         "sheet@5 sheetCutting@5 sheetBending@5 joining@5 sheet@5 sheetCutting@5 undefined@5 userDefined@5 "
         "userDefined@5 0>1 1>2 2>3 4>5 5>3 3>6 5>8"},
        {"work step of an unknown node", [&](auto &h) { h.onSetWorkStep(unknown, zorv::cam::WorkStep{}); }, true, "",
         ""},
        {"commands", [&](auto &h) { h.onSetCommands({{id(6), {}}, {id(2), {zorv::cam::Command{}}}}); }, false, "2 6",
         "sheet@5 sheetCutting@5 sheetBending@5 joining@5 sheet@5 sheetCutting@5 transform@3 userDefined@5 "
         "userDefined@5 0>1 1>2 2>3 4>5 5>3 3>6 5>8"},
        {"commands, none", [&](auto &h) { h.onSetCommands({}); }, true, "", ""},
        {"commands of an unknown node", [&](auto &h) { h.onSetCommands({{unknown, {}}}); }, true, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new handler per row keeps the result of one command from influencing the next.
        auto handler = makeHandler(false, folder.locations());
        const Issued r = issue(*handler, g, [&](DocumentGraphHandler &h) {
            // Compared right after the command returns, before control goes back to the event
            // loop: a refused command must leave the handler on the same graph object, not on an
            // equal copy.
            const auto before = h.currentGraph();
            c.command(h);
            if (c.refused) {
                EXPECT_EQ(h.currentGraph(), before);
            }
        });
        // Empty means the wait timed out. The assertion leaves the whole test, so the remaining
        // rows are not run in that case.
        ASSERT_FALSE(r.finished.empty());
        if (c.refused) {
            EXPECT_EQ(r.finished, std::vector<bool>{false});
            EXPECT_FALSE(r.built);
            // The handler's graph holds the very nodes it was given.
            const auto &now = *handler->currentGraph();
            // Has to be fatal, because the loop below uses the vertices of g to look up nodes in
            // the handler's graph.
            ASSERT_EQ(now.vertexCount(), g.vertexCount());
            for (const vngraph::Vertex v : g.vertices()) {
                EXPECT_EQ(now.node(v).nodeId(), g.node(v).nodeId()) << v;
            }
            continue;
        }
        EXPECT_EQ(r.finished, std::vector<bool>{true});
        // Both checks below dereference the graph, so a missing one must end the test here.
        ASSERT_TRUE(r.built);
        EXPECT_EQ(changedVertices(g, *r.built), c.changed);
        EXPECT_EQ(describe(*r.built), c.built);
    }
}

// Covers the two ways an error is logged: along with a refusal, and for an entry that is skipped
// while the command still succeeds.
TEST_F(HandlerCommand, LogLinesOfRefusedAndPartlyAppliedCommands)
{
    const zorv::DocumentGraph g = commandGraph();
    auto handler = makeHandler(false, folder.locations());
    // The entry for vertex 5 is valid, but "x" on vertex 2 has no process type, and that is enough
    // to refuse both.
    const Issued missing = issue(*handler, g, [&](DocumentGraphHandler &h) {
        h.onChangeProcessId({{g.node(2).nodeId(), {"x", true}}, {g.node(5).nodeId(), {"SC", true}}});
    });
    EXPECT_EQ(missing.finished, std::vector<bool>{false});
    // Counts one exact line, so other messages do not disturb the test, but logging the error
    // twice does.
    EXPECT_EQ(std::count(missing.log.begin(), missing.log.end(),
                         "error|onChangeProcessId(): No process type found for id \"x\""),
              1);

    // Vertex 2 is a bending step, not a transform. The command logs this and nevertheless finishes
    // with true. issue() starts the handler on g again and captures a log of its own, so the
    // earlier refusal does not show up here.
    const Issued commands = issue(*handler, g, [&](DocumentGraphHandler &h) {
        h.onSetCommands({{g.node(2).nodeId(), {}}});
    });
    EXPECT_EQ(commands.finished, std::vector<bool>{true});
    EXPECT_EQ(std::count(commands.log.begin(), commands.log.end(),
                         "error|DocumentGraphHandler::onSetCommands(): Expecting node of WorkStepType transform"),
              1);
}

// Looks at the values that the table's descriptions leave out: process type and id, the stored
// force and the multiplicity.
TEST_F(HandlerCommand, ProcessAndImportChangesSetWhatTheyName)
{
    const zorv::DocumentGraph g = commandGraph();
    auto handler = makeHandler(false, folder.locations());
    const Issued forced = issue(*handler, g, [&](DocumentGraphHandler &h) {
        h.onChangeProcessId({{g.node(5).nodeId(), {"SC", true}}});
    });
    ASSERT_TRUE(forced.built);
    // Position 5 still names the same node, since this command removes no vertices.
    const auto &n = forced.built->node(5);
    EXPECT_EQ(n.processType(), zorv::ProcessType::sheetCutting);
    EXPECT_EQ(n.processId(), "SC");
    // The force is stored on the node as type and id together; the type comes from the script's
    // lookup of "SC".
    EXPECT_EQ(n.graphNodeAttributes(), (zorv::GraphNodeAttributes{zorv::ProcessType::sheetCutting, "SC"}));

    // Lifting the force restarts the node.
    zorv::DocumentGraph withForce = g;
    // Puts the force in place directly on a copy of the graph, so that the command under test is
    // the one that lifts it.
    graphtest::changeNode(withForce, 5, [](zorv::GraphNode &x) {
        x.setGraphNodeAttributes({zorv::ProcessType::sheetCutting, "SC"});
    });
    // The id is read from withForce after the edit, not from g, so it fits the graph the handler
    // is started on.
    const Issued lifted = issue(*handler, withForce, [&](DocumentGraphHandler &h) {
        h.onChangeProcessId({{withForce.node(5).nodeId(), {"SC", false}}});
    });
    ASSERT_TRUE(lifted.built);
    // Lifting goes back to default attributes, and the "SC" that was passed along is not kept in
    // them. On a node that had no force, the same kind of command leaves the state at @5, as the
    // table shows.
    EXPECT_EQ(lifted.built->node(5).graphNodeAttributes(), zorv::GraphNodeAttributes{});
    EXPECT_EQ(lifted.built->node(5).processingState(), State::CreateWorkStep);

    const Issued multiplied = issue(*handler, g, [&](DocumentGraphHandler &h) {
        h.onChangeImportGraphNodeAttributes({{g.node(3).nodeId(), {4}}});
    });
    ASSERT_TRUE(multiplied.built);
    // The command sent 4, while the graph was built with "*1", so the value cannot be left over
    // from the start.
    EXPECT_EQ(multiplied.built->node(3).importGraphNodeAttributes()->multiplicity, 4);
}

// Tells a shared record from a copied one by comparing pointers: a joining gets a record of its
// own, an injected step gets the part's.
TEST_F(HandlerCommand, ArticleRecordsAfterArcEditsAndInjection)
{
    // A part's first arc into a fresh joining: the joining, which starts an article of its
    // own, takes a copy of the part's record.
    zorv::DocumentGraph g = graphtest::makeGraph("sheet sheetCutting joining*1", "0>1");
    // The name entry gives the record some content, so the later comparison of user data can tell
    // a real copy from an empty record.
    const auto record = std::make_shared<const zorv::ArticleAttributes>(zorv::ArticleAttributes{{{"name", "p"}}});
    graphtest::changeNode(g, 1, [&record](zorv::GraphNode &n) {
        n.setArticleAttributes(record);
        n.workStep().twoDimRep = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    });
    auto handler = makeHandler(false, folder.locations());
    const Issued joined = issue(*handler, g, [&](DocumentGraphHandler &h) {
        h.onAddArc(g.node(1).nodeId(), g.node(2).nodeId());
    });
    ASSERT_TRUE(joined.built);
    const auto &shared = joined.built->node(2).articleAttributes();
    ASSERT_TRUE(shared);
    // A different object with equal user data is a copy. The part itself must keep the original
    // object, which is checked after that.
    EXPECT_NE(shared, record);
    EXPECT_EQ(shared->userData, record->userData);
    EXPECT_EQ(joined.built->node(1).articleAttributes(), record);
    EXPECT_TRUE(joined.built->isConsistent());
    EXPECT_EQ(joined.built->node(2).processingState(), State::FillFromSources);

    // The injected step continues the part's article when the part has that one target.
    zorv::DocumentGraph h = commandGraph();
    // Vertices 1 and 2 belong to one article, as the "article attributes" case shows by changing
    // both, so they are given the same record object.
    graphtest::changeNode(h, 2, [&record](zorv::GraphNode &n) { n.setArticleAttributes(record); });
    graphtest::changeNode(h, 1, [&record](zorv::GraphNode &n) { n.setArticleAttributes(record); });
    // Vertex 2 has 3 as its single target, which is the condition for the injected vertex 7 to
    // continue the article.
    const Issued injected = issue(*handler, h, [&](DocumentGraphHandler &x) {
        x.onInjectGraphNode(h.node(2).nodeId(), h.node(3).nodeId(), h.node(7).nodeId());
    });
    ASSERT_TRUE(injected.built);
    // Pointer equality is intended here: the step shares the record and does not get a copy as the
    // joining did.
    EXPECT_EQ(injected.built->node(7).articleAttributes(), record);
    EXPECT_TRUE(injected.built->isConsistent());
}

} // namespace
