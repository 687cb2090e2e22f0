/*
 * Checks the handler's task functions, which take one vertex of a document graph, a QVariant from
 * a script hook and the CAM calls, and give back a result holding the old node and a new one. Hook
 * values are made by running JavaScript in a QJSEngine, and CAM answers come from lambdas in a
 * Services struct handed to CamStubs, which stays in scope while the tasks run. The tests then
 * look at the new node's next state, the level stored for the processed state and the step data,
 * and at what the lambdas recorded about their input. The graph passed in is not updated by a
 * task, so one graph can serve several calls.
 */
#include "handlerfixture.hpp"

#include "handlerhooks.hpp"
#include "handlertasks.hpp"

#include <QJSEngine>

#include "vnstd/vnexception.hpp"

namespace {

using namespace handlertest;
using zorv::GraphNodeProcessingState;
using zorv::ProcessType;
using zorv::cam::WorkStepType;
using State = GraphNodeProcessingState;
using Row = zorv::rowapi::Row<zorv::rowapi::Type::process>;

// Builds one table row in which the identifier fills both the first and the fourth field, so a
// test names only the identifier, its parent and the process type.
Row p(const char *identifier, const char *parent, ProcessType type)
{
    return {QString::fromUtf8(identifier), QString::fromUtf8(parent), type, QString::fromUtf8(identifier),
            QString(), true, true, QString()};
}

// The rows of the test table as the pre createWorkStep hook gives them.
QVariant processTableValue()
{
    (void)app();
    // The engine needs an existing QCoreApplication, so app() has to run before this static is
    // first constructed. Later calls reuse the same engine.
    static QJSEngine engine;
    QString text = QString::fromUtf8(processTableScript());
    // evaluate() runs the text as a plain script, not as a module, and there an export keyword is
    // a syntax error that would leave createWorkStep() undefined.
    text.replace("export function", "function");
    engine.evaluate(text);
    // The function declared by the evaluation above stays in the engine's global scope, so it can
    // be called here by name. toVariant() turns the script result into Qt containers and values.
    return engine.evaluate("createWorkStep()").toVariant();
}

// A script literal as the JavaScript engine hands it to the handler.
QVariant scriptValue(const char *text)
{
    (void)app();
    // This engine is separate from the one in processTableValue(), so globals of the table script
    // are not visible to these literals. An object literal must come wrapped in parentheses,
    // because a leading brace would be parsed as a block.
    static QJSEngine engine;
    return engine.evaluate(QString::fromUtf8(text)).toVariant();
}

// The smallest nesting input a sheet hook can give: no parts on a round sheet.
QVariant sheetNestingValue()
{
    // The boundary is a single closed arc: it starts and ends at (1, 0) around the centre (0, 0)
    // with radius 1, so its length is 2 * pi * 1 = 6.283185307179586.
    return scriptValue(R"(({nestorInput: {parts: [], targetBoundary: {path: [{from: {entries: [1, 0]},
        to: {entries: [1, 0]}, center: {entries: [0, 0]}, radius: 1, length: 6.283185307179586, type: 2}]},
        nestingDistance: 0}, nestorConfig: {timeout: 100, numRelevantNestings: 0}}))");
}

// What a stub CAM call answers: a status, or a throw (-1).
struct StubAnswer
{
    int status;
};

// Builds the answer shared by the stubs. Status 1 for sheetBending gives a step of type
// sheetBending and the indicator {1}; status 0 gives an undefined step, but the indicator {0} is
// still filed under sheetBending.
zorv::cam::WorkStepReply reply(int status, WorkStepType type)
{
    // A negative status stands for a call that throws, so no reply object exists in that case.
    if (status < 0) {
        throw VNexception("stub failure");
    }
    zorv::cam::WorkStepReply r;
    r.status = status;
    r.workStep.type = status ? type : WorkStepType::undefined;
    // The indicator is keyed by the requested type and not by the type in the work step, so a
    // failed attempt can still be told apart by type.
    r.indicators[type] = zorv::cam::ReplyStateIndicators{{status}};
    return r;
}

