#include "handlerfixture.hpp"

#include "handlerhooks.hpp"
#include "hookscriptengine.hpp"
#include "vnqtbase/sharedptrreferencer.hpp"
#include "vnstd/lentthreads.hpp"
#include "zorvbackend/scriptengine.hpp"

// The stored forms before the archive, whose readers find them by ordinary lookup.
#include "vngeo/d2/archive.hpp"
#include "vnqtbase/qvariantinputarchive.hpp"

#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/data/rowtypes.hpp"
#include "zorvbase/graph/documentgraph.hpp"
#include "zorvbase/graph/processtype.hpp"
#include "zorvbase/graph/worksteptype.hpp"

#include <QJSEngine>
#include <QMetaMethod>
#include <QSignalSpy>

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>
#include <utility>

namespace {

using namespace handlertest;
using zorv::backend::DocumentGraphHandler;
using zorv::backend::ScriptHook;

// The signal and slot table of the handler, in index order. The numbering is part of the
// handler's published interface: its signals are emitted by index, and whatever connects
// to them or calls its slots through the meta-object by index relies on it.
TEST(HandlerObject, MethodsInTheirOrder)
{
    (void)app();
    const char *expected[] = {
        "backgroundThreadChange", "documentGraphChanged", "finished", "addResult", "printFunctionCallProfile",
        "internalTablesChanged", "externalTablesChanged", "sharedDataChanged", "documentGraphChangedInternally",
        "onAddDocumentGraph", "onAddAssembly", "onAddConstAssembly", "onAddConstAssemblyWithProcess",
        "onAddTwoDimRep", "onAddGraphNode", "onDeleteGraphNodes", "onDeleteReducibleComponent",
        "onChangeInitialGraphNodeAttributes", "onChangeThickness", "onChangeArticleAttributes",
        "onChangeImportGraphNodeAttributes", "onChangeGraphData", "onAddArc", "onAddArcs", "onDeleteArc",
        "onDeleteArcs", "onAddAndDeleteArcs", "onInjectGraphNode", "onChangeGraphNodeAttributes", "onChangeUserData",
        "onChangeWorkStepSpecificData", "onChangeProcessId", "onSetWorkStep", "onSetCommands", "onDoneFuture",
        "onDoneFinalizeStep"};
    const QMetaObject &mo = DocumentGraphHandler::staticMetaObject;
    EXPECT_STREQ(mo.className(), "zorv::backend::DocumentGraphHandler");
    ASSERT_EQ(mo.methodCount() - mo.methodOffset(), 36);
    for (int i = 0; i < 36; ++i) {
        const QMetaMethod m = mo.method(mo.methodOffset() + i);
        SCOPED_TRACE(i);
        EXPECT_EQ(m.name().toStdString(), expected[i]);
        EXPECT_EQ(m.methodType(), i < 9 ? QMetaMethod::Signal : QMetaMethod::Slot);
        const bool isPrivate = (i >= 5 && i <= 8) || i >= 34;
        EXPECT_EQ(m.access(), isPrivate ? QMetaMethod::Private : QMetaMethod::Public);
    }
}

TEST(HandlerObject, IdleHandlerReportsNothingAndRefusesAnEmptyGraph)
{
    auto handler = makeHandler(false, {});
    QSignalSpy finished(handler.get(), &DocumentGraphHandler::finished);
    QSignalSpy changed(handler.get(), &DocumentGraphHandler::documentGraphChanged);
    QSignalSpy threads(handler.get(), &DocumentGraphHandler::backgroundThreadChange);
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count() + changed.count() + threads.count(), 0);
    handler->startProcessing(nullptr);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(changed.count(), 0);
}

TEST(HookEngine, HoldsOnlyTheHookObjects)
{
    auto handler = makeHandler(false, {});
    QJSEngine &js = *handler->hookEngine()->javaScriptEngine();
    for (const char *name : {"geo.assembly", "cam.bend", "geo.brep", "cam.laser", "cam.util", "graph", "geo.util",
                             "node", "io.net.http", "sharedData", "tables", "util", "io.settings"}) {
        EXPECT_EQ(js.evaluate(QStringLiteral("typeof zorv.%1").arg(QLatin1String(name))).toString(), "object")
            << name;
    }
    for (const char *name : {"graphManipulator", "io.fs", "ui", "io.sql", "cam.nest2", "cam.nest3",
                             "documentCreator", "classifier", "internal", "locale"}) {
        EXPECT_EQ(js.evaluate(QStringLiteral("typeof zorv.%1").arg(QLatin1String(name))).toString(), "undefined")
            << name;
    }
    EXPECT_EQ(js.evaluate(QStringLiteral("Object.keys(zorv.io).sort().join()")).toString(), "net,settings");
}

TEST(HookEngine, ProfilePrintOnlyWithCalls)
{
    // The print goes to the standard log stream, not through the logger.
    const auto printed = [](bool profile, const char *script) {
        auto handler = makeHandler(false, {}, profile);
        (void)handler->hookEngine()->javaScriptEngine()->evaluate(QString::fromUtf8(script));
        std::ostringstream captured;
        auto *old = std::clog.rdbuf(captured.rdbuf());
        Q_EMIT handler->printFunctionCallProfile();
        std::clog.rdbuf(old);
        return captured.str();
    };
    EXPECT_EQ(printed(false, "zorv.sharedData.scriptArgs()"), "");
    EXPECT_EQ(printed(true, "1"), "");
    const std::string text = printed(true, "zorv.sharedData.scriptArgs()");
    EXPECT_EQ(text.rfind("Function call profile of invokables:\n", 0), 0U) << text;
    EXPECT_NE(text.find("sharedData.scriptArgs"), std::string::npos) << text;
}

