/*
 * Runs script texts and modules through MainScriptEngine and checks the result, the log lines and
 * the call profile they leave. A text goes in through onRunScript and its result comes back by the
 * scriptResult signal, which the fixture collects; a module run returns its result directly. The
 * fixture makes a new engine for each test, but within one test the engine keeps its globals
 * between text runs, and some tests use a second run to read what the first left. Handles belong
 * to the referencer of their kind of run and last until the next run of that kind. The last two
 * tests do without the fixture: one builds an engine without a version, the other formats a
 * profile without an engine.
 */
#include "zorvbackend/callprofile.hpp"
#include "zorvbackend/scriptengine.hpp"
#include "zorvbackend/scriptlocations.hpp"
#include "zorvbackend/scripting/apihelp.hpp"
#include "vnstd/vnlog.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QVariantList>
#include <QVariantMap>

#include "vnqtbase/future.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace {

using zorv::ScriptResult;
using zorv::backend::MainScriptEngine;

// The engine needs an application object, so this is called before one is constructed, in the
// fixture as well as in the test that builds its own engine.
QCoreApplication &app()
{
    return zorvtest::coreApplication("scriptenginetest");
}

// Collects the messages of every log line.
struct LogLines : vnlog::MessageHandler
{
    explicit LogLines(std::vector<std::string> &lines) : lines(lines) {}
    void handleMessage(const vnlog::Message &m) override { lines.push_back(m.text); }
    // Nothing is buffered, as each message goes straight into the list.
    void flush() override {}
    std::vector<std::string> &lines;
};

class ScriptEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)app();
        // The sink goes in before the engine is built, so that messages logged during its
        // construction are collected too. The sink keeps a reference to the fixture's list, not a
        // copy.
        vnlog::addCustomSink(std::make_unique<LogLines>(log), 0);
        // The second flag is true here and false in the test further down that expects an empty
        // call profile.
        engine = std::make_unique<MainScriptEngine>(false, true, QStringList{}, zorv::programVersion);
        // A lambda connected without a context object runs directly in the emitting thread. The
        // result is therefore in the list by the time onRunScript returns, without an event loop.
        QObject::connect(engine.get(), &MainScriptEngine::scriptResult,
                         [this](const ScriptResult &result) { results.push_back(result); });
    }
    // The sink refers to this fixture's list. Left in place, it would write into a destroyed
    // object as soon as a later test logs something.
    void TearDown() override { vnlog::clearSinks(); }

    // Runs a text under the fixed id 7, which returns as "file:7" in error texts. Earlier results
    // are cleared so that the count covers this run alone. If no result came, an empty one is
    // returned, because back() must not be called on an empty vector and the caller's own checks
    // should still run.
    ScriptResult runText(const QString &script, const QVariantList &args = {})
    {
        results.clear();
        engine->onRunScript(QStringLiteral("7"), script, args);
        EXPECT_EQ(results.size(), 1u) << "exactly one result per run";
        return results.empty() ? ScriptResult{} : results.back();
    }

    // Looks for a part of a line, so callers can leave out what varies, such as the source line in
    // a log prefix.
    bool logged(const std::string &text) const
    {
        return std::any_of(log.begin(), log.end(), [&](const std::string &l) { return l.find(text) != l.npos; });
    }

    std::vector<std::string> log;
    std::unique_ptr<MainScriptEngine> engine;
    std::vector<ScriptResult> results;
};

struct TextRunCase
{
    const char *name;
    QString script;
    // With arguments, the script must evaluate to a function, which is then called with them:
    // (function(x) { return x * 2; }) with 3 gives 6. With an empty list the value of the script
    // itself is the result.
    QVariantList args;
    // Unfinished and wrong texts are told apart: "foo(" ends where more is expected and is
    // Incomplete, while "var = 3" with another line after it is an Error. Arguments for something
    // that cannot be called give ScriptInvalid, even when the cause is a syntax error. A script
    // that throws while it is evaluated is an Error, with or without arguments.
    ScriptResult::Type type;
    QVariant value;        // Success: the return value
    const char *errorText; // Error and the others: the error text (prefix)
};

class TextRuns : public ScriptEngineTest, public ::testing::WithParamInterface<TextRunCase>
{
};

TEST_P(TextRuns, EndInTheirResult)
{
    const auto &c = GetParam();
    const ScriptResult result = runText(c.script, c.args);
    // Compared as ints so that googletest prints numbers for the scoped enum instead of raw bytes.
    EXPECT_EQ(static_cast<int>(result.type), static_cast<int>(c.type)) << result.error.toStdString();
    EXPECT_EQ(result.runId, QStringLiteral("7"));
    EXPECT_EQ(result.documentGraphAddress, QStringLiteral("0x0"));
    if (c.type == ScriptResult::Type::Success) {
        EXPECT_TRUE(result.error.isEmpty());
        EXPECT_EQ(result.returnValue, c.value) << result.returnValue.toString().toStdString();
    } else {
        // Errors, invalid scripts and unfinished ones alike must carry no value.
        EXPECT_FALSE(result.returnValue.isValid());
        // An empty expected text is a demand of its own: the error must then be empty too.
        // Otherwise the start alone is compared, which leaves room for the engine's wording after
        // it.
        if (*c.errorText != '\0') {
            EXPECT_TRUE(result.error.startsWith(QString::fromUtf8(c.errorText))) << result.error.toStdString();
        } else {
            EXPECT_TRUE(result.error.isEmpty());
        }
    }
}