// One task of one vertex of the given type and state, with every CAM call answering
// `status`: the state the vertex moves to and the result level of the processed state.
TEST(HandlerTasks, StateTransitions)
{
    // Each row is run on a fresh one-vertex graph, so the rows do not depend on each other or on
    // their order.
    struct Case
    {
        WorkStepType type;
        State state;
        // 0 is a failure, 1 and 2 are successes, and -1 makes the stub throw. Rows that move on at
        // level 0 despite a 0 or -1, such as joining in UpdateWorkStep or packaging in
        // CreateSources, show that no CAM status decides that step.
        int status;
        State next;
        // The level is not the status: in CreateWorkStep status 1 gives 0, status 2 gives 1, and
        // both 0 and -1 give 2. FillFromSources differs in that status 2 still gives 0.
        int level;
    } cases[] = {
        {WorkStepType::sheetBending, State::CreateWorkStep, 1, State::UpdateWorkStep, 0},
        {WorkStepType::sheetBending, State::CreateWorkStep, 2, State::UpdateWorkStep, 1},
        {WorkStepType::sheetBending, State::CreateWorkStep, 0, State::Finished, 2},
        {WorkStepType::sheetBending, State::CreateWorkStep, -1, State::Finished, 2},
        {WorkStepType::sheetBending, State::UpdateWorkStep, 1, State::CreateSources, 0},
        {WorkStepType::sheetBending, State::UpdateWorkStep, 2, State::CreateSources, 1},
        {WorkStepType::sheetBending, State::UpdateWorkStep, 0, State::Finished, 2},
        {WorkStepType::sheetBending, State::UpdateWorkStep, -1, State::Finished, 2},
        {WorkStepType::tube, State::UpdateWorkStep, 2, State::CreateSources, 1},
        {WorkStepType::tube, State::UpdateWorkStep, 0, State::Finished, 2},
        {WorkStepType::sheet, State::UpdateWorkStep, 1, State::CreateSources, 0},
        {WorkStepType::sheet, State::UpdateWorkStep, -1, State::Finished, 2},
        {WorkStepType::joining, State::UpdateWorkStep, 0, State::CreateSources, 0},
        {WorkStepType::sheetCutting, State::CreateSources, 1, State::FillFromSources, 0},
        {WorkStepType::sheetCutting, State::CreateSources, 0, State::Finished, 2},
        {WorkStepType::sheetCutting, State::CreateSources, -1, State::Finished, 2},
        {WorkStepType::transform, State::CreateSources, 0, State::FillFromSources, 0},
        {WorkStepType::packaging, State::CreateSources, -1, State::FillFromSources, 0},
        {WorkStepType::undefined, State::CreateSources, 0, State::Finished, 2},
        {WorkStepType::joining, State::FillFromSources, 1, State::AfterFillFromSources, 0},
        {WorkStepType::joining, State::FillFromSources, 2, State::AfterFillFromSources, 0},
        {WorkStepType::joining, State::FillFromSources, 0, State::Finished, 2},
        {WorkStepType::joining, State::FillFromSources, -1, State::Finished, 2},
        {WorkStepType::joining, State::AfterFillFromSources, 1, State::Finished, 0},
        {WorkStepType::userDefined, State::AfterFillFromSources, 1, State::Finished, 1},
    };
    for (const Case &c : cases) {
        // Names the row in a failure message, since all rows share the same assertion lines.
        SCOPED_TRACE(testing::Message() << vnenumNames(WorkStepType{})[static_cast<std::size_t>(c.type)] << " state "
                                        << static_cast<int>(c.state) << " status " << c.status);
        int status = c.status;
        zorv::cam::Services s;
        // Creation can try several types from the process table. Only the row's own type gets the
        // row's status and the others get 0, so the expected state and level come from that one
        // candidate.
        s.createWorkStep = [&](const zorv::cam::WorkStep &, WorkStepType t,
                               const std::optional<zorv::cam::CreateWorkStepOptions> &) {
            return reply(t == c.type ? status : 0, t);
        };
        // This call and the ones below all answer with the same status, so a row need not say
        // which of them its type and state lead to.
        s.dieChoicesForNode = [&](const zorv::cam::WorkStep &) { return reply(status, c.type); };
        s.tubeNodeData = [&](const zorv::GraphNode &, const zorv::cam::TubeUpdateInput &) {
            return reply(status, c.type);
        };
        s.twoDimRepresentationForNode = [&](const zorv::cam::WorkStep &, const zorv::cam::SheetNestingInput &) {
            return reply(status, c.type);
        };
        s.sourcesForNode = [&](const zorv::GraphNode &) {
            if (status < 0) {
                throw VNexception("stub failure");
            }
            // The source list stays empty even on success, so the hasSources check below depends
            // on the status alone and not on the number of sources.
            return zorv::cam::SourceQueryResult{status, {}};
        };
        s.fillWorkStepFromSources = [&](const zorv::GraphNode &, const std::vector<zorv::cam::WorkStepSource> &,
                                        const zorv::cam::FillInput &) { return reply(status, c.type); };
        CamStubs stubs(s);
        zorv::DocumentGraph g;
        g.addVertex(graphtest::makeNode(c.type, c.state));
        // Each state gets the hook value it needs. A sheet without nesting input would skip ahead
        // to AfterFillFromSources, so the sheet rows need a real one; the remaining rows pass a
        // null QVariant.
        const QVariant hook = c.state == State::CreateWorkStep ? processTableValue()
                              : c.type == WorkStepType::sheet ? sheetNestingValue()
                                                              : QVariant();
        // The task gets a shared const copy of the graph. The copy refers to the same node
        // objects, which is why the returned old node can be compared with g[0] below.
        const auto r = zorv::backend::runTask(c.state, 0, std::make_shared<const zorv::DocumentGraph>(g), hook);
        // A missing node ends the whole test here, because the lines below dereference both
        // pointers.
        ASSERT_TRUE(r.node && r.newNode);
        EXPECT_EQ(r.node, g[0]);
        // The new node is a new version of the same vertex: the root id is kept while the node id
        // changes.
        EXPECT_EQ(r.newNode->rootId(), r.node->rootId());
        EXPECT_NE(r.newNode->nodeId(), r.node->nodeId());
        EXPECT_EQ(r.newNode->processingState(), c.next);
        EXPECT_EQ(r.newNode->stateValue(c.state), c.level);
        // True only when the source query itself succeeded. Packaging with status -1 moves on to
        // FillFromSources as well, but with hasSources false.
        EXPECT_EQ(r.hasSources, c.state == State::CreateSources && c.status > 0);
        // A computation that throws is a failed step of the vertex's type in the reply state.
        if (c.status < 0 && (c.state == State::UpdateWorkStep || c.state == State::FillFromSources)) {
            EXPECT_EQ(r.newNode->stateData(c.state), zorv::cam::singleIndicator(c.type, 0));
        }
    }
}

