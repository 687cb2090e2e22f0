// End-to-end tests of script runs: what results keep, how modules are found and refused,
// what reaches the engine from the command line, and that both threading modes agree.

#include "processrunner.hpp"

#include "testsupport.hpp"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using zorvtest::logLines;
using zorvtest::runZorvcli;

// Parent folders are made first, because QFile::open creates a file but not its folder. On failure
// ASSERT_TRUE leaves only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

// The pattern is not anchored and may match anywhere in a line. logLines keeps only lines with a
// time stamp, so other text on standard error is not searched.
bool logged(const QByteArray &err, const QString &pattern)
{
    const QRegularExpression re(pattern);
    const QStringList lines = logLines(err);
    return std::any_of(lines.begin(), lines.end(), [&re](const QString &l) { return re.match(l).hasMatch(); });
}

// The compact shell result of one line, as the program prints it.
QByteArray shellResult(const QByteArray &returnJson, const char *type = "Success", const QByteArray &error = {})
{
    // The tests compare bytes, so key order and the closing newline matter. The error text is
    // pasted in as it is and must already be escaped for JSON. Run id 1 fits just the first line
    // given to a fresh shell. For example, shellResult("[]") gives
    // {"error":"","return":[],"runId":"1","type":"Success"} and a newline.
    return R"({"error":")" + error + R"(","return":)" + returnJson + R"(,"runId":"1","type":")" + type + "\"}\n";
}

struct ResultFormCase
{
    // Becomes the last part of the test's name, so it must be unique within the list and hold only
    // letters, digits or underscores.
    const char *name;
    QByteArray line;
    QByteArray expected; // the JSON of "return"
};

class ResultForms : public ::testing::TestWithParam<ResultFormCase>
{
};

TEST_P(ResultForms, KeepWhatJsonKeeps)
{
    const auto result = runZorvcli({QStringLiteral("-c")}, GetParam().line + '\n');
    EXPECT_EQ(result.out.toStdString(), shellResult(GetParam().expected).toStdString()) << result.err.toStdString();
    EXPECT_EQ(result.exitCode, 0);
}

// Expected objects have their keys sorted: the nested case writes o before l and expects l first.
// Undefined and functions vanish as object members but hold their place as null in an array, so
// five elements with a hole stay five. Months in Date.UTC count from 0, which makes (2024, 1, 29)
// the leap day in February.
INSTANTIATE_TEST_SUITE_P(
    Values, ResultForms,
    ::testing::Values(
        ResultFormCase{"NullMemberStaysUndefinedGoes", "({a: null, b: 1, c: undefined})", R"({"a":null,"b":1})"},
        ResultFormCase{"FunctionMemberGoes", "({f: function() {}, g: 2})", R"({"g":2})"},
        ResultFormCase{"NestedNullsStay", "({o: {p: null}, l: [{q: undefined}, null]})", R"({"l":[{},null],"o":{"p":null}})"},
        ResultFormCase{"DateIsItsIsoText", "new Date(Date.UTC(2024, 1, 29, 12, 30))", R"("2024-02-29T12:30:00.000Z")"},
        ResultFormCase{"DateMember", "({when: new Date(0)})", R"({"when":"1970-01-01T00:00:00.000Z"})"},
        ResultFormCase{"ToJsonIsHonoured", "({x: 1, toJSON: function() { return [this.x, 2]; }})", "[1,2]"},
        ResultFormCase{"HolesUndefinedAndFunctionsInArraysAreNull", "[1, , undefined, function() {}, null]",
                       "[1,null,null,null,null]"},
        ResultFormCase{"NonFiniteNumbersAreNull", "[NaN, Infinity, -Infinity]", "[null,null,null]"},
        ResultFormCase{"BoxedValuesAreTheirPrimitives", "[new String('s'), new Number(2), new Boolean(false)]",
                       R"(["s",2,false])"},
        ResultFormCase{"HandleComesThroughUnchanged", "({_type: 'Brep', _referenceId: 3})",
                       R"({"_referenceId":3,"_type":"Brep"})"},
        ResultFormCase{"UndefinedIsNull", "undefined", "null"}),
    [](const auto &info) { return info.param.name; });