// A variant made from nullptr is valid and holds null, while a default QVariant is invalid and
// stands for undefined. The rows that keep nulls in arrays and objects depend on that difference.
const QVariantList withNull{1, QVariant::fromValue(nullptr), 2};

// In the forEach row the first loop joins this.p, element, index and length: 1 at index 0 of 3
// gives p103, the hole at index 1 is skipped, and 3 at index 2 gives p323. The typed array gives 4
// * 10 + 0 = 40 and 5 * 10 + 1 = 51. In the row on throwing callbacks the final 3 counts one call
// for each of three loops. 2^40 is expected as a double because script numbers are doubles, which
// hold it exactly.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TextRuns,
    ::testing::Values(
        TextRunCase{"Sum", QStringLiteral("1+2"), {}, ScriptResult::Type::Success, 3, ""},
        TextRunCase{"CallableGetsTheArguments", QStringLiteral("(function(x) { return x * 2; })"), {3},
                    ScriptResult::Type::Success, 6, ""},
        TextRunCase{"NotCallableWithArguments", QStringLiteral("5"), {3}, ScriptResult::Type::ScriptInvalid, {},
                    "Arguments provided but script is not callable"},
        TextRunCase{"SyntaxErrorWithArguments", QStringLiteral("1+)"), {3}, ScriptResult::Type::ScriptInvalid, {},
                    "Arguments provided but script is not callable"},
        TextRunCase{"UnfinishedFunction", QStringLiteral("function f() {"), {}, ScriptResult::Type::Incomplete, {}, ""},
        TextRunCase{"UnfinishedCall", QStringLiteral("foo("), {}, ScriptResult::Type::Incomplete, {}, ""},
        TextRunCase{"UnfinishedOverLines", QStringLiteral("if (1) {\n x = 1;\n"), {}, ScriptResult::Type::Incomplete,
                    {}, ""},
        TextRunCase{"SyntaxErrorOnAnEarlierLineIsAnError", QStringLiteral("var = 3;\n4"), {}, ScriptResult::Type::Error, {},
                    "In script \"file:7\" at line 1:0: SyntaxError: Expected token"},
        TextRunCase{"SyntaxErrorBeforeTheEndOfALine", QStringLiteral("a ? b ; c"), {}, ScriptResult::Type::Error,
                    {}, "In script \"file:7\" at line 1:0: SyntaxError: Expected token `:'"},
        TextRunCase{"ReferenceError", QStringLiteral("undefinedVariable + 1"), {}, ScriptResult::Type::Error, {},
                    "In script \"file:7\" at line 1:0: ReferenceError: undefinedVariable is not defined"},
        // A thrown value that is no error object ends the run as an error all the same.
        TextRunCase{"ThrownStringIsAnError", QStringLiteral("throw 'str'"), {}, ScriptResult::Type::Error, {}, "str"},
        TextRunCase{"ThrownNumberIsAnError", QStringLiteral("var before = 1;\nthrow 1"), {}, ScriptResult::Type::Error,
                    {}, "1"},
        TextRunCase{"ThrownObjectIsItsJsonText", QStringLiteral("throw {a: 1}"), {}, ScriptResult::Type::Error, {},
                    "{\"a\":1}"},
        TextRunCase{"ThrownNullIsAnError", QStringLiteral("throw null"), {3}, ScriptResult::Type::Error, {}, "null"},
        TextRunCase{"ThrownFromTheCalledFunction", QStringLiteral("(function(x) { throw x; })"), {QStringLiteral("y")},
                    ScriptResult::Type::Error, {}, "y"},
        TextRunCase{"StringValueIsNoThrow", QStringLiteral("var v = 'str';\nv"), {}, ScriptResult::Type::Success,
                    QStringLiteral("str"), ""},
        TextRunCase{"ValueBeforeAVariableStatementStays", QStringLiteral("7; var w = 1;"), {}, ScriptResult::Type::Success,
                    7, ""},
        TextRunCase{"EndMarkerIsHidden", QStringLiteral("Object.keys(this).filter(k => k.startsWith('__zorv'))"), {},
                    ScriptResult::Type::Success, QVariantList{}, ""},
        TextRunCase{"SyntaxErrorThrownAtRunTimeIsNoUnfinishedLine", QStringLiteral("eval('foo(')"), {},
                    ScriptResult::Type::Error, {}, "In script \"eval code\" at line 1:0: SyntaxError: Expected token"},
        TextRunCase{"ArrayKeepsNullPositions", QStringLiteral("[1, null, 2]"), {}, ScriptResult::Type::Success,
                    withNull, ""},
        TextRunCase{"ObjectKeepsNullMembersAndDropsUndefinedOnes", QStringLiteral("({a: null, b: 1, c: undefined})"),
                    {}, ScriptResult::Type::Success,
                    QVariantMap{{QStringLiteral("a"), QVariant::fromValue(nullptr)}, {QStringLiteral("b"), 1}}, ""},
        TextRunCase{"CyclicValueIsAnError", QStringLiteral("var o = {}; o.self = o; o"), {}, ScriptResult::Type::Error,
                    {}, "Script result cannot be converted to JSON: TypeError"},
        TextRunCase{"MapArgumentKeysInOrder", QStringLiteral("(function(o) { return Object.keys(o).join(); })"),
                    {QVariantMap{{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}}}, ScriptResult::Type::Success,
                    QStringLiteral("a,b"), ""},
        TextRunCase{"LargeIntegerArgumentIsNotTruncated", QStringLiteral("(function(n) { return n; })"),
                    {qlonglong(1) << 40}, ScriptResult::Type::Success, double(qlonglong(1) << 40), ""},
        TextRunCase{"Version", QStringLiteral("zorv.version()"), {}, ScriptResult::Type::Success,
                    QVariantMap{{QStringLiteral("major"), 1}, {QStringLiteral("minor"), 16}, {QStringLiteral("patch"), 3}},
                    ""},
        TextRunCase{"ThrowErrorIsCatchable",
                    QStringLiteral("try { zorv.throwError('x'); 1 } catch (e) { e.message }"), {},
                    ScriptResult::Type::Success, QStringLiteral("x"), ""},
        TextRunCase{"ThrowErrorUncaught", QStringLiteral("zorv.throwError('boom')"), {}, ScriptResult::Type::Error, {},
                    "In script \"file:7\" at line 1:0: Error: boom"},
        TextRunCase{"ThrowErrorWithAnObject",
                    QStringLiteral("try { zorv.throwError({a: 1}); 1 } catch (e) { e.message }"), {},
                    ScriptResult::Type::Success,
                    QStringLiteral("Error converting script argument of type QString for function \"throwError\": "
                                   "zorv.throwError got an object with the members a where it takes a string"),
                    ""},
        // forEach and sort with a comparison, as the engine defines them: holes skipped,
        // this, index and array passed, array-likes and typed arrays iterated, the
        // built-in's own errors, the thrown value itself passed on, the name and length.
        TextRunCase{"ForEachArguments",
                    QStringLiteral("var r = []; [1, , 3].forEach(function (x, i, a) { r.push(this.p + x + i + a.length); }, "
                                   "{p: 'p'}); Array.prototype.forEach.call('ab', function (c) { r.push(c); }); "
                                   "new Int32Array([4, 5]).forEach(function (x, i) { r.push(x * 10 + i); }); r.join()"),
                    {}, ScriptResult::Type::Success, QStringLiteral("p103,p323,a,b,40,51"), ""},
        TextRunCase{"ForEachOfNoFunction", QStringLiteral("[1].forEach(5)"), {}, ScriptResult::Type::Error, {},
                    "In script \"file:7\" at line 1:0: TypeError"},
        TextRunCase{"TypedForEachOfNoTypedArray",
                    QStringLiteral("Object.getPrototypeOf(Int8Array.prototype).forEach.call([1], function () {})"), {},
                    ScriptResult::Type::Error, {}, "In script \"file:7\" at line 1:0: TypeError"},
        TextRunCase{"ThrowLeavesForEachAndSortAsItWas",
                    QStringLiteral("var n = 0, e1 = {}, e2 = {}; function t(e) { return function () { n++; throw e; }; }\n"
                                   "var r = [[1, 2], new Int8Array(2)].map(function (a) { try { a.forEach(t(e1)); } "
                                   "catch (e) { return e === e1; } });\n"
                                   "try { [3, 1, 2].sort(t(e2)); } catch (e) { r.push(e === e2); } r.join() + n"),
                    {}, ScriptResult::Type::Success, QStringLiteral("true,true,true3"), ""},
        TextRunCase{"ObjectValues",
                    QStringLiteral("var o = {b: 1, 2: 'two', get a() { delete this.c; return 'a'; }, c: 3};\n"
                                   "Object.defineProperty(o, 'hidden', {value: 0}); o[Symbol('s')] = 4;\n"
                                   "[Object.values(o).join(), Object.values('xy').join(), Object.values.name, Object.values.length]"
                                   ".join(' ')"),
                    {}, ScriptResult::Type::Success, QStringLiteral("two,1,a x,y values 1"), ""},
        TextRunCase{"ObjectValuesOfNull", QStringLiteral("Object.values(null)"), {}, ScriptResult::Type::Error, {},
                    "In script \"file:7\" at line 1:0: TypeError"},
        TextRunCase{"SortWithAComparison",
                    QStringLiteral("[[3, 1, 2].sort(function (a, b) { return b - a; }).join(), [10, 9, 1].sort().join(), "
                                   "[].forEach.name, [].forEach.length, [].sort.name, [].sort.length, "
                                   "Object.keys(Array.prototype).length].join(' ')"),
                    {}, ScriptResult::Type::Success, QStringLiteral("3,2,1 1,10,9 forEach 1 sort 1 0"), ""},
        TextRunCase{"QuitDoesNotStopTheScript", QStringLiteral("zorv.quit(); 5"), {}, ScriptResult::Type::Success, 5,
                    ""}),
    [](const auto &info) { return info.param.name; });