class Hooks : public ::testing::Test
{
protected:
    ScriptFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(Hooks, RunInAnEngineOfTheirOwnPerHandler)
{
    folder.write("lib/graph_utils.js", "let mark;\n"
                                       "export function setProjectNameIfEmpty(name) {\n"
                                       "    const seen = typeof mark;\n"
                                       "    mark = name;\n"
                                       "    return seen;\n}\n");
    auto first = makeHandler(false, folder.locations());
    EXPECT_EQ(first->runScriptModule(ScriptHook::setProjectNameIfEmpty, {"a"}).toString(), "undefined");
    EXPECT_EQ(first->runScriptModule(ScriptHook::setProjectNameIfEmpty, {"b"}).toString(), "string");
    auto second = makeHandler(false, folder.locations());
    EXPECT_EQ(second->runScriptModule(ScriptHook::setProjectNameIfEmpty, {"c"}).toString(), "undefined");
}

TEST_F(Hooks, ModulePathsAreResolvedOnceAndTheUserFolderComesFirst)
{
    auto builtIn = makeHandler(false, folder.locations());
    const auto library = builtIn->findModulePath("src/cli_configuration.js");
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->startsWith(":/js")) << library->toStdString();

    folder.write("src/cli_configuration.js", "export function x() { return 1; }\n");
    auto user = makeHandler(false, folder.locations());
    const auto own = user->findModulePath("src/cli_configuration.js");
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, folder.path + "/src/cli_configuration.js");
    // Served from the cache once found, even when the file goes away.
    folder.remove("src/cli_configuration.js");
    EXPECT_EQ(user->findModulePath("src/cli_configuration.js"), own);
    // A missing module is looked up again at each call.
    EXPECT_FALSE(user->findModulePath("lib/not_in_the_library.js"));
    folder.write("lib/not_in_the_library.js", "export function f() {}\n");
    EXPECT_TRUE(user->findModulePath("lib/not_in_the_library.js"));
}

TEST_F(Hooks, FailuresGiveNoValue)
{
    folder.write("lib/userdata_utils.js",
                 "export function computeNodeProcessingState() { throw new Error('broken'); }\n"
                 "export function mergeUserData(a, b) { return 5; }\n");
    auto handler = makeHandler(false, folder.locations());
    d3test::LogCapture log("%l|%v");
    EXPECT_FALSE(handler->runScriptModule(ScriptHook::none, {}).isValid());
    EXPECT_TRUE(log.lines().empty());

    EXPECT_FALSE(handler->runScriptModule(ScriptHook::computeNodeProcessingState, {}).isValid());
    // A failed merge keeps the graph's own user data (its project name among it).
    EXPECT_EQ(handler->runMergeUserDataHook({{"a", 1}}, {{"b", 2}}), (zorv::UserData{{"a", 1}}));
    // The library's own module: a graph without a name and an empty name give none.
    EXPECT_FALSE(handler->runScriptModule(ScriptHook::setProjectNameIfEmpty, {""}).isValid());
    // A failed hook is logged with its function, its module and the script's message.
    const auto lines = log.lines();
    const auto failed = [&](const char *hook, const char *module, const char *message) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
            const std::string prefix = std::string("error|runScriptModule(): Hook ") + hook + " of module " + module +
                                       " failed: ";
            return line.rfind(prefix, 0) == 0 && line.find(message) != std::string::npos;
        });
    };
    EXPECT_TRUE(failed("computeNodeProcessingState", "lib/userdata_utils.js", "broken"));
    EXPECT_TRUE(failed("setProjectNameIfEmpty", "lib/graph_utils.js", "Empty name"));
}

// A hook that throws fails whatever it throws, an error object or any other value.
TEST_F(Hooks, AnyThrownValueFailsTheHook)
{
    for (const char *thrown : {"'x'", "1", "{a: 1}", "null", "new Error('x')"}) {
        folder.write("lib/graph_utils.js",
                     QStringLiteral("export function setProjectNameIfEmpty() { throw %1; }\n").arg(QLatin1String(thrown)));
        auto handler = makeHandler(false, folder.locations());
        EXPECT_FALSE(handler->runScriptModule(ScriptHook::setProjectNameIfEmpty, {"x"}).isValid()) << thrown;
    }
}

TEST_F(Hooks, MergeUserDataHandsBothMapsToTheScript)
{
    folder.write("lib/userdata_utils.js",
                 "export function mergeUserData(a, b) { return Object.assign({}, b, a); }\n");
    auto handler = makeHandler(false, folder.locations());
    const zorv::UserData merged = handler->runMergeUserDataHook({{"a", 1}, {"c", 3}}, {{"a", 2}, {"b", 2}});
    EXPECT_EQ(merged, (zorv::UserData{{"a", 1}, {"b", 2}, {"c", 3}}));
}

// ---- reading hook values: script literals through the JavaScript engine into records

QVariant literal(const char *text)
{
    (void)app();
    static QJSEngine engine;
    return engine.evaluate(QStringLiteral("(%1)").arg(QString::fromUtf8(text))).toVariant();
}

// The log of one hook value read: nothing, or one error line that names the hook (as
// "function of module path") and contains `error`.
void expectReadLog(const std::vector<std::string> &lines, const char *hook, const char *error)
{
    if (!*error) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_EQ(lines.size(), 1U);
    const std::string prefix = std::string("error|readHookValue(): Cannot read the value of hook ") + hook + ": ";
    EXPECT_EQ(lines[0].rfind(prefix, 0), 0U) << lines[0];
    EXPECT_NE(lines[0].find(error), std::string::npos) << lines[0];
}