TEST(HandlerTasks, SheetWithoutNestingInputSkipsItsSourceStates)
{
    zorv::DocumentGraph g;
    g.addVertex(graphtest::makeNode(WorkStepType::sheet, State::UpdateWorkStep));
    const auto r = zorv::backend::updateWorkStepTask(0, g, QVariant());
    // With a null hook the sheet passes over CreateSources and FillFromSources in one task. The
    // passed states are not left blank: they get level 1, just like the update state itself.
    EXPECT_EQ(r.newNode->processingState(), State::AfterFillFromSources);
    for (State s : {State::UpdateWorkStep, State::CreateSources, State::FillFromSources}) {
        EXPECT_EQ(r.newNode->stateValue(s), 1);
    }
}

TEST(HandlerTasks, CandidatesInPriorityOrderAndTheForcedProcess)
{
    std::vector<WorkStepType> tried;
    zorv::cam::Services s;
    s.createWorkStep = [&](const zorv::cam::WorkStep &, WorkStepType t,
                           const std::optional<zorv::cam::CreateWorkStepOptions> &) {
        // Recorded before answering, so failed attempts are in the list too and the list shows the
        // order of the calls.
        tried.push_back(t);
        return reply(t == WorkStepType::sheetBending ? 1 : 0, t);
    };
    CamStubs stubs(s);
    zorv::DocumentGraph g;
    g.addVertex(graphtest::makeNode(WorkStepType::undefined, State::CreateWorkStep));
    auto r = zorv::backend::createWorkStepTask(0, g, processTableValue());
    // joining 0 (none here), sheet 1, sheetCutting 2, sheetBending 3: the first success stops.
    EXPECT_EQ(tried, (std::vector<WorkStepType>{WorkStepType::sheet, WorkStepType::sheetCutting,
                                                WorkStepType::sheetBending}));
    EXPECT_EQ(r.newNode->workStepType(), WorkStepType::sheetBending);
    // Indicators of every attempt accumulate.
    const auto &map = r.newNode->stateData(State::CreateWorkStep);
    EXPECT_TRUE(map[WorkStepType::sheet] && map[WorkStepType::sheetCutting] && map[WorkStepType::sheetBending]);
    EXPECT_TRUE(r.newNode->isInitial());
    // Finding a step type does not fill in a process type: the vertex stays unforced.
    EXPECT_EQ(r.newNode->processType(), ProcessType::undefined);

    tried.clear();
    graphtest::changeNode(g, 0, [](zorv::GraphNode &n) {
        // The process type in the attributes forces the choice. The stub answers 0 for
        // sheetCutting, and the list still holds just that one entry, so a forced type that fails
        // does not open up the other candidates.
        n.setGraphNodeAttributes({ProcessType::sheetCutting, "SC"});
    });
    (void)zorv::backend::createWorkStepTask(0, g, processTableValue());
    EXPECT_EQ(tried, std::vector<WorkStepType>{WorkStepType::sheetCutting});
    // A forced type that the table does not offer falls back to all.
    tried.clear();
    graphtest::changeNode(g, 0, [](zorv::GraphNode &n) { n.setGraphNodeAttributes({ProcessType::tube, "T"}); });
    (void)zorv::backend::createWorkStepTask(0, g, processTableValue());
    // The three are sheet, sheetCutting and sheetBending again; tube itself is not tried.
    EXPECT_EQ(tried.size(), 3U);

    // Lower numbers are tried first. An undefined type gets 10, which places it behind the types
    // ranked 0 to 3 above.
    EXPECT_EQ(zorv::backend::workStepTypePriority(WorkStepType::joining), 0);
    EXPECT_EQ(zorv::backend::workStepTypePriority(WorkStepType::undefined), 10);
}