TEST_F(ScriptEngineTest, ScriptObjectsHangBelowZorv)
{
    // The && yields the joined keys only if every listed member is an object. Otherwise the script
    // gives false, or an error where a parent is missing, and the comparison fails. The order of
    // the keys is part of the expectation.
    const ScriptResult result = runText(QStringLiteral(
        "[zorv.geo.assembly, zorv.geo.brep, zorv.geo.util, zorv.cam.bend, zorv.cam.laser, zorv.cam.util, "
        "zorv.cam.nest2, zorv.cam.nest3, zorv.io.fs, zorv.io.net.http, zorv.io.settings, zorv.io.sql, zorv.classifier, "
        "zorv.documentCreator, zorv.graph, zorv.graphManipulator, zorv.node, zorv.internal, zorv.locale, "
        "zorv.sharedData, zorv.tables, zorv.ui, zorv.util].every(function(o) { return typeof o === 'object'; }) && "
        "Object.keys(zorv.geo).join()"));
    EXPECT_EQ(result.returnValue, QStringLiteral("assembly,brep,util"));
}

TEST_F(ScriptEngineTest, QuitIsSignalled)
{
    // A spy records what is emitted after its construction, so it has to exist before the run.
    QSignalSpy quit(engine.get(), &MainScriptEngine::quit);
    runText(QStringLiteral("zorv.quit()"));
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(ScriptEngineTest, InvalidArgumentTypeIsUndefinedAndLogged)
{
    // An argument of a type that is not accepted does not end the run: the function is called and
    // sees undefined, and the log holds the reason. The 12 in that line is Qt's type id of
    // QByteArray.
    const ScriptResult result =
        runText(QStringLiteral("(function(x) { return typeof x; })"), {QByteArray("bytes")});
    EXPECT_EQ(result.returnValue, QStringLiteral("undefined"));
    EXPECT_TRUE(logged("ScriptEngine::processArgumentList(): Argument of invalid type QByteArray (12) submitted."));
}

TEST_F(ScriptEngineTest, ThrownErrorsAreLogged)
{
    // The script catches the error, so the run does not fail. The log line must therefore come
    // from throwError itself, not from the reporting of a failed run.
    runText(QStringLiteral("try { zorv.throwError('x'); } catch (e) {}"));
    // Two searches leave out the source line between them, so the test does not depend on where
    // the logging statement stands.
    EXPECT_TRUE(logged("[error] [scriptengineimpl.hpp:"));
    EXPECT_TRUE(logged("] [js]: x\n"));
}

TEST_F(ScriptEngineTest, CallsAreProfiled)
{
    runText(QStringLiteral("zorv.quit(); zorv.quit(); zorv.version()"));
    // Keys are the path below zorv, a dot and the function's name. Functions directly on zorv have
    // an empty path, which gives ".quit", while others read like "node.workStepType".
    const auto &profile = engine->functionCallProfile();
    // A fatal check, because at() below would throw for a missing key.
    ASSERT_EQ(profile.count(".quit"), 1u);
    EXPECT_EQ(profile.at(".quit").count, 2);
    EXPECT_EQ(profile.at(".version").count, 1);
}

// One way of calling a callback repeatedly. The text is pasted into a script that has already
// defined `callback`, so it can use that name without declaring it.
struct CallbackLoopCase
{
    const char *name;
    QString loop; // one line that calls `callback` more than once
};

class ThrowInCallbackLoops : public ScriptEngineTest, public ::testing::WithParamInterface<CallbackLoopCase>
{
};

// A script function that throws inside a callback ends the loop at that call: the loop
// calls no native function again (a native call that comes first in a callback runs
// before the engine looks at the pending error), and the run's error is that call's own.
TEST_P(ThrowInCallbackLoops, StopAtTheFailingCall)
{
    // Locals of a function, not globals: reading a global looks at the pending error.
    const ScriptResult result =
        runText(QStringLiteral("var calls = 0;\n(function () {\n"
                               "  const node = zorv.node, vertex = {vertex: 0, documentGraph: ''};\n"
                               "  const callback = () => { node.workStepType(vertex); ++calls; };\n  ") +
                GetParam().loop + QStringLiteral("\n})();"));
    EXPECT_EQ(static_cast<int>(result.type), static_cast<int>(ScriptResult::Type::Error));
    EXPECT_TRUE(result.error.startsWith(QStringLiteral(
        "In script \"file:7\" at line 4:0: Error: node.workStepType(): Invalid Vertex. zorv.node.workStepType got "
        "vertex 0 of \"\", which is not the current graph (")))
        << result.error.toStdString();
    // The count shows that the loop ended at its first call. If the engine went on until it looked
    // at the pending error, [1, 2, 3, 4] could enter the native function up to four times.
    const auto &profile = engine->functionCallProfile();
    ASSERT_EQ(profile.count("node.workStepType"), 1u);
    EXPECT_EQ(profile.at("node.workStepType").count, 1);
    // A second run reads the global that the first one left. The increment stands after the native
    // call, so 0 means that the callback did not go on past the failure.
    EXPECT_EQ(runText(QStringLiteral("calls")).returnValue, 0);
}

// Left alone, each loop would call the callback at least twice, which makes a count of 1
// meaningful. The array-like object has length 3 but just the indices 0 and 2, so it accounts for
// two calls; the object with getters accounts for three.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ThrowInCallbackLoops,
    ::testing::Values(CallbackLoopCase{"ArrayForEach", QStringLiteral("[1, 2, 3, 4].forEach(callback);")},
                      CallbackLoopCase{"ArrayFromForEach", QStringLiteral("Array.from([1, 2, 3]).forEach(callback);")},
                      CallbackLoopCase{"ArrayLikeForEach",
                                       QStringLiteral("Array.prototype.forEach.call({length: 3, 0: 1, 2: 3}, callback);")},
                      CallbackLoopCase{"TypedArrayForEach", QStringLiteral("new Int32Array(4).forEach(callback);")},
                      CallbackLoopCase{"SortComparator",
                                       QStringLiteral("[5, 3, 1, 2, 4].sort(function (a, b) { callback(); return a - b; });")},
                      CallbackLoopCase{"ObjectValuesOfGetters",
                                       QStringLiteral("Object.values({get a() { callback(); }, get b() { callback(); }, "
                                                      "get c() { callback(); }});")},
                      CallbackLoopCase{"ForOf", QStringLiteral("for (const x of [1, 2, 3]) callback();")}),
    [](const auto &info) { return info.param.name; });