TEST(HookValues, PostCreateWorkStep)
{
    using zorv::ProcessType;
    struct Case
    {
        const char *value;
        ProcessType type;
        const char *id;
        int userDataSize;
        const char *error; // part of the logged message; empty for none
    } cases[] = {
        {R"({processType: "sheetBending", processId: "SB", userData: {a: 1, b: "x"}})", ProcessType::sheetBending,
         "SB", 2, ""},
        {R"({processType: "undefined", processId: ""})", ProcessType::undefined, "", 0,
         "stackPush: No name \"userData\" in map"},
        {R"({processType: "sheet", processId: 12, userData: {}})", ProcessType::sheet, "12", 0, ""},
        {R"({processType: "noSuchType", processId: "x"})", ProcessType::undefined, "", 0, "VNenum"},
        {"undefined", ProcessType::undefined, "", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        d3test::LogCapture log("%l|%v");
        const auto record = zorv::backend::readPostCreateWorkStep(literal(c.value));
        EXPECT_EQ(record.processType, c.type);
        EXPECT_EQ(record.processId.toStdString(), c.id);
        EXPECT_EQ(record.userData.size(), c.userDataSize);
        expectReadLog(log.lines(), "createWorkStep of module src/backend_hooks_node_post_processing.js", c.error);
    }
}

// Process rows of the work-step creation: the first row fixes the version for the list,
// and version 0 has no cost centre, whatever the object holds.
TEST(HookValues, ProcessRowVersions)
{
    constexpr const char *row = R"(identifier: "%1", parentIdentifier: "", type: "sheetBending", name: "n",
        active: false, childrenActive: true, description: "d")";
    const auto table = [&](std::initializer_list<const char *> rows) {
        QString text = "{processTable: [";
        for (const char *r : rows) {
            text += "{" + QString::fromUtf8(row).arg(QString::fromUtf8(r)) + "},";
        }
        return literal((text + "]}").toUtf8().constData());
    };
    struct Case
    {
        const char *name;
        QVariant value;
        std::vector<const char *> costCentres; // of the rows read, in order
        const char *error;
    } cases[] = {
        {"version 0 ignores the cost centre",
         table({R"(A", serialization_version: 0, costCenter: "CC)", R"(B", costCenter: "CC)"}), {"", ""}, ""},
        {"the first row's version holds for the list",
         table({R"(A", serialization_version: 0, costCenter: "CC)", R"(B", serialization_version: 1, costCenter: "CC)"}),
         {"", ""}, ""},
        {"version 1 reads it", table({R"(A", serialization_version: 1, costCenter: "CC)"}), {"CC"}, ""},
        {"the current version without one",
         table({R"(A", costCenter: "CC)", R"(B)", R"(C", costCenter: "CC)"}), {"CC", "", ""},
         "stackPush: No name \"costCenter\" in map"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        d3test::LogCapture log("%l|%v");
        const auto record = zorv::backend::readPreCreateWorkStep(c.value);
        expectReadLog(log.lines(), "createWorkStep of module src/backend_hooks_node_pre_processing.js", c.error);
        ASSERT_EQ(record.processTable.size(), c.costCentres.size());
        for (std::size_t i = 0; i < c.costCentres.size(); ++i) {
            EXPECT_EQ(record.processTable[i].costCenter.toStdString(), c.costCentres[i]) << "row " << i;
        }
        EXPECT_EQ(record.processTable[0].identifier, "A");
        EXPECT_EQ(record.processTable[0].type, zorv::ProcessType::sheetBending);
        EXPECT_FALSE(record.processTable[0].active);
        EXPECT_EQ(record.processTable[0].description, "d");
    }
    // The row that failed keeps what came before its cost centre, the next one is fresh.
    const auto failed = zorv::backend::readPreCreateWorkStep(cases[3].value).processTable;
    EXPECT_EQ(failed[1].identifier, "B");
    EXPECT_EQ(failed[1].type, zorv::ProcessType::sheetBending);
    EXPECT_TRUE(failed[1].active);
    EXPECT_TRUE(failed[2].identifier.isEmpty());
    EXPECT_EQ(failed[2].type, zorv::ProcessType::undefined);
    EXPECT_TRUE(failed[2].active && failed[2].childrenActive);
}

TEST(HookValues, DieChoiceMapKeepsWhatWasRead)
{
    const QVariant value = literal(R"([
        {bendDescriptor: 0, bendDieChoice: {baseClass: {roundDeduction: 1.5, innerRadius: 2}, upperDieGroupId: "U",
            lowerDieGroupId: "L", thickness: 3, type: "neutralAxis", sharpDeduction: 0.25}},
        {bendDescriptor: 4294967295, bendDieChoice: {baseClass: {roundDeduction: 2, innerRadius: 1},
            upperDieGroupId: "", lowerDieGroupId: "", thickness: 1, type: "database", sharpDeduction: 0}},
        {bendDescriptor: 7, bendDieChoice: {baseClass: {roundDeduction: 4, innerRadius: 5}, upperDieGroupId: "V",
            thickness: 9, type: "database"}},
        {bendDescriptor: 8}])");
    d3test::LogCapture log("%l|%v");
    const auto map = zorv::backend::readDieChoiceMap(value);
    ASSERT_EQ(map.size(), 4U);
    EXPECT_EQ(map[0].bendDescriptor, 0);
    EXPECT_EQ(map[0].bendDieChoice.baseClass.roundDeduction, 1.5);
    EXPECT_EQ(map[0].bendDieChoice.type, zorv::BendDieChoiceType::neutralAxis);
    EXPECT_EQ(map[0].bendDieChoice.sharpDeduction, 0.25);
    EXPECT_EQ(map[1].bendDescriptor, -1); // all 32 bits set
    // The third entry fails at its missing lowerDieGroupId: what came before it counts.
    EXPECT_EQ(map[2].bendDescriptor, 7);
    EXPECT_EQ(map[2].bendDieChoice.baseClass.innerRadius, 5);
    EXPECT_EQ(map[2].bendDieChoice.upperDieGroupId, "V");
    EXPECT_EQ(map[2].bendDieChoice.thickness, 0);
    EXPECT_EQ(map[3].bendDescriptor, -1);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("stackPush: No name \"lowerDieGroupId\" in map"), std::string::npos) << lines[0];
}