TEST(HandlerTasks, InvalidProcessTableGivesNoCandidate)
{
    d3test::LogCapture log("%l|%v");
    // The only row names the parent M, which no row defines, so the rows do not form a tree. The
    // answer is an empty result and one logged error, not an exception.
    EXPECT_TRUE(zorv::backend::availableProcesses({p("S", "M", ProcessType::sheet)}).empty());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"error|availableProcesses(): Process tree invalid."});
    zorv::DocumentGraph g;
    g.addVertex(graphtest::makeNode(WorkStepType::undefined, State::CreateWorkStep));
    const auto r = zorv::backend::createWorkStepTask(0, g, QVariant());
    // A null hook value leaves no candidate to try, which ends the vertex in the same way as a
    // failed creation: Finished at level 2.
    EXPECT_EQ(r.newNode->processingState(), State::Finished);
    EXPECT_EQ(r.newNode->stateValue(State::CreateWorkStep), 2);
}

TEST(HandlerTasks, InitialAttributesOnlyWithoutAnInitialVertexDownstream)
{
    CamStubs stubs(chainServices());
    // sheetCutting -> sheetBending (initial)
    zorv::DocumentGraph g = graphtest::makeGraph("sheetCutting@0 sheetBending!", "0>1");
    graphtest::changeNode(g, 0, [](zorv::GraphNode &n) { n.workStep().type = WorkStepType::sheetCutting; });
    // Vertex 1 is already initial, so vertex 0 upstream of it must not become initial too. In the
    // second graph the mark is missing and vertex 0 takes the role.
    EXPECT_FALSE(zorv::backend::createWorkStepTask(0, g, processTableValue()).newNode->isInitial());
    zorv::DocumentGraph h = graphtest::makeGraph("sheetCutting@0 sheetBending", "0>1");
    EXPECT_TRUE(zorv::backend::createWorkStepTask(0, h, processTableValue()).newNode->isInitial());
}