class ModuleRuns : public ScriptEngineTest
{
protected:
    // Returns the full path of the written module, for passing to runScriptModule. The file is
    // closed when the local QFile is destroyed, so the whole text is written out before the engine
    // reads it.
    QString writeModule(const QString &name, const QByteArray &text)
    {
        const QString path = QString::fromStdString(zorvtest::makeTempDir("modules")) + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
};

TEST_F(ModuleRuns, CallTheExportedFunction)
{
    const QString path = writeModule(QStringLiteral("m.mjs"), "export function twice(x) { return 2 * x; }\n");
    // Unlike a text run, a module run hands its result back from the call. The run id is passed
    // through unchanged, as checked below.
    const ScriptResult result =
        engine->runScriptModule(QStringLiteral("id"), path, QStringLiteral("twice"), {21});
    EXPECT_EQ(static_cast<int>(result.type), static_cast<int>(ScriptResult::Type::Success));
    EXPECT_EQ(result.returnValue, 42);
    EXPECT_EQ(result.runId, QStringLiteral("id"));
}

TEST_F(ModuleRuns, OneNameIsLookedUpInTheUserThenTheCustomerFolderThenTheLibrary)
{
    // "lookup.js" exists in the library and in the customer folder of "norby" (test
    // resources), and in the user folder written here.
    const QString userDir = QFileInfo(writeModule(QStringLiteral("lookup.js"),
                                                  "export function origin() { return 'user'; }\n"))
                                .path();
    // A folder without lookup.js, so that the search has a user folder to look in but must go on
    // to the next place.
    const QString emptyDir = QString::fromStdString(zorvtest::makeTempDir("nomodules"));
    // Each lookup.js has an origin() that names its place. A row thus checks both the path that
    // was found and that running this path reaches the right file.
    struct Row
    {
        zorv::ScriptLocations locations;
        QString path;
        const char *origin;
    };
    // The first row has the file in all three places and the user folder wins. "norby_test" still
    // leads to the customer folder "norby", "pelox" has no such file and ends at the library, and
    // empty names are passed over.
    const std::vector<Row> rows{
        {{QStringLiteral("norby"), userDir}, userDir + QStringLiteral("/lookup.js"), "user"},
        {{QStringLiteral("norby_test"), emptyDir}, QStringLiteral(":/js/usr/norby/lookup.js"), "customer"},
        {{QStringLiteral("norby"), QString()}, QStringLiteral(":/js/usr/norby/lookup.js"), "customer"},
        {{QStringLiteral("pelox"), emptyDir}, QStringLiteral(":/js/lookup.js"), "library"},
        {{QString(), QString()}, QStringLiteral(":/js/lookup.js"), "library"},
    };
    for (const Row &row : rows) {
        const auto path = zorv::findScriptPath(QStringLiteral("lookup.js"), row.locations);
        // A fatal check, since the path is dereferenced right after it.
        ASSERT_TRUE(path.has_value()) << row.origin;
        EXPECT_EQ(*path, row.path);
        const ScriptResult result = engine->runScriptModule(QString(), *path, QStringLiteral("origin"), {});
        EXPECT_EQ(result.returnValue, QString::fromLatin1(row.origin)) << result.error.toStdString();
    }
}

TEST_F(ModuleRuns, MissingFunctionOrModuleIsModuleInvalid)
{
    const QString path = writeModule(QStringLiteral("m.mjs"), "export function run() { return 1; }\n");
    // A missing function and a missing module give the same type and the same wording. The flag
    // functionMissing separates them: it is set for "other", which the loaded module lacks, and
    // clear for the file that does not exist.
    for (const auto &[module, function] : {std::pair{path, QStringLiteral("other")},
                                           std::pair{QString(path + QStringLiteral(".missing")), QStringLiteral("run")}}) {
        const ScriptResult result = engine->runScriptModule(QString(), module, function, {});
        EXPECT_EQ(static_cast<int>(result.type), static_cast<int>(ScriptResult::Type::ModuleInvalid));
        EXPECT_EQ(result.error, QStringLiteral("Function <") + function + QStringLiteral("> not found in module <")
                                    + module + QStringLiteral(">."));
        EXPECT_EQ(result.functionMissing, function == QStringLiteral("other")) << "only a module that loaded lacks it";
    }
    EXPECT_TRUE(logged("ScriptEngine: Cannot call function \"other\" in module \""));
    // For a module that loaded, the log also lists the functions it does have, here just run.
    EXPECT_TRUE(logged("\" has no function \"other\"; its functions: run"));
}

TEST_F(ScriptEngineTest, ScriptNamesAreWhatScriptsReachBelowZorv)
{
    // Adds a nested object and a list below zorv from a script, and they stay for the calls that
    // follow. The closing 0 makes the run's value a plain number instead of the assigned object.
    ASSERT_EQ(runText(QStringLiteral("zorv.io.extra = {deep: {answer: 42}, list: [1, 2]}; 0")).type,
              ScriptResult::Type::Success);
    const QStringList names = engine->scriptNames();
    // The names cover functions directly on zorv, functions several levels down, a plain value
    // added by the script, and a list that counts as one name.
    for (const char *name : {"zorv.version", "zorv.quit", "zorv.throwError", "zorv.geo.brep.faceArea",
                             "zorv.io.net.http.post", "zorv.io.extra.deep.answer", "zorv.io.extra.list"}) {
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    }
    for (const QString &name : names) {
        // Takes the part after the last dot, so the check applies at whatever depth the name lies.
        const QString last = name.section(QLatin1Char('.'), -1);
        EXPECT_FALSE(last == QLatin1String("deleteLater") || last == QLatin1String("destroyed")
                     || last == QLatin1String("objectName"))
            << name.toStdString() << ": every native object has it";
        EXPECT_FALSE(name.startsWith(QLatin1String("zorv.io.extra.list."))) << "an array is a leaf";
    }
    // removeDuplicates() changes the list and returns how many entries it took out. It works on a
    // copy because names is still needed below.
    QStringList once = names;
    EXPECT_EQ(once.removeDuplicates(), 0);
    // Every name leads a script to a value.
    QVariantList asked;
    // Copies the names into a list of variants, which is then passed as one argument. Handing over
    // the list as the argument list itself would spread the names over separate parameters.
    for (const QString &name : names) {
        asked.append(name);
    }
    // The script follows each name from globalThis member by member. Once a step is missing the
    // value stays undefined instead of throwing, and such names are returned, so a failure shows
    // which ones lead nowhere.
    const ScriptResult unreached = runText(
        QStringLiteral("(names) => names.filter(n => n.split('.').reduce((o, k) => o === undefined ? o : o[k], "
                       "globalThis) === undefined)"),
        {QVariant(asked)});
    EXPECT_EQ(unreached.returnValue.toList(), QVariantList{}) << unreached.error.toStdString();
    // Every function that the help reference documents is among them, and every module
    // begins some of them.
    for (const auto &entry : zorv::backend::apiReference()) {
        // Cuts the entry at its parameter list. If there is no parenthesis, find() gives npos and
        // substr() keeps the whole name.
        const QString name = QString::fromStdString(entry.name.substr(0, entry.name.find('(')));
        if (entry.isModule) {
            // A module is not listed by itself, so the test looks for names that start with it and
            // a dot. Escaping makes the dots inside the module's name match literally, and the
            // added dot keeps a longer name with the same beginning from counting.
            EXPECT_FALSE(names.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name)
                                                         + QStringLiteral("\\.")))
                             .isEmpty())
                << entry.name;
        } else {
            EXPECT_TRUE(names.contains(name)) << entry.name;
        }
    }
    EXPECT_FALSE(names.contains(QStringLiteral("zorv.io.extra"))) << "its members name it";
}