TEST(HookValues, DieChoiceVersions)
{
    struct Case
    {
        const char *value;
        double sharpDeduction;
        double roundDeduction;
        const char *error;
    } cases[] = {
        // Without a version: the newest form.
        {R"([{bendDescriptor: 1, bendDieChoice: {baseClass: {roundDeduction: 2, innerRadius: 1}, upperDieGroupId: "",
            lowerDieGroupId: "", thickness: 1, type: "database", sharpDeduction: 0.5}}])", 0.5, 2, ""},
        // Version 1 has no sharp deduction, even when the object has one.
        {R"([{bendDescriptor: 1, bendDieChoice: {serialization_version: 1, baseClass: {roundDeduction: 2,
            innerRadius: 1}, upperDieGroupId: "", lowerDieGroupId: "", thickness: 1, type: "database",
            sharpDeduction: 0.5}}])", 0, 2, ""},
        // The legacy base form cannot come from a script object.
        {R"([{bendDescriptor: 1, bendDieChoice: {baseClass: {serialization_version: 0, roundDeduction: 2}}}])", 0, 0,
         "Error loading fundamental type: wrong status."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        d3test::LogCapture log("%l|%v");
        const auto map = zorv::backend::readDieChoiceMap(literal(c.value));
        ASSERT_EQ(map.size(), 1U);
        EXPECT_EQ(map[0].bendDescriptor, 1);
        EXPECT_EQ(map[0].bendDieChoice.sharpDeduction, c.sharpDeduction);
        EXPECT_EQ(map[0].bendDieChoice.baseClass.roundDeduction, c.roundDeduction);
        const auto lines = log.lines();
        if (*c.error) {
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_NE(lines[0].find(c.error), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(HookValues, PackageBoxes)
{
    struct Case
    {
        const char *value;
        std::array<int, 3> lower;
        std::array<int, 3> upper;
        double maxWeight;
        std::size_t masses;
    } cases[] = {
        {R"({package: {lower: {entries: [0.5, 0, 0]}, upper: {entries: [10.2, 5, 3]}}, maxWeight: 7, masses: [1, 2]})",
         {0, 0, 0}, {11, 5, 3}, 7, 2},
        {R"({package: {lower: {entries: [10.2, 5, 3]}, upper: {entries: [0.5, 0, 0]}}, maxWeight: 1, masses: []})",
         {1, 0, 0}, {10, 5, 3}, 1, 0},
        // No package: the empty box, and the rest is not read.
        {R"({maxWeight: 7, masses: [1]})", {2147483647, 2147483647, 2147483647}, {-2147483647 - 1, -2147483647 - 1, -2147483647 - 1}, 0, 0},
        {"undefined", {2147483647, 2147483647, 2147483647}, {-2147483647 - 1, -2147483647 - 1, -2147483647 - 1}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const auto packaging = zorv::backend::readPackaging(literal(c.value));
        const auto box = zorv::backend::packageBox(packaging);
        EXPECT_EQ(box.lower, c.lower);
        EXPECT_EQ(box.upper, c.upper);
        EXPECT_EQ(packaging.maxWeight, c.maxWeight);
        EXPECT_EQ(packaging.masses.size(), c.masses);
    }
}

TEST(HookValues, VertexReferences)
{
    using zorv::backend::readOptionalVertex;
    d3test::LogCapture log("%l|%v");
    EXPECT_FALSE(readOptionalVertex(literal("undefined"), ScriptHook::findSheetCuttingSource));
    EXPECT_FALSE(readOptionalVertex(literal("null"), ScriptHook::findSheetCuttingSource));
    EXPECT_TRUE(log.lines().empty());
    const auto v = readOptionalVertex(literal(R"({vertex: 3, documentGraph: "0x2a"})"), ScriptHook::findSheetCuttingSource);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->vertex, 3U);
    EXPECT_EQ(v->documentGraph, "0x2a");
    EXPECT_FALSE(readOptionalVertex(literal("17"), ScriptHook::findSheetCuttingSource));
    // A reference without its graph keeps no vertex.
    EXPECT_FALSE(readOptionalVertex(literal("{vertex: 3}"), ScriptHook::findSheetCuttingSource));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_NE(lines[0].find("findSheetCuttingSource of module src/backend_find_sheet_cutting_source.js: Error loading"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("stackPush: No name \"documentGraph\" in map"), std::string::npos) << lines[1];

    const auto sources = zorv::backend::readCreateSourcesValue(
        literal(R"({source: {vertex: 1, documentGraph: "0x1"}, deducedDataOfSource: {k: [1, 2]}})"));
    ASSERT_TRUE(sources.source);
    EXPECT_EQ(sources.source->vertex, 1U);
    EXPECT_EQ(sources.deducedDataOfSource.value("k").toList().size(), 2);
}

// A nesting input whose outlines are rectangles from (0, 0) to (w, h) whose last corner
// is off by `gap`, in the current segment form; `parts`, `config` and `extra` go in as
// script text.
QVariant nestingLiteral(const char *parts, const char *config, double gap = 0)
{
    const QString text = QStringLiteral(R"((function() {
        function p(x, y) { return {entries: [x, y]}; }
        function line(a, b) { return {from: p(a[0], a[1]), to: p(b[0], b[1]), center: p(0, 0), radius: -1,
            length: Math.hypot(b[0] - a[0], b[1] - a[1]), type: 1}; }
        function rect(w, h) { var c = [[0, 0], [w, 0], [w, h], [0, h], [%1, 0]];
            return {path: [0, 1, 2, 3].map(function(i) { return line(c[i], c[i + 1]); })}; }
        return {nestorInput: {parts: %2, targetBoundary: rect(3000, 1500), nestingDistance: 5},
            nestorConfig: %3};
    })())")
                             .arg(gap, 0, 'g', 17)
                             .arg(QString::fromUtf8(parts), QString::fromUtf8(config));
    return literal(text.toUtf8().constData());
}

TEST(HookValues, NestingInputs)
{
    constexpr const char *twoParts = R"([
        {iop: {outerPolygon: rect(100, 50), innerPolygons: [rect(10, 10)]}, minCount: 2, maxCount: 4,
            fixedRotations: [0, 90]},
        {iop: {outerPolygon: rect(20, 20), innerPolygons: []}, minCount: 1, maxCount: 1, fixedRotations: []}])";
    constexpr const char *config = "{timeout: 100, numRelevantNestings: 0}";
    struct Case
    {
        const char *name;
        QVariant value;
        std::size_t parts; // meaningful when read
        const char *error; // part of the logged message; empty for a value that is read
    } cases[] = {
        {"two parts", nestingLiteral(twoParts, config), 2, ""},
        {"no parts", nestingLiteral("[]", config), 0, ""},
        {"outline closed within the tolerance", nestingLiteral("[]", config, 0.00005), 0, ""},
        {"outline open by 0.001", nestingLiteral("[]", config, 0.001), 0, "Non-closed Path"},
        {"config without numRelevantNestings", nestingLiteral(twoParts, "{timeout: 100}"), 0,
         "stackPush: No name \"numRelevantNestings\" in map"},
        {"point of one number",
         literal(R"({nestorInput: {parts: [], targetBoundary: {path: [{from: {entries: [5]}}]}}})"), 0,
         "Error loading fundamental type: wrong status."},
        // The first point fixes the version, so the second one fails at its only member.
        {"point that is no object",
         literal(R"({nestorInput: {parts: [], targetBoundary: {path: [{from: {entries: [0, 0]}, to: 5}]}}})"), 0,
         "Error loading NameValuePair with name \"entries\": no map"},
        {"part without maxCount",
         nestingLiteral("[{iop: {outerPolygon: rect(1, 1), innerPolygons: []}, minCount: 1}]", config), 0,
         "stackPush: No name \"maxCount\" in map"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        d3test::LogCapture log("%l|%v");
        const auto input = zorv::backend::readSheetInput(c.value);
        expectReadLog(log.lines(), "updateWorkStep of module src/backend_hooks_node_pre_processing.js", c.error);
        if (*c.error) {
            // A value that is not read whole gives no nesting input at all.
            EXPECT_FALSE(input);
            continue;
        }
        ASSERT_TRUE(input);
        const auto &nesting = input->nestorInput;
        ASSERT_EQ(nesting.parts.size(), c.parts);
        EXPECT_EQ(nesting.nestingDistance, 5);
        EXPECT_EQ(nesting.targetBoundary.path.size(), 4U);
        EXPECT_NEAR(nesting.targetBoundary.path[1].to.x(), 3000, 1e-9);
        EXPECT_EQ(input->nestorConfig.timeout, 100);
        EXPECT_EQ(input->nestorConfig.numRelevantNestings, 0);
    }

    const auto input = zorv::backend::readSheetInput(nestingLiteral(twoParts, config));
    ASSERT_TRUE(input);
    const auto &first = input->nestorInput.parts[0];
    EXPECT_EQ(first.iop.outerPolygon.path.size(), 4U);
    ASSERT_EQ(first.iop.innerPolygons.size(), 1U);
    EXPECT_EQ(first.iop.innerPolygons[0].path.size(), 4U);
    EXPECT_EQ(first.minCount, 2);
    EXPECT_EQ(first.maxCount, 4);
    EXPECT_EQ(first.fixedRotations, (std::vector<double>{0, 90}));
    const auto &second = input->nestorInput.parts[1];
    EXPECT_TRUE(second.iop.innerPolygons.empty());
    EXPECT_TRUE(second.fixedRotations.empty());

    d3test::LogCapture log("%l|%v");
    EXPECT_FALSE(zorv::backend::readSheetInput(literal("undefined")));
    EXPECT_TRUE(log.lines().empty());
}

// A part may name the sheet-cutting vertex whose flat part it nests instead of carrying the
// contour: it nests that representation's largest contour (the first of the largest), at its
// own place among the other parts, with its own counts and rotations. A vertex of another
// graph value, one beyond the graph or one without a flat part reads as no input, logged.
TEST(HookValues, NestingPartsNamedByTheirVertex)
{
    zorv::DocumentGraph g;
    auto flat = std::make_shared<zorv::cam::TwoDimRepresentation>();
    flat->innerOuterPolygons = {{vngeo::d2::createRectangle(0, 0, 10, 10), {}},
                                {vngeo::d2::createRectangle(0, 0, 30, 20), {}},
                                {vngeo::d2::createRectangle(0, 0, 20, 30), {}}};
    auto part = zorv::GraphNode::create();
    part->workStep().twoDimRep = flat;
    g.addVertex(part);
    g.addVertex(zorv::GraphNode::create());
    const std::string key = zorv::graphKey(g).toStdString();
    const auto parts = [&key](const char *vertex, const char *graphKey) {
        return "[{iop: {outerPolygon: rect(5, 5), innerPolygons: []}, minCount: 1, maxCount: 1, fixedRotations: []},"
               " {vertex: {vertex: " + std::string(vertex) + ", documentGraph: \"" + (graphKey ? graphKey : key) +
               "\"}, minCount: 2, maxCount: 3, fixedRotations: [90]}]";
    };
    constexpr const char *config = "{timeout: 100, numRelevantNestings: 0}";

    const auto input = zorv::backend::readSheetInput(nestingLiteral(parts("0", nullptr).c_str(), config), &g);
    ASSERT_TRUE(input);
    const auto &read = input->nestorInput.parts;
    ASSERT_EQ(read.size(), 2U);
    EXPECT_NEAR(read[0].iop.area(), 25, 1e-9);
    EXPECT_NEAR(read[1].iop.area(), 600, 1e-9);
    EXPECT_NEAR(read[1].iop.outerPolygon.boundingBox().upper.x(), 30, 1e-9) << "the first of the largest";
    EXPECT_EQ(read[1].minCount, 2);
    EXPECT_EQ(read[1].maxCount, 3);
    EXPECT_EQ(read[1].fixedRotations, std::vector<double>{90});

    for (const auto &[name, vertex, graphKey] : {std::tuple{"another graph value", "0", "0x0"},
                                                 std::tuple{"beyond the graph", "2", static_cast<const char *>(nullptr)},
                                                 std::tuple{"no flat part", "1", static_cast<const char *>(nullptr)}}) {
        SCOPED_TRACE(name);
        d3test::LogCapture log("%l|%v");
        EXPECT_FALSE(zorv::backend::readSheetInput(nestingLiteral(parts(vertex, graphKey).c_str(), config), &g));
        expectReadLog(log.lines(), "updateWorkStep of module src/backend_hooks_node_pre_processing.js", "A part names");
    }
    EXPECT_FALSE(zorv::backend::readSheetInput(nestingLiteral(parts("0", nullptr).c_str(), config)))
        << "without a graph no vertex is known";
}

// A flat part of rectangles from (0, 0) to (w, h).
std::shared_ptr<const zorv::cam::TwoDimRepresentation> flatOf(std::vector<std::pair<double, double>> sizes)
{
    auto flat = std::make_shared<zorv::cam::TwoDimRepresentation>();
    for (const auto &[w, h] : sizes) {
        flat->innerOuterPolygons.push_back({vngeo::d2::createRectangle(0, 0, w, h), {}});
    }
    return flat;
}

// A sheet (vertex 0) with a sheet-cutting part for each flat part (none for an empty list
// of sizes), in that target order, each cut for an import of the given multiplicity.
zorv::DocumentGraph sheetOfParts(const std::vector<std::pair<std::vector<std::pair<double, double>>, int>> &parts)
{
    std::string vertices = "sheet";
    std::string arcs;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        vertices += " sheetCutting";
        arcs += " 0>" + std::to_string(i + 1) + " " + std::to_string(i + 1) + ">" + std::to_string(parts.size() + i + 1);
    }
    for (const auto &part : parts) {
        vertices += " sheetBending*" + std::to_string(part.second);
    }
    zorv::DocumentGraph g = graphtest::makeGraph(vertices, arcs);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].first.empty()) {
            graphtest::changeNode(g, i + 1, [&](zorv::GraphNode &n) { n.workStep().twoDimRep = flatOf(parts[i].first); });
        }
    }
    return g;
}