TEST(ResultForms, CyclicValueIsAnErrorNotACrash)
{
    const auto result = runZorvcli({QStringLiteral("-c")}, "var o = {}; o.self = o; o\n1\n");
    EXPECT_FALSE(result.crashed);
    // The second line succeeds, yet the exit code still tells of the failed first one: a later
    // success does not clear an error.
    EXPECT_EQ(result.exitCode, 0x04);
    const QList<QByteArray> lines = result.out.split('\n');
    // Two results, each closed by a newline, split into three parts, the last of them empty. The
    // test has to stop here on a mismatch because the indexing below relies on the size.
    ASSERT_EQ(lines.size(), 3) << result.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(R"({"error":"Script result cannot be converted to JSON: TypeError)"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(R"("return":null,"runId":"1","type":"Error"})"));
    EXPECT_EQ(lines[1], R"({"error":"","return":1,"runId":"2","type":"Success"})") << "the shell goes on";
}

TEST(ScriptArguments, ReachTheEngineInCommandLineOrder)
{
    // Both spellings are mixed, the separate word and the form with an equals sign, to show that
    // they fill one ordered list. The closing QString() is an empty argument, which must arrive as
    // an empty string and not be dropped.
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("--script-arg"), QStringLiteral("b"),
                                QStringLiteral("--script-arg"), QStringLiteral(R"({"x": 1})"),
                                QStringLiteral("--script-arg=a"), QStringLiteral("--script-arg"), QString()};
    const auto result = runZorvcli(arguments, "zorv.sharedData.scriptArgs()\n");
    // The argument that looks like JSON stays a string, so its quotes come back escaped instead of
    // the text being parsed into an object.
    EXPECT_EQ(result.out.toStdString(), shellResult(R"(["b","{\"x\": 1}","a",""])").toStdString())
        << result.err.toStdString();

    const auto none = runZorvcli({QStringLiteral("-c")}, "zorv.sharedData.scriptArgs()\n");
    EXPECT_EQ(none.out.toStdString(), shellResult("[]").toStdString());
}

// A module folder shared by the tests below.
const QString &scriptDir()
{
    // The lambda runs once, on the first call, and the static keeps the path until the program
    // ends. Tests in this process read the same files and must not change them.
    static const QString dir = [] {
        const QString d = QString::fromStdString(zorvtest::makeTempDir("enginemodules"));
        // run adds numbers or joins strings, depending on its arguments, and returns a null member
        // that has to survive. loop sums 0 to 99999, which is 4999950000 and so more than 32 bits
        // can hold.
        writeFile(d + QStringLiteral("/m.js"), "export function run(a, b) { return {sum: a + b, none: null}; }\n"
                                               "export function fail() {\n  throw new Error('bad');\n}\n"
                                               "export function loop() { let n = 0; for (let i = 0; i < 1e5; ++i) n += i; return n; }\n");
        writeFile(d + QStringLiteral("/syntax.js"), "export function run() {\n  return 1 +* 2;\n}\n");
        // This module's own text is valid; it fails only because the file that it imports does not
        // parse.
        writeFile(d + QStringLiteral("/importsbroken.js"),
                  "import { run as inner } from './syntax.js';\nexport function run() { return inner(); }\n");
        return d;
    }();
    return dir;
}

struct ModeCase
{
    const char *name;
    QStringList arguments;
    QByteArray input;
};

class ThreadingModes : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(ThreadingModes, GiveTheSameResults)
{
    const auto &c = GetParam();
    const auto threaded = runZorvcli(c.arguments, c.input);
    const auto single = runZorvcli(QStringList{QStringLiteral("--sync")} + c.arguments, c.input);
    EXPECT_FALSE(threaded.crashed || single.crashed);
    // Two empty outputs would be equal too, so a run that prints nothing must fail here.
    EXPECT_FALSE(threaded.out.isEmpty());
    EXPECT_EQ(threaded.out.toStdString(), single.out.toStdString());
    EXPECT_EQ(threaded.exitCode, single.exitCode);
    // The last stamped log line has to be the quit message, which shows that the single-threaded
    // run reached its orderly end.
    EXPECT_TRUE(logLines(single.err).last().endsWith(QStringLiteral("] quitting"))) << single.err.toStdString();
}

// Ends with -m so that a case only has to append the module's file name and any further options.
const QStringList moduleArgs{QStringLiteral("-c"), QStringLiteral("--script-dir"), scriptDir(), QStringLiteral("-m")};