TEST_F(ModuleRuns, ErrorInAModuleNamesTheFile)
{
    const QString path = writeModule(QStringLiteral("bad.mjs"), "export function run() {\n  return nope;\n}\n");
    const ScriptResult result = engine->runScriptModule(QString(), path, QStringLiteral("run"), {});
    EXPECT_EQ(static_cast<int>(result.type), static_cast<int>(ScriptResult::Type::Error));
    // The failing return stands on the second line of the module. Start and end of the text are
    // compared separately, which leaves the column between them open.
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("In script \"file://") + path + QStringLiteral("\" at line 2:")))
        << result.error.toStdString();
    EXPECT_TRUE(result.error.endsWith(QStringLiteral("ReferenceError: nope is not defined")));
}

TEST_F(ModuleRuns, ThrownValuesAreErrors)
{
    // The function picks what it throws by its argument, so one module serves all rows. The cyclic
    // object is built on each call and thrown only when asked for.
    const QString path = writeModule(QStringLiteral("throws.mjs"),
                                     "export function run(kind) {\n"
                                     "  const values = {string: 'x', number: 1, object: {a: [1, 'b']}, nul: null,\n"
                                     "                  cyclic: (() => { const o = {}; o.o = o; return o; })()};\n"
                                     "  if (kind === 'error') { throw new Error('boom'); }\n"
                                     "  throw values[kind];\n"
                                     "}\n");
    const struct
    {
        const char *kind;
        QString error;
    } rows[] = {
        {"string", QStringLiteral("x")},
        {"number", QStringLiteral("1")},
        {"object", QStringLiteral("{\"a\":[1,\"b\"]}")},
        {"nul", QStringLiteral("null")},
        {"cyclic", QStringLiteral("[object Object]")},
        {"error", QStringLiteral("In script \"file://") + path + QStringLiteral("\" at line 4:0: Error: boom")},
    };
    for (const auto &row : rows) {
        const ScriptResult result =
            engine->runScriptModule(QString(), path, QStringLiteral("run"), {QString::fromLatin1(row.kind)});
        EXPECT_EQ(static_cast<int>(result.type), static_cast<int>(ScriptResult::Type::Error)) << row.kind;
        // The whole text is compared here, so nothing may be added around a thrown value.
        EXPECT_EQ(result.error, row.error) << row.kind;
        EXPECT_FALSE(result.returnValue.isValid()) << row.kind;
    }
}