// The nesting input of one part listed (a 5 x 5 square) and the parts of the sheet at vertex
// 0 of `g` at the positions `order` (a script list), read as the sheet's hook value; the
// sheet of the graph value `graphKey` where one is given.
std::optional<zorv::cam::SheetNestingInput> sheetPartsInput(const zorv::DocumentGraph &g, const std::string &order,
                                                            const std::string &graphKey = {})
{
    const std::string key = graphKey.empty() ? zorv::graphKey(g).toStdString() : graphKey;
    const std::string text = "[{iop: {outerPolygon: rect(5, 5), innerPolygons: []}, minCount: 1, maxCount: 1, "
                             "fixedRotations: []}], sheetParts: {sheet: {vertex: 0, documentGraph: \"" +
                             key + "\"}, order: " + order + "}";
    return zorv::backend::readSheetInput(nestingLiteral(text.c_str(), "{timeout: 100, numRelevantNestings: 0}"), &g);
}

// The parts of a sheet may be named by their positions among its sheet-cutting targets:
// they follow the parts listed, in the order given, each nesting its largest contour (the
// first of the largest) as often as its multiplicity, at the fixed rotations of its user
// data (its finite numbers). A position that names no part with a flat part, a sheet of
// another graph value, no list of positions or a rotation beyond a turn read as no input,
// logged.
TEST(HookValues, NestingPartsOfASheetByPosition)
{
    zorv::DocumentGraph g = sheetOfParts({{{{30, 20}, {20, 30}, {10, 10}}, 3}, {{{40, 40}}, 2}, {{}, 1}});
    graphtest::changeNode(g, 1, [](zorv::GraphNode &n) {
        n.setUserData({{"fixedRotations", QVariantList{90, "x", true, std::numeric_limits<double>::infinity(), 180.0}}});
    });
    const auto input = [&](const std::string &order, const std::string &graphKey = {}) {
        return sheetPartsInput(g, order, graphKey);
    };
    const auto read = input("[1, 0]");
    ASSERT_TRUE(read);
    const auto &parts = read->nestorInput.parts;
    ASSERT_EQ(parts.size(), 3U);
    EXPECT_NEAR(parts[0].iop.area(), 25, 1e-9) << "the parts listed come first";
    EXPECT_NEAR(parts[1].iop.area(), 1600, 1e-9);
    EXPECT_EQ(parts[1].minCount, 2);
    EXPECT_EQ(parts[1].maxCount, 2);
    EXPECT_TRUE(parts[1].fixedRotations.empty());
    EXPECT_NEAR(parts[2].iop.area(), 600, 1e-9);
    EXPECT_NEAR(parts[2].iop.outerPolygon.boundingBox().upper.x(), 30, 1e-9) << "the first of the largest";
    EXPECT_EQ(parts[2].minCount, 3);
    EXPECT_EQ(parts[2].fixedRotations, (std::vector<double>{90, 180}));

    graphtest::changeNode(g, 2, [](zorv::GraphNode &n) { n.setUserData({{"fixedRotations", QVariantList{400}}}); });
    const std::string other = "0x0";
    for (const auto &[name, order, graphKey, error] :
         {std::tuple{"a part without a flat part", "[2]", "", "A part names a vertex without a flat part"},
          std::tuple{"beyond the parts", "[0, 3]", "", "position of a sheet part"},
          std::tuple{"no whole number", "[0.5]", "", "position of a sheet part"},
          std::tuple{"a text", "[\"0\"]", "", "A position names no part of the sheet"},
          std::tuple{"no list", "0", "", "The sheet's parts give no list of positions"},
          std::tuple{"another graph value", "[0]", "0x0", "The sheet's parts name no vertex of the graph"},
          std::tuple{"a rotation beyond a turn", "[1]", "", "|fixedRotation|"}}) {
        SCOPED_TRACE(name);
        d3test::LogCapture log("%l|%v");
        EXPECT_FALSE(input(order, graphKey));
        expectReadLog(log.lines(), "updateWorkStep of module src/backend_hooks_node_pre_processing.js", error);
    }
}