// No case states what it should print, just that both modes agree. The inputs therefore mix
// outcomes: a function spread over two lines, an unknown name, thrown errors, a request that is
// not JSON, and a line after zorv.quit().
INSTANTIATE_TEST_SUITE_P(
    Runs, ThreadingModes,
    ::testing::Values(
        ModeCase{"ShellLines", {QStringLiteral("-c")},
                 "1+2\nfunction f(x) {\nreturn x * 2; }\nf(21)\nnope()\n[1, null, {a: undefined}]\n"
                 "zorv.throwError('e')\nzorv.quit()\n7\n"},
        ModeCase{"OneShotModule", moduleArgs + QStringList{QStringLiteral("m.js"), QStringLiteral("--function"), QStringLiteral("loop")}, {}},
        ModeCase{"OneShotThrowing", moduleArgs + QStringList{QStringLiteral("m.js"), QStringLiteral("--function"), QStringLiteral("fail")}, {}},
        ModeCase{"OneShotSyntaxError", moduleArgs + QStringList{QStringLiteral("syntax.js")}, {}},
        ModeCase{"StreamServer",
                 {QStringLiteral("-s"), QStringLiteral("--io-stream"), QStringLiteral("-c"), QStringLiteral("--script-dir"), scriptDir()},
                 "{\"modulePath\":\"m.js\",\"functionName\":\"run\",\"args\":[1,2]}\n"
                 "{\"modulePath\":\"m.js\",\"functionName\":\"fail\"}\nnot json\n"
                 "{\"modulePath\":\"m.js\",\"functionName\":\"run\",\"args\":[\"a\",\"b\"]}\n"},
        ModeCase{"PassThroughServer", {QStringLiteral("-s"), QStringLiteral("--io-stream"), QStringLiteral("--pass-through"), QStringLiteral("-c")},
                 "6*7\n({a: null})\nthrow new Error('x')\n[1,2].map(function(v) { return v + 1; })\n"}),
    [](const auto &info) { return info.param.name; });

class CallProfileAtQuit : public ::testing::TestWithParam<bool>
{
};

TEST_P(CallProfileAtQuit, IsPrintedAfterQuittingOnlyWithTheOption)
{
    const QStringList sync = GetParam() ? QStringList{QStringLiteral("--sync")} : QStringList{};
    // This input fixes the counts looked for below: two calls of version, and one of throwError
    // that is counted although it throws.
    const QByteArray input = "zorv.version(); zorv.version()\ntry { zorv.throwError('x'); } catch (e) {}\n";
    const auto profiled = runZorvcli(sync + QStringList{QStringLiteral("-c"), QStringLiteral("--profile")}, input);
    const QString err = QString::fromUtf8(profiled.err);
    const int quitting = err.indexOf(QStringLiteral("] quitting"));
    const int profile = err.indexOf(QStringLiteral("Function call profile of invokables:\n"));
    // indexOf gives -1 for missing text. Without this check a report with no quit message would
    // pass the comparison below, since any position found is greater than -1.
    ASSERT_GE(quitting, 0) << err.toStdString();
    EXPECT_GT(profile, quitting) << err.toStdString();
    const QString report = err.mid(profile);
    EXPECT_TRUE(report.contains(QRegularExpression(QStringLiteral(R"(\n +\.version +2 +Combined time: +\d+us)"))))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QRegularExpression(QStringLiteral(R"(\n +\.throwError +1 +Combined time:)"))));
    EXPECT_TRUE(report.contains(QString::fromUtf8("\xce\xa3 Combined time:")));

    const auto plain = runZorvcli(sync + QStringList{QStringLiteral("-c")}, input);
    EXPECT_FALSE(plain.err.contains("Function call profile")) << "no profile without the option";
}

INSTANTIATE_TEST_SUITE_P(Modes, CallProfileAtQuit, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "SingleThread" : "Threads"; });