TEST_F(ModuleRuns, HandlesLastUntilTheNextModuleRun)
{
    const QString path = writeModule(QStringLiteral("m.mjs"), "export function run() { return 1; }\n");
    auto held = vnqtbase::Future<bool>::ready(true);
    // Watches the future without owning it, so that expired() tells when the last owner let go.
    std::weak_ptr<const vnqtbase::Future<bool>> watch = held;

    (void)engine->runScriptModule(QString(), path, QStringLiteral("run"), {});
    // The handle is added after a run, in place of a script that was given one. Id 1 shows that
    // the referencer was empty at that point.
    EXPECT_EQ(engine->currentReferencer()->add(held), 1);
    // From here on the referencer is the only owner.
    held.reset();
    ASSERT_FALSE(watch.expired()) << "the referencer keeps what scripts hold";

    (void)engine->runScriptModule(QString(), path, QStringLiteral("run"), {});
    EXPECT_TRUE(watch.expired()) << "released when the next module run starts";

    // Script-text runs use a referencer of their own, emptied by the same rule.
    runText(QStringLiteral("1"));
    auto kept = vnqtbase::Future<bool>::ready(false);
    std::weak_ptr<const vnqtbase::Future<bool>> keptWatch = kept;
    // The last run was a text run, so this is the referencer of text runs. That is why the module
    // run after it leaves the handle alone and the text run after that releases it.
    engine->currentReferencer()->add(kept);
    kept.reset();
    (void)engine->runScriptModule(QString(), path, QStringLiteral("run"), {});
    EXPECT_FALSE(keptWatch.expired()) << "a module run leaves the handles of text runs alone";
    runText(QStringLiteral("2"));
    EXPECT_TRUE(keptWatch.expired()) << "released when the next text run starts";
}