// The parts of a sheet are read side by side where the task lends threads: the same parts
// in the order given as read in order, and of two positions that cannot be read, the error
// of the first in the order.
TEST(HookValues, SheetPartsReadSideBySideAsInOrder)
{
    zorv::DocumentGraph g = sheetOfParts({{{{30, 20}}, 1}, {{{40, 40}}, 2}, {{}, 1}, {{{10, 50}}, 4}, {{{25, 25}, {5, 5}}, 5}});
    graphtest::changeNode(g, 5, [](zorv::GraphNode &n) { n.setUserData({{"fixedRotations", QVariantList{0, 90}}}); });
    const std::string order = "[4, 3, 1, 0, 3]";
    const auto inOrder = sheetPartsInput(g, order);
    std::optional<zorv::cam::SheetNestingInput> onThreads;
    {
        const vnstd::LentThreads lent(zorvtest::backwardsOnThreads);
        onThreads = sheetPartsInput(g, order);
    }
    ASSERT_TRUE(inOrder);
    ASSERT_TRUE(onThreads);
    const auto &a = inOrder->nestorInput.parts;
    const auto &b = onThreads->nestorInput.parts;
    ASSERT_EQ(a.size(), 6U);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b[i].iop.area(), a[i].iop.area());
        EXPECT_EQ(b[i].minCount, a[i].minCount);
        EXPECT_EQ(b[i].maxCount, a[i].maxCount);
        EXPECT_EQ(b[i].fixedRotations, a[i].fixedRotations);
    }
    EXPECT_NEAR(b[1].iop.area(), 625, 1e-9);
    EXPECT_EQ(b[1].fixedRotations, (std::vector<double>{0, 90}));
    EXPECT_EQ(b[5].minCount, 4);

    for (const auto &[failing, error] : {std::pair{"[1, 2, 7]", "A part names a vertex without a flat part"},
                                         std::pair{"[1, 7, 2]", "position of a sheet part"}}) {
        SCOPED_TRACE(failing);
        d3test::LogCapture log("%l|%v");
        const vnstd::LentThreads lent(zorvtest::backwardsOnThreads);
        EXPECT_FALSE(sheetPartsInput(g, failing));
        expectReadLog(log.lines(), "updateWorkStep of module src/backend_hooks_node_pre_processing.js", error);
    }
}

