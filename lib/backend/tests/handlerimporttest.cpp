// Imports of assemblies and flat parts: the finalizing of their PreBreps on the pool, the
// order of the signals, the parts a finalizing drops, and the thickness of a flat part.

#include "handlerfixture.hpp"

#include "poolparallel.hpp"
#include "scripting/jsclassifier.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/segment.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/extrusion.hpp"
#include "vngeo3d/d3/prebrep.hpp"
#include "vngeo3d/d3/step.hpp"

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>

namespace {

using namespace handlertest;
using vngeo::d3::Assembly;
using zorv::backend::DocumentGraphHandler;
using zorv::cam::WorkStepType;
using State = zorv::GraphNodeProcessingState;

// The signals of one command, in order: "thread+N", "thread-1", "changed", "result",
// "finished:1".
struct Signals
{
    std::vector<std::string> sequence;
    // Sum of the differences that backgroundThreadChange reports. Zero at the end means that as
    // many threads were signed off as were announced.
    int threadSum = 0;
    std::vector<std::pair<QString, std::vector<zorv::GraphNodeRootId>>> results;
    // Graph of the first documentGraphChanged; later graphs are not kept. It stays null when no
    // such signal came, so the tests assert it before they read a node.
    std::shared_ptr<const zorv::DocumentGraph> firstChanged;
    // Captured lines in the form "level|message", as the pattern given to LogCapture in record()
    // sets it.
    std::vector<std::string> log;