TEST(ModuleErrors, SyntaxErrorIsAnInvalidModuleWithTheScriptErrorCode)
{
    // No --function is given, so the name run in the messages is the program's default. Both
    // modules must report the same unexpected token, though for the second it stands in the
    // imported file.
    for (const char *module : {"syntax.js", "importsbroken.js"}) {
        const auto result = runZorvcli(moduleArgs + QStringList{QString::fromLatin1(module)});
        EXPECT_EQ(result.exitCode, 0x04) << module;
        EXPECT_TRUE(result.out.startsWith(R"({"error":"Function <run> not found in module <)")) << result.out.toStdString();
        EXPECT_TRUE(result.out.endsWith(R"(","return":null,"runId":"","type":"ModuleInvalid"})" "\n"))
            << result.out.toStdString();
        EXPECT_TRUE(logged(result.err, QStringLiteral(R"(Cannot call function "run" in module ".*\.js": SyntaxError: Unexpected token `\*')")))
            << module << result.err.toStdString();
    }
}

struct RequestPathCase
{
    const char *name;
    // Pasted into the request without escaping, so it may not hold quotes or backslashes.
    QString modulePath;
    bool served;
};

class ServerModulePaths : public ::testing::TestWithParam<RequestPathCase>
{
};

// The folder of served modules, with a module outside it and links in both directions.
const QString &serverRoot()
{
    // Returns the parent of the served folder, so that tests can name files on both sides of the
    // boundary. The modules share one text, which leaves the path as the only difference between
    // cases.
    static const QString root = [] {
        const QString base = QString::fromStdString(zorvtest::makeTempDir("serverpaths"));
        const QString modules = base + QStringLiteral("/modules");
        const QByteArray text = "export function run() { return 'ran'; }\n";
        writeFile(modules + QStringLiteral("/inside.js"), text);
        writeFile(base + QStringLiteral("/outside.js"), text);
        QFile::link(base + QStringLiteral("/outside.js"), modules + QStringLiteral("/linkout.js"));
        // QFile::link takes the existing target first and the new link second. Through this link
        // up/outside.js leads to the outside module, though the request has no parent step.
        QFile::link(base, modules + QStringLiteral("/up"));
        QFile::link(modules + QStringLiteral("/inside.js"), modules + QStringLiteral("/linkin.js"));
        writeFile(modules + QStringLiteral("/sub/deep.js"), text);
        QFile::link(modules + QStringLiteral("/sub"), modules + QStringLiteral("/sublink"));
        return base;
    }();
    return root;
}

TEST_P(ServerModulePaths, AreServedOnlyInsideTheScriptFolder)
{
    const QString modules = serverRoot() + QStringLiteral("/modules");
    const QByteArray request = R"({"modulePath":")" + GetParam().modulePath.toUtf8() + R"(","functionName":"run"})" "\n";
    const auto result = runZorvcli({QStringLiteral("-s"), QStringLiteral("--io-stream"), QStringLiteral("-c"),
                                    QStringLiteral("--script-dir"), modules},
                                   request);
    if (GetParam().served) {
        EXPECT_EQ(result.out.toStdString(), R"({"error":"","return":"ran","runId":"serverRequest","type":"Success"})" "\n");
    } else {
        EXPECT_TRUE(result.out.startsWith(R"({"error":"No script found for modulePath )")) << result.out.toStdString();
        EXPECT_TRUE(result.out.endsWith(R"(","return":null,"runId":"serverRequest","type":"ModuleInvalid"})" "\n"))
            << result.out.toStdString();
        EXPECT_TRUE(logged(result.err, QStringLiteral("No script found for modulePath"))) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains("[js]")) << "nothing of the refused module ran";
    }
}

// For links the place they lead to decides: sublink/deep.js ends in modules/sub and is served,
// linkout.js ends outside and is refused. An absolute path is refused even when it names
// inside.js, which is served under its relative name.
INSTANTIATE_TEST_SUITE_P(
    Requests, ServerModulePaths,
    ::testing::Values(RequestPathCase{"Inside", QStringLiteral("inside.js"), true},
                      RequestPathCase{"LinkThatStaysInside", QStringLiteral("linkin.js"), true},
                      RequestPathCase{"InAFolderBelow", QStringLiteral("sub/deep.js"), true},
                      RequestPathCase{"LinkedFolderThatStaysInside", QStringLiteral("sublink/deep.js"), true},
                      RequestPathCase{"DotStep", QStringLiteral("./sub/deep.js"), true},
                      RequestPathCase{"MissingBelowAFile", QStringLiteral("inside.js/deep.js"), false},
                      RequestPathCase{"AbsolutePathInside", serverRoot() + QStringLiteral("/modules/inside.js"), false},
                      RequestPathCase{"AbsolutePathOutside", serverRoot() + QStringLiteral("/outside.js"), false},
                      RequestPathCase{"ParentStep", QStringLiteral("../outside.js"), false},
                      RequestPathCase{"LinkToAFileOutside", QStringLiteral("linkout.js"), false},
                      RequestPathCase{"LinkToAFolderOutside", QStringLiteral("up/outside.js"), false}),
    [](const auto &info) { return info.param.name; });

} // namespace