// The library's sheet hooks through the handler's engine on a sheet of three parts: the
// nesting names the parts by their positions, the largest contour area first, with their
// multiplicities and rotations, on the outline of the only sheet; the sheet records whether
// every part fits it, turned by a quarter turn or not, which the rectangles tell.
TEST(HookLibrary, SheetNestingAndFitOfEveryPart)
{
    using zorv::rowapi::Type;
    const CamStubs stubs({.sheetThickness = [](const zorv::cam::WorkStep &) { return std::optional<double>(2.0); }});
    zorv::rowapi::Table<Type::sheet> sheets;
    sheets.push_back({"S", "S", "global-1.0038", 100, 60, 2, ""});
    (void)app();
    const auto handler = DocumentGraphHandler::create(false, false, {zorv::rowapi::makeAnyTable<Type::sheet>(sheets)}, {},
                                                      {}, {}, nullptr);
    const auto fitsTurnedOrNot = [](const std::vector<std::pair<double, double>> &sizes) {
        return std::all_of(sizes.begin(), sizes.end(), [](const auto &s) {
            return (s.first <= 100 && s.second <= 60) || (s.second <= 100 && s.first <= 60);
        });
    };
    for (const std::vector<std::pair<double, double>> &sizes :
         {std::vector<std::pair<double, double>>{{90, 50}, {55, 95}, {40, 40}},
          std::vector<std::pair<double, double>>{{90, 50}, {55, 95}, {70, 70}},
          std::vector<std::pair<double, double>>{{90, 50}, {50, 101}, {40, 40}}}) {
        zorv::DocumentGraph g = sheetOfParts({{{sizes[0]}, 2}, {{sizes[1]}, 1}, {{sizes[2]}, 4}});
        graphtest::changeNode(g, 3, [](zorv::GraphNode &n) { n.setUserData({{"fixedRotations", QVariantList{0, 90}}}); });
        const auto shown = std::make_shared<const zorv::DocumentGraph>(std::move(g));
        Q_EMIT handler->documentGraphChanged(shown);

        const QVariant fit = handler->runScriptModule(ScriptHook::postCreateSources, {zorv::backend::vertexArgument(shown, 1)});
        EXPECT_EQ(fit.toMap().value("deducedDataOfSource").toMap().value("targetsFitOnSheet").toBool(),
                  fitsTurnedOrNot(sizes))
            << sizes[2].first << " x " << sizes[2].second;

        const auto nesting = zorv::backend::readSheetInput(
            handler->runScriptModule(ScriptHook::preUpdateWorkStep, {zorv::backend::vertexArgument(shown, 0)}), shown.get());
        ASSERT_TRUE(nesting);
        const auto &parts = nesting->nestorInput.parts;
        ASSERT_EQ(parts.size(), 3U);
        std::vector<std::size_t> byArea{0, 1, 2};
        std::sort(byArea.begin(), byArea.end(), [&](std::size_t a, std::size_t b) {
            return sizes[a].first * sizes[a].second > sizes[b].first * sizes[b].second;
        });
        const int counts[] = {2, 1, 4};
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t i = byArea[k];
            EXPECT_NEAR(parts[k].iop.area(), sizes[i].first * sizes[i].second, 1e-9) << k;
            EXPECT_EQ(parts[k].minCount, counts[i]) << k;
            EXPECT_EQ(parts[k].fixedRotations, i == 2 ? (std::vector<double>{0, 90}) : std::vector<double>{}) << k;
        }
        EXPECT_NEAR(nesting->nestorInput.targetBoundary.boundingBox().upper.x(), 100, 1e-9);
        EXPECT_NEAR(nesting->nestorInput.targetBoundary.boundingBox().upper.y(), 60, 1e-9);
    }
}