    [[nodiscard]] std::vector<std::string> without(const std::string &prefix) const
    {
        std::vector<std::string> rest;
        for (const auto &s : sequence) {
            // rfind with start position 0 can match just at the beginning of the string, so this
            // is a prefix test: "thread" drops "thread+4" and "thread-1" alike and keeps
            // "changed".
            if (s.rfind(prefix, 0) != 0) {
                rest.push_back(s);
            }
        }
        return rest;
    }
};

// Starts the handler on `graph` (empty by default), issues the command in the event loop
// and records everything until the first finished.
Signals record(DocumentGraphHandler &handler, const std::function<void(DocumentGraphHandler &)> &command,
               const zorv::DocumentGraph &graph = {})
{
    // The handler gets its own copy of the graph, so a test can pass the same graph to several
    // records. The slots are connected later, so signals emitted during this call itself do not
    // enter the sequence.
    handler.startProcessing(std::make_shared<const zorv::DocumentGraph>(graph));
    Signals r;
    d3test::LogCapture log("%l|%v");
    QEventLoop loop;
    std::vector<QMetaObject::Connection> connections;
    // The loop is the context object of the connections: a signal emitted in another thread is
    // queued and its lambda runs in the thread of the loop, so r needs no lock.
    connections.push_back(QObject::connect(&handler, &DocumentGraphHandler::finished, &loop, [&](bool ok) {
        r.sequence.push_back(ok ? "finished:1" : "finished:0");
        // The loop runs on for 30 ms after finished, so that signals that come too late, or a
        // second finished, still land in the sequence and make the comparisons fail.
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
    }));
    connections.push_back(
        QObject::connect(&handler, &DocumentGraphHandler::backgroundThreadChange, &loop, [&](int diff) {
            r.threadSum += diff;
            // to_string writes the minus itself, so just the plus has to be added: 4 becomes
            // "thread+4" and -1 becomes "thread-1".
            r.sequence.push_back(diff > 0 ? "thread+" + std::to_string(diff) : "thread" + std::to_string(diff));
        }));
    connections.push_back(QObject::connect(&handler, &DocumentGraphHandler::documentGraphChanged, &loop,
                                           [&](const std::shared_ptr<const zorv::DocumentGraph> &g) {
                                               r.sequence.emplace_back("changed");
                                               if (!r.firstChanged) {
                                                   r.firstChanged = g;
                                               }
                                           }));
    connections.push_back(QObject::connect(
        &handler, &DocumentGraphHandler::addResult, &loop,
        [&](const QString &id, const vnstd::vector<zorv::GraphNodeRootId> &roots) {
            r.sequence.emplace_back("result");
            r.results.emplace_back(id, std::vector<zorv::GraphNodeRootId>(roots.begin(), roots.end()));
        }));
    // Upper limit of two minutes. If finished never comes, exec() still returns and the test fails
    // on the missing entry instead of hanging.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    // The zero timer fires once exec() is running, so the command is issued from inside the event
    // loop. Capturing it by reference is fine because exec() blocks here until the loop quits.
    QTimer::singleShot(0, &loop, [&] { command(handler); });
    loop.exec();
    // The handler belongs to the caller and lives on, while the lambdas refer to locals of this
    // function; the connections must end before it returns.
    for (const auto &c : connections) {
        QObject::disconnect(c);
    }
    r.log = log.lines();
    return r;
}

std::shared_ptr<Assembly> importStep(const std::string &text)
{
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. After a failed
    // import the caller still gets whatever assembly the result holds.
    auto result = vngeo::d3::assemblyFromStep(text);
    EXPECT_TRUE(result.ok);
    return result.assembly;
}

std::string readSample(const std::string &name)
{
    // Binary mode keeps the line ends as they are in the sample. If the file cannot be opened, the
    // returned text is empty.
    std::ifstream in(zorvtest::samplePath("step/" + name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A half disc of radius 10, extruded by 2: four faces.
vngeo::d2::InnerOuterPolygon halfDisc()
{
    using vngeo::d2::Segment;
    // The line runs from (-10, 0) to (10, 0) and the arc goes back counterclockwise around (0, 0),
    // which closes the contour. Extruded, the line gives a flat side and the arc a curved one;
    // with bottom and top that makes the four faces that the thread counts below rely on.
    vngeo::d2::Path path{Segment(-10, 0, 10, 0),
                         Segment(vngeo::Point2d(10, 0), vngeo::Point2d(-10, 0), vngeo::Point2d(0, 0),
                                 Segment::Type::arcCcw)};
    return {vngeo::d2::Polygon(path), {}};
}

// The STEP text of one named part with the solid of the assembly.
std::string stepOf(const std::shared_ptr<const Assembly> &part)
{
    std::ostringstream messages;
    // The writer puts its messages into the stream, which is shown when no text comes back. The
    // function then returns an empty string and the test goes on with a recorded failure.
    const auto text = vngeo::d3::writeStep(vngeo::d3::StepHeader{}, part, messages);
    EXPECT_TRUE(text) << messages.str();
    return text.value_or("");
}

// A regular polygon of n line segments.
vngeo::d2::InnerOuterPolygon polygonOf(std::size_t n)
{
    vngeo::d2::Path path;
    const auto corner = [n](std::size_t i) {
        // i % n maps corner(n) onto corner(0), so the last segment ends on exactly the same
        // coordinates as the first one starts. With 2 * pi as the angle, rounding could leave a
        // tiny gap. For n = 4 the corners lie at about (100, 0), (0, 100), (-100, 0) and (0,
        // -100).
        const double a = 2 * std::numbers::pi * static_cast<double>(i % n) / static_cast<double>(n);
        return vngeo::Point2d(100 * std::cos(a), 100 * std::sin(a));
    };
    for (std::size_t i = 0; i < n; ++i) {
        path.emplace_back(corner(i), corner(i + 1));
    }
    return {vngeo::d2::Polygon(path), {}};
}

std::size_t faceCount(const Assembly &a)
{
    // A node without a B-rep counts as zero and its children are still visited. A B-rep shared by
    // several nodes counts once for each place.
    std::size_t faces = a.brep() ? a.brep()->faceCount() : 0;
    for (const auto &c : a.childList()) {
        faces += faceCount(*c);
    }
    return faces;
}

// The parameter chooses the mode of the handler: true runs it with threads, false inline. The same
// expectations, the order of the signals included, hold in both modes.
class HandlerImport : public ::testing::TestWithParam<bool>
{
protected:
    bool threads() const { return GetParam(); }
    // Mode and test name go into the folder name, so that two tests do not use the same one; some
    // of them write their own lib/graph_utils.js.
    ScriptFolder folder{std::string("import") + (GetParam() ? "Threads" : "Inline")
                        + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_P(HandlerImport, SampleStepFilesBecomeOneImportVertex)
{
    for (const char *file : {"ender3_E_motor_bracket.step", "nist_ctc_01_asme1_ap242.stp",
                             "openamr_MMP.01.00.00.000_Cover_assembly.STEP"}) {
        SCOPED_TRACE(file);
        const std::string text = readSample(file);
        auto assembly = importStep(text);
        ASSERT_TRUE(assembly);
        // Has to be counted before the import: finalizing works on this very assembly and leaves
        // no PreBreps in it, as the check further down shows.
        const std::size_t preBreps = vngeo::d3::collectPreBreps(*assembly).size();
        ASSERT_GT(preBreps, 0U);
        auto handler = makeHandler(threads(), folder.locations());
        const Signals r = record(*handler, [&](auto &h) { h.onAddAssembly(assembly, "part"); });
        EXPECT_EQ(r.threadSum, 0);
        ASSERT_FALSE(r.sequence.empty());
        // All PreBreps are announced in one signal before any is signed off, so a file with 5 of
        // them starts with "thread+5".
        EXPECT_EQ(r.sequence.front(), "thread+" + std::to_string(preBreps));
        // The finalizing first, then the new graph and its result; finished comes last.
        const auto rest = r.without("thread");
        ASSERT_GE(rest.size(), 3U);
        EXPECT_EQ(rest[0], "changed");
        EXPECT_EQ(rest[1], "result");
        EXPECT_EQ(rest.back(), "finished:1");
        EXPECT_EQ(std::count(rest.begin(), rest.end(), "finished:1"), 1);
        ASSERT_TRUE(r.firstChanged);
        ASSERT_EQ(r.firstChanged->vertexCount(), 1U);
        const auto &node = r.firstChanged->node(0);
        EXPECT_TRUE(node.isImport());
        EXPECT_EQ(node.processingState(), State::CreateWorkStep);
        // Compares pointers: the vertex holds the assembly that was passed in, finalized in place,
        // and not a copy.
        EXPECT_EQ(node.workStep().inputAssembly, assembly);
        EXPECT_TRUE(vngeo::d3::collectPreBreps(*assembly).empty());
        EXPECT_GT(assembly->containsBrep(nullptr), 0);
        ASSERT_EQ(r.results.size(), 1U);
        EXPECT_EQ(r.results[0].first, "part");
        EXPECT_EQ(r.results[0].second, std::vector<zorv::GraphNodeRootId>{node.rootId()});
    }
}

TEST_P(HandlerImport, StepsOfOnePreBrepAndSharedPreBreps)
{
    const auto part = vngeo::d3::assemblyFromIop(halfDisc(), "half", 2);
    ASSERT_EQ(part->brep()->faceCount(), 4U);
    const std::string text = stepOf(part);
    {
        SCOPED_TRACE("four faces");
        auto assembly = importStep(text);
        auto handler = makeHandler(threads(), folder.locations());
        const Signals r = record(*handler, [&](auto &h) { h.onAddAssembly(assembly, "half"); });
        // Kit B-rep, four faces, finish; then the run of the new vertex.
        const std::vector<std::string> expected{"thread+1", "thread-1", "thread+4", "thread-1", "thread-1",
                                                "thread-1", "thread-1", "thread+1", "thread-1", "changed"};
        // Guards the range below: begin() + 10 would run past the end of a shorter sequence.
        ASSERT_GE(r.sequence.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(r.sequence.begin(), r.sequence.begin() + 10), expected);
        // Thread signals may lie between "changed" and "result", so the two are compared with
        // those taken out.
        EXPECT_EQ(r.without("thread").at(1), "result");
        EXPECT_EQ(r.threadSum, 0);
    }
    {
        SCOPED_TRACE("one PreBrep in three places");
        auto single = importStep(text);
        // This one object goes into all three children below, so the tree has three places but a
        // single solid to convert.
        const auto preBrep = vngeo::d3::collectPreBreps(*single).at(0);
        auto root = Assembly::create();
        for (int i = 0; i < 3; ++i) {
            auto child = Assembly::create(std::weak_ptr<Assembly>(root));
            child->setName("half");
            child->setPreBrep(preBrep);
            root->addSubAssembly(std::move(child));
        }
        auto handler = makeHandler(threads(), folder.locations());
        const Signals r = record(*handler, [&](auto &h) { h.onAddAssembly(root, "three"); });
        // Counted by object and not by place: one conversion gives "thread+1" instead of
        // "thread+3", and its four faces are announced a single time.
        EXPECT_EQ(r.sequence.front(), "thread+1");
        EXPECT_EQ(std::count(r.sequence.begin(), r.sequence.end(), "thread+4"), 1);
        EXPECT_EQ(r.threadSum, 0);
        ASSERT_EQ(root->subAssemblyCount(), 3U);
        const auto brep = root->childList()[0]->brep();
        ASSERT_TRUE(brep);
        // The finished B-rep is shared just as the PreBrep was: all three places hold the same
        // pointer.
        for (const auto &c : root->childList()) {
            EXPECT_EQ(c->brep(), brep);
        }
    }
    {
        SCOPED_TRACE("the same object twice while it finalizes");
        auto assembly = importStep(text);
        auto handler = makeHandler(threads(), folder.locations());
        // Both calls happen in one callback, so the event loop does not run between them. The
        // second one, for an assembly already being finalized, adds neither a vertex nor a result;
        // "b" is not reported.
        const Signals r = record(*handler, [&](auto &h) {
            h.onAddAssembly(assembly, "a");
            h.onAddAssembly(assembly, "b");
        });
        ASSERT_EQ(r.results.size(), 1U);
        EXPECT_EQ(r.results[0].first, "a");
        EXPECT_EQ(r.firstChanged->vertexCount(), 1U);
    }
}

TEST_P(HandlerImport, PartsOfTwoShellsGoWhenTheyHaveSiblings)
{
    // Two separate plates in one B-rep: region 0 has two shells.
    vngeo::d2::Area plates = vngeo::d2::createAreaFromBox({{0, 0}, {10, 10}});
    vngeo::d2::booleanOperation(plates, vngeo::d2::createAreaFromBox({{20, 0}, {30, 10}}),
                                vngeo::d2::BooleanOperationType::unite);
    const auto twoShells = vngeo::d3::extrudeArea(plates, {0, 0, 2});
    // Precondition of the test: were the shells in two regions, the cases below would no longer
    // exercise the rule for two shells in one.
    ASSERT_EQ(twoShells->regionShells(0).size(), 2U);
    const std::string half = stepOf(vngeo::d3::assemblyFromIop(halfDisc(), "half", 2));

    struct Case
    {
        const char *name;
        bool alone;
        std::size_t children;
    };
    // The last figure is the number of children left under the root. Beside the half disc the
    // plates are dropped and 1 remains; alone in their group they stay, which leaves the half disc
    // and the group, so 2.
    for (const Case c : {Case{"beside a sibling", false, 1}, Case{"alone in its group", true, 2}}) {
        SCOPED_TRACE(c.name);
        auto root = importStep(half);
        auto part = Assembly::create();
        part->setName("plates");
        // The plates come as a finished B-rep without a PreBrep, so the rule has to cover parts
        // that need no finalizing too.
        part->setBrep(twoShells);
        // The half disc moves into a child; the plates sit beside it or alone in a group.
        auto child = Assembly::create(std::weak_ptr<Assembly>(root));
        // The child takes over the PreBrep before the root lets go of it; in the other order the
        // root would have nothing left to pass on.
        child->setPreBrep(root->preBrep());
        root->setPreBrep(nullptr);
        root->addSubAssembly(std::move(child));
        if (c.alone) {
            auto group = Assembly::create(std::weak_ptr<Assembly>(root));
            group->addSubAssembly(std::move(part));
            root->addSubAssembly(std::move(group));
        } else {
            root->addSubAssembly(std::move(part));
        }
        auto handler = makeHandler(threads(), folder.locations());
        const Signals r = record(*handler, [&](auto &h) { h.onAddAssembly(root, "x"); });
        ASSERT_TRUE(r.firstChanged);
        const auto &input = r.firstChanged->node(0).workStep().inputAssembly;
        EXPECT_EQ(input->subAssemblyCount(), c.children);
        // Looks for the plates by pointer through the tree, since the child count alone does not
        // tell which part was dropped.
        EXPECT_EQ(input->containsBrep(twoShells), c.alone ? 1 : 0);
    }
}

TEST_P(HandlerImport, PartsThatCannotBeConvertedAreReportedAndLeftOut)
{
    // As the handler finalizes the tree itself, and as it gets it from an add whose reading
    // task finished the solids already (the failed one among them), there with their meshes
    // or with the meshes left to pool tasks that make them ahead.
    enum Where { byTheHandler, whereRead, whereReadMeshedAhead };
    // The three ways must lead to the same tree, the same single warning and the same result, so
    // the expectations below do not depend on the case.
    for (const Where where : {byTheHandler, whereRead, whereReadMeshedAhead}) {
        const bool finishedWhereRead = where != byTheHandler;
        SCOPED_TRACE(where == byTheHandler ? "finalized by the handler"
                     : where == whereRead  ? "finished where read"
                                           : "finished where read, meshed ahead");
        auto root = importStep(stepOf(vngeo::d3::assemblyFromIop(halfDisc(), "half", 2)));
        auto child = Assembly::create(std::weak_ptr<Assembly>(root));
        child->setName("half");
        child->setPreBrep(root->preBrep());
        root->setPreBrep(nullptr);
        root->addSubAssembly(std::move(child));
        // A body without faces: the conversion fails.
        auto broken = Assembly::create(std::weak_ptr<Assembly>(root));
        broken->setName("broken");
        // The source is empty, so there is nothing to build a solid from. The part is still a
        // regular child of the tree until the finalizing drops it.
        broken->setPreBrep(vngeo::d3::PreBrep::create(std::make_unique<vngeo::d3::PreBrep::Source>(), 0));
        root->addSubAssembly(std::move(broken));
        // Here the failure of "broken" happens before the handler sees the tree, and the handler
        // must still report it and leave the part out.
        if (finishedWhereRead) {
            zorv::backend::finishStepSolids(*root, where == whereReadMeshedAhead ? zorv::backend::poolParallelFor()
                                                                                 : brepkit::ParallelFor{},
                                            where == whereReadMeshedAhead);
        }
        auto handler = makeHandler(threads(), folder.locations());
        const Signals r = record(*handler, [&](auto &h) { h.onAddAssembly(root, "x"); });
        EXPECT_EQ(r.threadSum, 0);
        ASSERT_TRUE(r.firstChanged);
        const auto &input = r.firstChanged->node(0).workStep().inputAssembly;
        ASSERT_EQ(input->subAssemblyCount(), 1U);
        EXPECT_EQ(input->childList()[0]->name(), "half");
        ASSERT_TRUE(input->childList()[0]->brep());
        // The remaining part must have its triangles in the graph in all three cases, even where
        // the meshes were left to pool tasks.
        EXPECT_FALSE(input->childList()[0]->brep()->polyBrep().polyTriangles.empty());
        // Just the beginning of the line is compared, because the reason after the colon may vary.
        // The count of 1 also rules out a second report of the same part.
        EXPECT_EQ(std::count_if(r.log.begin(), r.log.end(),
                                [](const std::string &l) {
                                    return l.rfind("warning|onDoneFinalizeStep(): Part \"broken\" could not be "
                                                   "converted and is left out: ",
                                                   0)
                                        == 0;
                                }),
                  1);
        ASSERT_EQ(r.results.size(), 1U);
        EXPECT_EQ(r.results[0].first, "x");
    }
}

TEST(HandlerImportModes, SameAssembliesWithAndWithoutThreads)
{
    const std::string text = readSample("openamr_MMP.01.00.00.000_Cover_assembly.STEP");
    ScriptFolder folder("importModes");
    // Face count and volume per mode: index 0 is the run without threads, index 1 the one with
    // them.
    std::vector<std::pair<std::size_t, double>> figures;
    for (const bool threads : {false, true}) {
        // Read anew for each mode, because the import finalizes the assembly in place and a second
        // run would find no PreBreps to convert.
        auto assembly = importStep(text);
        auto handler = makeHandler(threads, folder.locations());
        const Signals r = record(*handler, [&](auto &h) { h.onAddAssembly(assembly, "cover"); });
        ASSERT_TRUE(r.firstChanged);
        figures.emplace_back(faceCount(*assembly), vngeo::d3::assemblyVolume(*assembly));
    }
    EXPECT_GT(figures[0].first, 0U);
    EXPECT_EQ(figures[0].first, figures[1].first);
    // The tolerance is relative: a volume of 50000 may differ by 0.05. The face counts above must
    // match exactly.
    EXPECT_NEAR(figures[0].second, figures[1].second, 1e-6 * std::abs(figures[0].second));
}

TEST_P(HandlerImport, ConstAssembliesAndTheProjectName)
{
    // The hook answers a name with user data and an empty name with undefined. The two blocks
    // below take one branch each: "frame" and an assembly without a name.
    folder.write("lib/graph_utils.js", "export function setProjectNameIfEmpty(name) {\n"
                                       "    return name ? {project: name} : undefined;\n}\n");
    auto named = Assembly::create();
    named->setName("frame");
    {
        auto handler = makeHandler(threads(), folder.locations());
        const Signals r = record(*handler, [&](auto &h) {
            h.onAddConstAssemblyWithProcess(named, zorv::ProcessType::sheetCutting, "SC");
        });
        ASSERT_TRUE(r.firstChanged);
        EXPECT_EQ(r.firstChanged->graphData().userData().value("project"), "frame");
        const auto &n = r.firstChanged->node(0);
        EXPECT_EQ(n.processType(), zorv::ProcessType::sheetCutting);
        EXPECT_EQ(n.processId(), "SC");
        EXPECT_EQ(n.graphNodeAttributes(), (zorv::GraphNodeAttributes{zorv::ProcessType::sheetCutting, "SC"}));
        ASSERT_EQ(r.results.size(), 1U);
        // This command takes no id, but a result is still sent, with an empty one.
        EXPECT_TRUE(r.results[0].first.isEmpty());
    }
    // A hook without value leaves the graph its user data.
    {
        zorv::DocumentGraph g;
        // The graph has user data but no vertices, so the import is the first vertex and what the
        // hook returns decides about "project".
        g.graphData().setUserData({{"project", "kept"}});
        auto handler = makeHandler(threads(), folder.locations());
        const Signals r = record(
            *handler, [&](auto &h) { h.onAddConstAssembly(Assembly::create()); }, g);
        ASSERT_TRUE(r.firstChanged);
        EXPECT_EQ(r.firstChanged->graphData().userData().value("project"), "kept");
        EXPECT_EQ(r.firstChanged->node(0).graphNodeAttributes(), zorv::GraphNodeAttributes{});
    }
}

TEST_P(HandlerImport, FlatPartsAndTheirExtrusion)
{
    struct Case
    {
        const char *name;
        std::size_t segments;
        bool extruded;
    };
    // Both sides of the limit: a contour of 1024 segments still gets its solid, one of 1025 is
    // imported as a flat part without an assembly. In both cases the vertex is made and the result
    // is sent.
    for (const Case c : {Case{"at the limit", 1024, true}, Case{"beyond it", 1025, false}}) {
        SCOPED_TRACE(c.name);
        auto rep = std::make_shared<zorv::cam::TwoDimRepresentation>();
        rep->innerOuterPolygons.push_back(polygonOf(c.segments));
        auto handler = makeHandler(threads(), folder.locations());
        const Signals r = record(*handler, [&](auto &h) { h.onAddTwoDimRep(rep, 3, "flat", "f"); });
        ASSERT_TRUE(r.firstChanged);
        const auto &step = r.firstChanged->node(0).workStep();
        ASSERT_TRUE(step.twoDimInput);
        EXPECT_EQ(step.twoDimInput->twoDimRep, rep);
        EXPECT_EQ(step.twoDimInput->sheetThickness, 3);
        EXPECT_EQ(static_cast<bool>(step.assembly), c.extruded);
        if (step.assembly) {
            EXPECT_EQ(step.assembly->name(), "flat");
            // The volume must be thickness times area; for 1024 segments on a radius of 100 that
            // is about 3 * 31415.7 = 94247.
            EXPECT_NEAR(vngeo::d3::assemblyVolume(*step.assembly), 3 * polygonOf(c.segments).area(), 1e-3);
        }
        ASSERT_EQ(r.results.size(), 1U);
        EXPECT_EQ(r.results[0].first, "f");
    }
    // The project name comes from the extruded part only into an empty graph.
    folder.write("lib/graph_utils.js", "export function setProjectNameIfEmpty(name) { return {project: name}; }\n");
    auto rep = std::make_shared<zorv::cam::TwoDimRepresentation>();
    // Four segments are far below the limit, so the part is extruded and has an assembly with the
    // name "flat" to offer.
    rep->innerOuterPolygons.push_back(polygonOf(4));
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty graph" : "graph with vertices");
        zorv::DocumentGraph g = empty ? zorv::DocumentGraph{} : graphtest::makeGraph("userDefined");
        g.graphData().setUserData({{"project", "before"}});
        auto handler = makeHandler(threads(), folder.locations());
        const Signals r = record(*handler, [&](auto &h) { h.onAddTwoDimRep(rep, 3, "flat", "f"); }, g);
        ASSERT_TRUE(r.firstChanged);
        EXPECT_EQ(r.firstChanged->graphData().userData().value("project"), empty ? "flat" : "before");
    }
    // Without any contour there is nothing to import.
    auto handler = makeHandler(threads(), folder.locations());
    const Signals empty = record(*handler, [&](auto &h) {
        h.onAddTwoDimRep(std::make_shared<zorv::cam::TwoDimRepresentation>(), 3, "flat", "f");
    });
    // The whole sequence is this one entry: no thread is announced, no graph and no result is
    // sent.
    EXPECT_EQ(empty.sequence, std::vector<std::string>{"finished:0"});
}

TEST_P(HandlerImport, ThicknessOfAFlatPart)
{
    zorv::cam::Services stubs;
    // Answers with the thickness of the flat input and with nothing for a vertex that has none,
    // such as the bent part below.
    stubs.sheetThickness = [](const zorv::cam::WorkStep &s) -> std::optional<double> {
        return s.twoDimInput ? std::optional<double>(s.twoDimInput->sheetThickness) : std::nullopt;
    };
    CamStubs cam(stubs);
    auto rep = std::make_shared<zorv::cam::TwoDimRepresentation>();
    rep->innerOuterPolygons.push_back(polygonOf(8));
    zorv::DocumentGraph g = graphtest::makeGraph("sheetCutting sheetBending", "0>1");
    graphtest::changeNode(g, 0, [&rep](zorv::GraphNode &n) {
        n.workStep().twoDimInput = zorv::cam::WorkStep::TwoDimInput{rep, 2};
        // Stands for what an earlier run produced. It is set so that the end of the test can see
        // it dropped, while twoDimInput is kept.
        n.workStep().twoDimRep = std::make_shared<const zorv::cam::TwoDimRepresentation>();
        n.setUserData({{"kept", true}});
    });
    graphtest::changeNode(g, 1, [](zorv::GraphNode &n) {
        n.workStep().twoDimRep = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    });
    // Taken from the graph before the command: the changed vertex gets a new node id and keeps its
    // root id, so the old id serves to show the difference.
    const auto cut = g.node(0).nodeId();
    const auto bent = g.node(1).nodeId();
    struct Case
    {
        const char *name;
        zorv::GraphNodeId id;
        double thickness;
        const char *answer;
    };
    // The flat part has thickness 2. Asking for 2 again succeeds without a new graph, 0 and -1 are
    // refused, and the bent part is refused although 3 is a valid thickness, because it has no
    // flat input.
    for (const Case c : {Case{"the same thickness", cut, 2, "finished:1"}, Case{"zero", cut, 0, "finished:0"},
                         Case{"negative", cut, -1, "finished:0"}, Case{"a bent part", bent, 3, "finished:0"}}) {
        SCOPED_TRACE(c.name);
        auto handler = makeHandler(threads(), folder.locations());
        const Signals r = record(*handler, [&](auto &h) { h.onChangeThickness(c.id, c.thickness); }, g);
        // Comparing the full sequence also proves that none of these cases sends a graph, a result
        // or a thread count.
        EXPECT_EQ(r.sequence, std::vector<std::string>{c.answer});
    }
    auto handler = makeHandler(threads(), folder.locations());
    // A real change from 2 to 3. g is still as built above, since record() hands each handler a
    // copy.
    const Signals r = record(*handler, [&](auto &h) { h.onChangeThickness(cut, 3); }, g);
    ASSERT_TRUE(r.firstChanged);
    const auto &n = r.firstChanged->node(0);
    EXPECT_EQ(n.rootId(), g.node(0).rootId());
    EXPECT_NE(n.nodeId(), cut);
    EXPECT_EQ(n.processingState(), State::CreateWorkStep);
    // The user data belongs to the vertex and survives, while its work step starts over from the
    // flat input.
    EXPECT_EQ(n.userData().value("kept"), true);
    const auto &step = n.workStep();
    EXPECT_EQ(step.type, WorkStepType::undefined);
    ASSERT_TRUE(step.twoDimInput);
    EXPECT_EQ(step.twoDimInput->twoDimRep, rep);
    EXPECT_EQ(step.twoDimInput->sheetThickness, 3);
    ASSERT_TRUE(step.assembly);
    // The solid is extruded anew with the new thickness: the octagon has an area of about 28284.3,
    // which gives a volume of about 84852.8.
    EXPECT_NEAR(vngeo::d3::assemblyVolume(*step.assembly), 3 * polygonOf(8).area(), 1e-6);
    EXPECT_FALSE(step.twoDimRep);
    EXPECT_FALSE(step.inputAssembly);
}

// Bool() yields false and true, so each TEST_P runs twice, with the suffix "Inline" or "Threads".
// HandlerImportModes is a plain TEST because it compares both modes within one run.
INSTANTIATE_TEST_SUITE_P(Modes, HandlerImport, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Threads" : "Inline"; });

} // namespace