// The bending update gets the deductions of the chosen dies, in the order of the map, as
// its work step's data; a failed update keeps that step.
TEST(HandlerTasks, BendingUpdateBendsWithTheChosenDeductions)
{
    std::vector<zorv::cam::BendDeduction> seen;
    zorv::cam::Services s;
    s.dieChoicesForNode = [&](const zorv::cam::WorkStep &input) {
        // std::get throws if the data is of another alternative, so reaching the comparison below
        // also shows that the step carried bending data when the CAM call was made.
        seen = std::get<zorv::cam::WorkStepDataContent<WorkStepType::sheetBending>>(input.data).bendDeductions;
        // Status 0 makes the update fail after the deductions were handed over, which is the case
        // where keeping them matters.
        return reply(0, WorkStepType::sheetBending);
    };
    CamStubs stubs(s);
    zorv::DocumentGraph g;
    g.addVertex(graphtest::makeNode(WorkStepType::sheetBending, State::UpdateWorkStep));
    // The descriptors are deliberately out of order, 3 before 1. The expected list {4, 2.5}, {1.5,
    // 1} follows the input order and takes roundDeduction and innerRadius from each baseClass.
    const QVariant value = scriptValue(R"([
        {bendDescriptor: 3, bendDieChoice: {baseClass: {roundDeduction: 4, innerRadius: 2.5}, upperDieGroupId: "U",
            lowerDieGroupId: "L", thickness: 2, type: "database", sharpDeduction: 0}},
        {bendDescriptor: 1, bendDieChoice: {baseClass: {roundDeduction: 1.5, innerRadius: 1}, upperDieGroupId: "U",
            lowerDieGroupId: "L", thickness: 2, type: "database", sharpDeduction: 0}}])");
    // The node held a flat part of earlier deductions.
    auto node = zorv::GraphNode::createDerived(*g[0]);
    // Puts a flat part on the node first; without it the check for its absence at the end would
    // hold trivially.
    node->workStep().twoDimRep = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    g.setNode(0, std::move(node));
    const auto r = zorv::backend::updateWorkStepTask(0, g, value);
    const std::vector<zorv::cam::BendDeduction> expected{{4, 2.5}, {1.5, 1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(r.newNode->stateValue(State::UpdateWorkStep), 2);
    EXPECT_EQ(std::get<zorv::cam::WorkStepDataContent<WorkStepType::sheetBending>>(r.newNode->workStep().data)
                  .bendDeductions,
              expected);
    // The failed update leaves no flat part that is not the chosen deductions'.
    EXPECT_FALSE(r.newNode->workStep().twoDimRep);
    EXPECT_FALSE(r.newNode->workStep().hasDeferredData());
}

TEST(HandlerTasks, SourcesAndTheirArticles)
{
    const auto node = graphtest::makeNode(WorkStepType::sheetBending, State::CreateSources);
    // Real attributes are needed here, since with a null pointer on both sides the equality check
    // for a single source would prove nothing.
    node->setArticleAttributes(std::make_shared<const zorv::ArticleAttributes>());
    zorv::cam::WorkStepSource one;
    one.workStep.type = WorkStepType::sheetCutting;
    auto r = zorv::backend::makeSourcesResult(node, {one});
    ASSERT_EQ(r.sources.size(), 1U);
    // A single source continues the same article and takes over the node's attributes. With two
    // sources each gets attributes of its own, different from the node's and from each other's.
    EXPECT_EQ(r.sources[0].node->articleAttributes(), node->articleAttributes());
    EXPECT_EQ(r.sources[0].node->processingState(), State::CreateWorkStep);
    r = zorv::backend::makeSourcesResult(node, {one, one});
    ASSERT_EQ(r.sources.size(), 2U);
    // The same source given twice still yields two separate nodes.
    EXPECT_NE(r.sources[0].node, r.sources[1].node);
    EXPECT_NE(r.sources[0].node->articleAttributes(), node->articleAttributes());
    EXPECT_NE(r.sources[0].node->articleAttributes(), r.sources[1].node->articleAttributes());
}

TEST(HandlerTasks, PackagingLeavesFailedSourcesOut)
{
    // Stays empty until the fill call arrives with packaging input, so the test can tell a missing
    // or differently typed input from an empty one.
    std::optional<zorv::cam::PackagingInput> seen;
    std::size_t sourceCount = 0;
    zorv::cam::Services s;
    s.fillWorkStepFromSources = [&](const zorv::GraphNode &node, const std::vector<zorv::cam::WorkStepSource> &sources,
                                    const zorv::cam::FillInput &input) {
        if (const auto *packaging = std::get_if<zorv::cam::WorkStepFillInput<WorkStepType::packaging>>(&input)) {
            seen = *packaging;
        }
        sourceCount = sources.size();
        return reply(1, node.workStepType());
    };
    CamStubs stubs(s);
    zorv::DocumentGraph g = graphtest::makeGraph("sheetBending sheetBending sheetBending packaging@3", "0>3 1>3 2>3");
    // Only vertices 0 and 2 are marked as succeeded; vertex 1 keeps its state and so counts as
    // failed.
    markSucceeded(g, 0);
    markSucceeded(g, 2);
    // Vertex 1 failed in some state: its mass and multiplicity leave with it.
    const QVariant value = scriptValue("({package: {lower: {entries: [0, 0, 0]}, upper: {entries: [1, 1, 1]}}, "
                                       "maxWeight: 5, masses: [1, 2, 3]})");
    (void)zorv::backend::fillFromSourcesTask(3, g, value);
    ASSERT_TRUE(seen);
    EXPECT_EQ(sourceCount, 2U);
    // The masses are matched to the sources by position: [1, 2, 3] loses the entry at index 1
    // together with vertex 1 and becomes [1, 3]. The multiplicities must shrink with them, so that
    // both lists stay as long as the source list.
    EXPECT_EQ(seen->masses, (std::vector<double>{1, 3}));
    EXPECT_EQ(seen->multiplicities.size(), 2U);
    EXPECT_EQ(seen->package.upper, (std::array<std::int32_t, 3>{1, 1, 1}));

    (void)zorv::backend::fillFromSourcesTask(3, g, QVariant());
    ASSERT_TRUE(seen);
    // Without a hook value the fill call is still made, with no masses and a default box in place
    // of the values from the first call.
    EXPECT_TRUE(seen->masses.empty());
    EXPECT_EQ(seen->package, zorv::cam::IntegerBox3{});
}

// The joining sequence of the last state: computed from every source (failed ones
// included) and merged into a sequence the vertex already has.
TEST(HandlerTasks, JoiningSequenceFromTheSources)
{
    using zorv::cam::JoiningData;
    // Makes a sequence of one step whose comment serves as a tag, so the tests can tell which
    // sequence ended up in the node.
    const auto sequence = [](const char *comment) {
        JoiningData j;
        j.joiningSteps.push_back({{}, std::nullopt, comment});
        return j;
    };
    // Joins the step comments into one string. An empty string means joining data without steps,
    // while "none" means the node holds no joining data at all.
    const auto comments = [](const zorv::GraphNode &n) {
        std::string text;
        const auto *j = std::get_if<JoiningData>(&n.workStepSpecificData());
        for (const auto &step : j ? j->joiningSteps : std::vector<zorv::cam::joining::JoiningStep>{}) {
            text += step.comment + ";";
        }
        return j ? text : std::string("none");
    };
    // A null argument leaves vertex 2 without a stored sequence; otherwise one step with that
    // comment is stored before the task runs.
    const auto graph = [&](const char *present) {
        zorv::DocumentGraph g = graphtest::makeGraph("sheetBending sheetBending joining@4", "0>2 1>2");
        markSucceeded(g, 0); // vertex 1 failed
        if (present) {
            graphtest::changeNode(g, 2, [&](zorv::GraphNode &n) {
                n.setWorkStepSpecificData(
                    zorv::WorkStepSpecificData(std::in_place_type<JoiningData>, sequence(present)));
            });
        }
        return g;
    };

    // The real sequence: sources without a processed part give no step, and a stored step
    // that no fresh step matches is dropped.
    EXPECT_EQ(comments(*zorv::backend::afterFillFromSourcesTask(2, graph(nullptr), {}).newNode), "");
    // Both calls on the real computation come before the stubs below are set up, since the stubs
    // would answer in its place.
    EXPECT_EQ(comments(*zorv::backend::afterFillFromSourcesTask(2, graph("edited"), {}).newNode), "");

    std::size_t sourceCount = 0;
    std::vector<std::string> merged;
    zorv::cam::Services s;
    s.joiningFromSources = [&](const std::vector<zorv::cam::WorkStepSource> &sources) {
        sourceCount = sources.size();
        return sequence("computed");
    };
    s.mergeJoining = [&](const JoiningData &present, const JoiningData &computed) {
        // Records the order of the arguments as well: the stored sequence comes first and the
        // computed one second. at(0) throws if either sequence is empty.
        merged.push_back(present.joiningSteps.at(0).comment + "+" + computed.joiningSteps.at(0).comment);
        return sequence("merged");
    };
    CamStubs stubs(s);
    auto r = zorv::backend::afterFillFromSourcesTask(2, graph(nullptr), {});
    // Both sources are counted although vertex 1 failed, unlike packaging, which drops failed
    // sources.
    EXPECT_EQ(sourceCount, 2U);
    // With no stored sequence the computed one is used directly and the merge is not called.
    EXPECT_TRUE(merged.empty());
    EXPECT_EQ(comments(*r.newNode), "computed;");
    EXPECT_EQ(r.newNode->processingState(), State::Finished);
    EXPECT_EQ(r.newNode->stateValue(State::AfterFillFromSources), 0);

    r = zorv::backend::afterFillFromSourcesTask(2, graph("edited"), {});
    EXPECT_EQ(merged, (std::vector<std::string>{"edited+computed"}));
    EXPECT_EQ(comments(*r.newNode), "merged;");

    // Other types keep their data untouched.
    EXPECT_EQ(comments(*zorv::backend::afterFillFromSourcesTask(1, graph(nullptr), {}).newNode), "none");

    // A computation that throws finishes the vertex without a result for the state.
    s = {};
    // The return type has to be spelled out: the body only throws, so the lambda would otherwise
    // be deduced as returning void and would not fit the callback.
    s.joiningFromSources = [](const std::vector<zorv::cam::WorkStepSource> &) -> JoiningData {
        throw VNexception("stub failure");
    };
    CamStubs throwing(s);
    d3test::LogCapture log("%l|%v");
    const zorv::DocumentGraph g = graph("edited");
    // As with the throwing rows of StateTransitions, the call goes through runTask rather than the
    // state's own function, and the exception ends up as a Finished node at level 2.
    r = zorv::backend::runTask(State::AfterFillFromSources, 2, std::make_shared<const zorv::DocumentGraph>(g), {});
    EXPECT_EQ(r.newNode->processingState(), State::Finished);
    EXPECT_EQ(r.newNode->stateValue(State::AfterFillFromSources), 2);
    // The stored sequence survives the failure, because the throw comes before any merged result
    // exists.
    EXPECT_EQ(comments(*r.newNode), "edited;");
}

} // namespace