// Segments in the legacy form are rebuilt by the arc fit; the numbers come from Python's
// math. Only the first segment carries the version: it fixes it for the rest.
TEST(HookValues, VersionZeroSegmentsMatchPython)
{
    ZORV_REQUIRE_PYTHON("math");
    struct Case
    {
        int kind; // the legacy "Type"
        double fx, fy, tx, ty, cx, cy;
    } cases[] = {
        {1, 1, 0, 0, 1, 0, 0},          // quarter circle counter-clockwise
        {0, 0, 0, 3, 4, 7, 7},          // a line, even with a centre
        {2, 2, 0, -2, 0, 0.5, 1},       // radius the mean distance, the nearer intersection
        {1, 2, 0, -2, 0, 0, 0},         // ends a diameter apart: the midpoint
        {1, 0, 0, 4, 0, 1, 0},          // ends farther apart than the mean: the midpoint
        {2, 3, 0, 3, 0.00005, 1, 0},    // ends coincide: a full circle around the proposal
        {1, 0, 0, 2, 0, 1, -0.5},       // the intersection on the right of from -> to
        {2, 0, 0, 2, 0, 1, 0.5},        // clockwise the long way round
        {7, 1, 1, 2, 2, 0, 0},          // an unknown kind is a line
    };
    QVariantList segments;
    const std::string dir = zorvtest::makeTempDir("legacyarcs");
    {
        std::ofstream out(dir + "/cases.txt");
        out.precision(17);
        for (const Case &c : cases) {
            const auto point = [](double x, double y) { return QVariantMap{{"entries", QVariantList{x, y}}}; };
            QVariantMap segment{{"Type", c.kind}, {"from", point(c.fx, c.fy)}, {"to", point(c.tx, c.ty)},
                                {"center", point(c.cx, c.cy)}};
            if (segments.isEmpty()) {
                segment.insert("serialization_version", 0);
            }
            segments.append(segment);
            out << c.kind << ' ' << c.fx << ' ' << c.fy << ' ' << c.tx << ' ' << c.ty << ' ' << c.cx << ' ' << c.cy
                << '\n';
        }
    }
    const std::string command = zorvtest::python() + " " + LEGACY_ARC_ORACLE_SCRIPT + " " + dir + "/cases.txt " +
                                dir + "/answer.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::vector<vngeo::d2::Segment> read;
    {
        const vnqtbase::SharedPtrReferencer<> referencer;
        vnqtbase::PlainQVariantInputArchive archive(QVariant(segments), &referencer);
        archive(read);
    }
    ASSERT_EQ(read.size(), std::size(cases));
    std::ifstream answer(dir + "/answer.txt");
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "segment " << i);
        int type = 0;
        double cx = 0, cy = 0, radius = 0, length = 0;
        ASSERT_TRUE(answer >> type >> cx >> cy >> radius >> length);
        const auto &s = read[i];
        EXPECT_EQ(static_cast<int>(s.type), type);
        EXPECT_NEAR(s.center.x(), cx, 1e-12);
        EXPECT_NEAR(s.center.y(), cy, 1e-12);
        EXPECT_NEAR(s.radius, radius, 1e-12);
        EXPECT_NEAR(s.length, length, 1e-12);
        EXPECT_EQ(s.from.x(), cases[i].fx);
        EXPECT_EQ(s.to.y(), cases[i].ty);
    }
    // The values the reader must reproduce beside the oracle.
    EXPECT_EQ(read[0].length, 1.5707963267948966);
    EXPECT_NEAR(read[2].radius, 2.247679020649623, 1e-15);
    EXPECT_NEAR(read[2].center.y(), 1.0257002387971101, 1e-15);

    // The same form through the sheet hook: a quarter disc as the sheet outline.
    const auto input = zorv::backend::readSheetInput(literal(R"({nestorInput: {parts: [], targetBoundary: {path: [
        {serialization_version: 0, Type: 1, from: {entries: [1, 0]}, to: {entries: [0, 1]}, center: {entries: [0, 0]}},
        {Type: 0, from: {entries: [0, 1]}, to: {entries: [0, 0]}},
        {Type: 0, from: {entries: [0, 0]}, to: {entries: [1, 0]}}]}, nestingDistance: 1},
        nestorConfig: {timeout: 1, numRelevantNestings: 1}})"));
    ASSERT_TRUE(input);
    const auto &path = input->nestorInput.targetBoundary.path;
    ASSERT_EQ(path.size(), 3U);
    const auto arc = std::find_if(path.begin(), path.end(), [](const auto &s) { return vngeo::d2::isArc(s); });
    ASSERT_NE(arc, path.end());
    EXPECT_EQ(arc->type, vngeo::d2::Segment::Type::arcCcw);
    EXPECT_NEAR(arc->radius, 1, 1e-15);
    EXPECT_EQ(std::count_if(path.begin(), path.end(), [](const auto &s) { return s.radius == -1; }), 2);
}

TEST(HookValues, StatesAndProcessTypesByName)
{
    EXPECT_EQ(zorv::backend::loadProcessingState(QVariant("FillFromSources")),
              zorv::GraphNodeProcessingState::FillFromSources);
    EXPECT_EQ(zorv::backend::loadProcessType(QVariant("tube")), zorv::ProcessType::tube);
    EXPECT_ANY_THROW((void)zorv::backend::loadProcessingState(QVariant("Done")));
    EXPECT_ANY_THROW((void)zorv::backend::loadProcessType(QVariant(3)));
}

// The library's process look-up answers from the default process table when the program
// has none of its own.
TEST(HookValues, LibraryLooksUpProcessTypes)
{
    const auto handler = handlertest::makeHandler(false, {});
    EXPECT_EQ(handler->runScriptModule(ScriptHook::lookUpProcessType, {QStringLiteral("manufacturingId")}).toString(),
              QStringLiteral("manufacturing"));
    const QVariant none = handler->runScriptModule(ScriptHook::lookUpProcessType, {QStringLiteral("no such id")});
    EXPECT_TRUE(!none.isValid() || none.isNull());
}

} // namespace

namespace {

// The script library chooses processes by work-step type with a table of its own; it must
// agree with the program's for every process type.
TEST(HookLibrary, ProcessTypesMapToTheProgramsWorkStepTypes)
{
    (void)app();
    QJSEngine engine;
    const QJSValue module = engine.importModule(QStringLiteral(":/js/lib/process_utils.js"));
    ASSERT_FALSE(module.isError()) << module.toString().toStdString();
    const QJSValue names = module.property("processTypeNames");
    QJSValue toWorkStepType = module.property("processWorkStepType");
    ASSERT_EQ(names.property("length").toUInt(), zorv::processTypeCount);
    const auto processNames = vnenumNames(zorv::ProcessType{});
    const auto stepNames = vnenumNames(zorv::cam::WorkStepType{});
    for (std::size_t i = 0; i < zorv::processTypeCount; ++i) {
        const std::string name(processNames[i]);
        SCOPED_TRACE(name);
        EXPECT_EQ(names.property(static_cast<quint32>(i)).toString().toStdString(), name);
        const auto expected = zorv::workStepType(static_cast<zorv::ProcessType>(i));
        EXPECT_EQ(toWorkStepType.call({QString::fromStdString(name)}).toString().toStdString(),
                  std::string(stepNames[static_cast<std::size_t>(expected)]));
    }
}

} // namespace