TEST_F(ModuleRuns, AFileThatAModuleImportsIsReadAnewOnceItChanged)
{
    // Every form of declaration that names another module: the engine imports the file (the
    // first run answers its value), and after the file changed the next run answers the new
    // one. "mid.mjs" re-exports the value of "lib.mjs".
    const auto lib = [](int value) -> QByteArray {
        // The value is offered in three ways, as an export, through Math and through run(), so the
        // same file suits every form of import in the rows.
        return QByteArray("export const v = ") + QByteArray::number(value) +
               ";\nMath.libValue = v; // seen by a module that imports it for its side effect\nexport function run() { return v; }\n";
    };
    const struct
    {
        const char *name;
        const char *module;
    } rows[] = {
        {"named", "import {v} from './lib.mjs';\nexport function run() { return v; }\n"},
        {"namespace", "import * as l from \"./lib.mjs\";\nexport function run() { return l.v; }\n"},
        {"over lines", "import {\n    v as w,\n} from './lib.mjs';\nexport function run() { return w; }\n"},
        {"for its side effect", "import './lib.mjs';\nexport function run() { return Math.libValue; }\n"},
        {"re-exported", "export {run} from './lib.mjs';\n"},
        {"all re-exported", "export * from './lib.mjs';\n"},
        {"through another module", "import {v} from './mid.mjs';\nexport function run() { return v; }\n"},
    };
    for (const auto &row : rows) {
        const QString folder = QString::fromStdString(zorvtest::makeTempDir("imports"));
        // Replaces the whole file. ASSERT_TRUE can be used because the lambda returns void, and on
        // failure it leaves the lambda, not the test.
        const auto write = [&](const char *name, const QByteArray &text) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        };
        write("m.mjs", row.module);
        write("mid.mjs", "export {v} from './lib.mjs';\n");
        write("lib.mjs", lib(1));
        const QString module = folder + QStringLiteral("/m.mjs");
        // Gives the error text in place of the value when the run fails, so a broken import is
        // readable in the comparison.
        const auto answer = [&] {
            const ScriptResult result = engine->runScriptModule(QString(), module, QStringLiteral("run"), {});
            return (result.error.isEmpty() ? result.returnValue.toString() : result.error).toStdString();
        };
        EXPECT_EQ(answer(), "1") << row.name;
        // Only the imported file changes; m.mjs stays as it was, so it would not be enough to look
        // for changes in the module that is run. The new text is one byte longer, so the size
        // differs even if both writes get the same time stamp.
        write("lib.mjs", lib(20));
        EXPECT_EQ(answer(), "20") << row.name;
    }
}

TEST_F(ScriptEngineTest, InterruptedRunIsAnErrorAndTheNextRunGoesOn)
{
    // The endless script occupies this thread, so the interruption has to come from another one.
    // The delay gives the run time to begin.
    std::thread interrupter([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        engine->interruptRun();
    });
    const ScriptResult stopped = runText(QStringLiteral("while (true) {}"));
    // The thread uses the fixture's engine and has to be finished before the test goes on.
    // Destroying a thread that was not joined would end the program.
    interrupter.join();
    EXPECT_EQ(static_cast<int>(stopped.type), static_cast<int>(ScriptResult::Type::Error));
    EXPECT_FALSE(stopped.error.isEmpty());
    // The same engine must work again, which shows that the interruption did not outlast the run
    // it was meant for.
    const ScriptResult next = runText(QStringLiteral("1+1"));
    EXPECT_EQ(next.returnValue, 2) << next.error.toStdString();
}

TEST_F(ScriptEngineTest, ManyTextRunsKeepTheReferencerSmall)
{
    // A pass-through server runs one text per request; each run here leaves one handle
    // behind, as a script that returns one would.
    std::weak_ptr<const vnqtbase::Future<bool>> first;
    // Each run empties what the previous one left, so at most the handle added after it is held.
    // Without that, the size after run 1 would already be 2 and the check would fail there.
    for (int i = 0; i < 10000; ++i) {
        runText(QStringLiteral("1"));
        auto handle = vnqtbase::Future<bool>::ready(true);
        // The first handle alone is watched, to show that it was destroyed and not just left out
        // of the count.
        if (i == 0) {
            first = handle;
        }
        engine->currentReferencer()->add(handle);
        ASSERT_LE(engine->currentReferencer()->size(), 1u) << "after run " << i;
    }
    EXPECT_TRUE(first.expired());
}

TEST(ScriptEngineWithoutVersion, VersionIsAnError)
{
    (void)app();
    // Built here because the fixture passes a version to its engine. Without one, version()
    // throws.
    zorv::backend::MainScriptEngine engine(false, false, {}, std::nullopt);
    std::vector<ScriptResult> results;
    QObject::connect(&engine, &MainScriptEngine::scriptResult, [&](const ScriptResult &r) { results.push_back(r); });
    // The script catches the error and makes its message the run's value, so the check reads
    // returnValue and not the error text.
    engine.onRunScript(QStringLiteral("1"), QStringLiteral("try { zorv.version(); } catch (e) { e.message }"), {});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].returnValue, QStringLiteral("zorv.version() is limited to main script engine"));
    EXPECT_TRUE(engine.functionCallProfile().empty()) << "nothing is recorded without profiling";
}

TEST(CallProfileReport, LinesAndTotal)
{
    zorv::backend::CallProfile profile;
    // An entry holds the total time in nanoseconds and the number of calls. 3500 ns is shown as
    // 3us and the average of 1750 ns as 1us, so times are cut down and not rounded. The two bytes
    // before the total are the Greek capital sigma in UTF-8.
    profile[".quit"] = {3500, 2};
    EXPECT_EQ(zorv::backend::functionCallProfileReport(profile),
              "    .quit         2    Combined time:          3us    Average time:          1us\n"
              "\xce\xa3 Combined time:        3e-06s\n");

    profile.clear();
    // The names are chosen so that order by time differs from order by name: alphabetically a.tiny
    // would come last, but with the shortest time it must come first.
    profile["a.slow"] = {5000, 1};
    profile["a.fast"] = {2000, 1};
    profile["a.mid"] = {3000, 1};
    profile["a.tiny"] = {999, 1};
    const std::string report = zorv::backend::functionCallProfileReport(profile);
    EXPECT_LT(report.find("a.tiny"), report.find("a.fast"));
    EXPECT_LT(report.find("a.fast"), report.find("a.mid"));
    EXPECT_LT(report.find("a.mid"), report.find("a.slow"));
    // 999 ns is less than a microsecond and is shown as 0us.
    EXPECT_NE(report.find("a.tiny         1    Combined time:          0us"), std::string::npos) << report;
    // The times add up to 10999 ns, which is given as 10 microseconds, or 1e-05s.
    EXPECT_NE(report.find("Combined time:        1e-05s\n"), std::string::npos) << report;
}

} // namespace
