// End-to-end tests of the command-line program: they run the real binary.

#include "processrunner.hpp"

#include "testsupport.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>

namespace {

using zorvtest::logLines;
using zorvtest::runZorvcli;

// Writes one script file and returns the folder it lies in, not the file's own path, because the
// tests pass the folder as --script-dir and name the module separately. Opening for writing
// truncates, so a second call with the same name replaces the earlier text. The QFile closes on
// return, which puts the whole text on disk before a child process reads it.
QString writeModule(const QString &name, const QString &text)
{
    // Created by the first call and kept for the whole process, so every module shares one folder:
    // moduleDir and brokenModuleDir hold the same path, and translator.js lands there too. Module
    // names must therefore differ between tests. Being local to the function, it is ready even for
    // the calls made while the globals below are initialised.
    static const QString dir = QString::fromStdString(zorvtest::makeTempDir("modules"));
    QFile file(dir + QLatin1Char('/') + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    return dir;
}

// True when at least one line matches; an empty list gives false. The pattern may match anywhere
// in a line, so a case that means the whole line has to write ^ and $ itself.
bool hasLine(const QStringList &lines, const QString &pattern)
{
    const QRegularExpression re(pattern);
    return std::any_of(lines.begin(), lines.end(), [&re](const QString &l) { return re.match(l).hasMatch(); });
}

TEST(CliHelp, PrintsTheGoldenText)
{
    const auto result = runZorvcli({QStringLiteral("--help")});
    QFile golden(QStringLiteral(ZORV_TESTDATA_DIR "/help.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    QByteArray expected = golden.readAll();
    // The help text contains the path of the binary, which depends on the build folder. The golden
    // file holds a marker in its place, filled in here before the comparison.
    expected.replace("@ZORVCLI@", ZORVCLI_PATH);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.toStdString(), expected.toStdString());
    EXPECT_TRUE(logLines(result.err).isEmpty()) << "help comes before any log sink exists";
}

TEST(CliHelp, VersionNamesTheApplication)
{
    const auto result = runZorvcli({QStringLiteral("--version")});
    EXPECT_EQ(result.exitCode, 0);
    // The version number is also part of the SyncWithOneJob pattern and of the CliLog pattern
    // below; a new version has to be entered in all three places.
    EXPECT_EQ(result.out.toStdString(), "Zorvcli 1.16.3\n");
}

// One command line that the parser rejects. The message is looked for as a part of standard error,
// so other text may stand around it.
struct MalformedCase
{
    // Becomes the last part of the test's name through the lambda at the instantiation, so it has
    // to be unique within the suite and made of letters, digits and underscores, as GoogleTest
    // demands.
    const char *name;
    QStringList arguments;
    const char *message;
};

class MalformedCommandLine : public ::testing::TestWithParam<MalformedCase>
{
};

// A command line that cannot be parsed ends with plain text on standard error, before any log
// line, and with exit code 1. An option that parses but has a bad value takes the other way,
// tested by OptionMessages: it is logged and the run goes on.
TEST_P(MalformedCommandLine, ExitsWithOneAndNoLogLine)
{
    const auto result = runZorvcli(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(result.err.contains(GetParam().message)) << result.err.toStdString();
    EXPECT_TRUE(logLines(result.err).isEmpty()) << result.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, MalformedCommandLine,
                         ::testing::Values(MalformedCase{"UnknownOption", {QStringLiteral("-x")}, "Unknown option 'x'."},
                                           MalformedCase{"LocaleWithoutValue", {QStringLiteral("-l")},
                                                         "Missing value after '-l'."},
                                           MalformedCase{"PortWithoutValue", {QStringLiteral("--port")},
                                                         "Missing value after '--port'."}),
                         [](const auto &info) { return info.param.name; });

// An option whose value is wrong or noteworthy, with a regular expression for the log line it must
// cause. The patterns accept any source line number, but some name the source file, so moving such
// a message to another file breaks its row.
struct OptionMessageCase
{
    const char *name;
    QStringList arguments;
    QString logPattern;
};

class OptionMessages : public ::testing::TestWithParam<OptionMessageCase>
{
};

TEST_P(OptionMessages, AreLoggedAndTheProgramGoesOn)
{
    // Standard input is empty: the shell (or the standard-stream server) ends at once.
    const auto result = runZorvcli(GetParam().arguments);
    const QStringList lines = logLines(result.err);
    EXPECT_TRUE(hasLine(lines, GetParam().logPattern)) << result.err.toStdString();
    EXPECT_EQ(result.exitCode, 0);
    // Stops the test here when nothing was logged, since last() must not be called on an empty
    // list.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("] quitting")));
}

// Each way of going wrong has its own wording. For -j, 0 is an integer but not above 0, x is no
// integer, and two values give the message without a Got part. An unknown locale is no error: it
// is reported at info level as language C. Port 70000 is an integer but exceeds 65535, the highest
// port, and gets the same wording as text that is no number.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionMessages,
    ::testing::Values(
        OptionMessageCase{"JobsZero", {QStringLiteral("-j"), QStringLiteral("0")},
                          R"(^\[warning\] \[main\.cpp:\d+\] Job option value invalid\. Expecting integer > 0\. Got 0$)"},
        OptionMessageCase{"JobsNotANumber", {QStringLiteral("-j"), QStringLiteral("x")},
                          R"(^\[warning\] .* Job option value invalid\. Expecting integer\. Got "x"$)"},
        OptionMessageCase{"JobsTwice", {QStringLiteral("-j"), QStringLiteral("2"), QStringLiteral("-j"), QStringLiteral("3")},
                          R"(^\[warning\] .* Job option value invalid\. Expecting integer\.$)"},
        OptionMessageCase{"LocaleTwice", {QStringLiteral("-l"), QStringLiteral("de"), QStringLiteral("-l"), QStringLiteral("fr")},
                          R"(^\[error\] .* Invalid usage of option "l / locale"\. Only one value can be passed for this option\. Got 2 values\. Using default locale\.$)"},
        OptionMessageCase{"LocaleEmpty", {QStringLiteral("--locale=")},
                          R"(^\[error\] .* Invalid usage of option "l / locale"\. Expecting string value\. Got empty string\. Using default locale\.$)"},
        OptionMessageCase{"LocaleGerman", {QStringLiteral("-l"), QStringLiteral("de_DE")},
                          R"(^\[info\] \[main\.cpp:\d+\] Using language: German$)"},
        OptionMessageCase{"LocaleUnknown", {QStringLiteral("-l"), QStringLiteral("xx")},
                          R"(^\[info\] .* Using language: C$)"},
        OptionMessageCase{"NoOptions", {}, R"(^\[info\] .* Using language: English$)"},
        OptionMessageCase{"PortAboveRange",
                          {QStringLiteral("-s"), QStringLiteral("--io-stream"), QStringLiteral("--port"), QStringLiteral("70000")},
                          R"(^\[error\] \[clifsmowner\.cpp:\d+\] Invalid usage of option "port"\. Expecting integer value\. Got "70000"$)"},
        OptionMessageCase{"SyncWithOneJob", {QStringLiteral("-y"), QStringLiteral("-j"), QStringLiteral("1")},
                          R"(^\[info\] \[clifsm\.hpp:\d+\] Zorvcli \(1\.16\.3\)$)"}),
    [](const auto &info) { return info.param.name; });

// One complete run: what goes in through the arguments and standard input, and what must come out
// on standard output, in the log and as exit code.
struct RunCase
{
    const char *name;
    QStringList arguments;
    QByteArray input;
    // In these rows 0x04 means that a script failed and 0x20 that the module argument could not be
    // used. The server draws a finer line: a request for a function that the module lacks is
    // answered with ModuleInvalid and leaves the exit code 0, while a module that does not load
    // gets the same kind of answer but makes the server end with 0x04.
    int exitCode;
    // Compared byte for byte, so the order of the JSON keys (error, return, runId, type) and the
    // newline after each answer count. The rows put that newline in an ordinary literal beside the
    // raw one, because inside a raw literal it would be a backslash and an n.
    QByteArray out;
    // Left empty where the log does not matter. A row has room for one pattern, which is why the
    // missing function appears in two rows with the same arguments and output: each checks a
    // different log line of that run.
    QString logPattern;
};

class Runs : public ::testing::TestWithParam<RunCase>
{
};

TEST_P(Runs, EndWithTheirOutputAndExitCode)
{
    const auto &c = GetParam();
    const auto result = runZorvcli(c.arguments, c.input);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out.toStdString(), c.out.toStdString());
    const QStringList lines = logLines(result.err);
    EXPECT_TRUE(c.logPattern.isEmpty() || hasLine(lines, c.logPattern)) << result.err.toStdString();
    // Failed runs must also reach the orderly end of the program, so the closing log line is
    // required whatever the exit code.
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("] quitting"))) << result.err.toStdString();
}

const QString moduleDir = writeModule(QStringLiteral("m.js"), QStringLiteral("export function run() { return 1; }\n"
                                                                              "export function go() { return [1, null, 2]; }\n"
                                                                              "export function fail() {\n  throw new Error('bad');\n}\n"));
// A module that does not load: its run is a failed one, unlike a call of a function that a
// module lacks, which is refused.
const QString brokenModuleDir = writeModule(QStringLiteral("broken.js"), QStringLiteral("export function run() { return 1 +* 2; }\n"));

// A one-shot run of a function that m.js lacks, and what it prints.
const QStringList missingFunctionRun{QStringLiteral("-m"), QStringLiteral("m.js"), QStringLiteral("--script-dir"),
                                     moduleDir, QStringLiteral("-c"), QStringLiteral("--function"),
                                     QStringLiteral("nothing")};
// A one-shot run has no request to take an id from, so its runId is empty. The text is built at
// run time because the error names the module by its full path in the temporary folder.
const QByteArray missingFunctionOut = QByteArray(R"({"error":"Function <nothing> not found in module <)")
                                      + moduleDir.toUtf8()
                                      + R"(/m.js>.","return":null,"runId":"","type":"ModuleInvalid"})" "\n";

// The answer to a request for a function that m.js lacks.
QByteArray functionNotFound(const char *function)
{
    // The runId is serverRequest because these requests give none; the StandardStreamServer row
    // shows a given id, a1, coming back in its answer. Starting with a QByteArray makes each +
    // append text; two bare literals could not be added.
    return QByteArray(R"({"error":"Function <)") + function + "> not found in module <" + moduleDir.toUtf8()
           + R"(/m.js>.","return":null,"runId":"serverRequest","type":"ModuleInvalid"})" "\n";
}

// The shell rows separate unfinished input from wrong input: "1 +" waits for the next line and
// yields 3, "a ? b ; c" fails at once, and "[1," at the end of input becomes an error with exit
// code 0x04. The server answers line by line and in order, a blank line included, so four lines
// give four answers. In the large-integer row 2147483648 * 4 is 8589934592, beyond 32 bits, and
// must not be cut. In the last row 300 bytes are logged as the first 200 and the length.
INSTANTIATE_TEST_SUITE_P(
    Modes, Runs,
    ::testing::Values(
        RunCase{"OneShotModule",
                {QStringLiteral("-m"), QStringLiteral("m.js"), QStringLiteral("--script-dir"), moduleDir, QStringLiteral("-c")},
                {}, 0, R"({"error":"","return":1,"runId":"","type":"Success"})" "\n", R"(Using default function name "run"$)"},
        RunCase{"OneShotModuleSingleThread",
                {QStringLiteral("-y"), QStringLiteral("-m"), QStringLiteral("m.js"), QStringLiteral("--script-dir"), moduleDir,
                 QStringLiteral("-c"), QStringLiteral("--function"), QStringLiteral("go")},
                {}, 0, R"({"error":"","return":[1,null,2],"runId":"","type":"Success"})" "\n", {}},
        RunCase{"OneShotModuleFromTheLibrary", {QStringLiteral("-m"), QStringLiteral("src/cli_configuration.js"), QStringLiteral("-c")},
                {}, 0, R"({"error":"","return":true,"runId":"","type":"Success"})" "\n", {}},
        RunCase{"ThrowingModule",
                {QStringLiteral("-m"), QStringLiteral("m.js"), QStringLiteral("--script-dir"), moduleDir, QStringLiteral("-c"),
                 QStringLiteral("--function"), QStringLiteral("fail")},
                {}, 0x04,
                QByteArray(R"({"error":"In script \"file://)") + moduleDir.toUtf8()
                    + R"(/m.js\" at line 4:0: Error: bad","return":null,"runId":"","type":"Error"})" "\n",
                R"(^\[error\] .* \[js\]: fail@file://.*/m\.js:4)"},
        RunCase{"MissingFunction", missingFunctionRun, {}, 0x04, missingFunctionOut,
                R"(ScriptEngine: Cannot call function "nothing" in module ")"},
        RunCase{"MissingFunctionNamesTheFunctionsOfTheModule", missingFunctionRun, {}, 0x04, missingFunctionOut,
                R"(^\[error\] .* ScriptEngine: The module ".*/m\.js" has no function "nothing"; its functions: fail, go, run$)"},
        RunCase{"StandardStreamServerRefusesFunctionsThatTheModuleLacks",
                {QStringLiteral("-s"), QStringLiteral("--io-stream"), QStringLiteral("-c"), QStringLiteral("--script-dir"), moduleDir},
                "{\"modulePath\":\"m.js\",\"functionName\":\"nosuch\"}\n"
                "{\"modulePath\":\"m.js\",\"functionName\":\"__proto__\"}\n"
                "{\"modulePath\":\"m.js\",\"functionName\":\"constructor\"}\n"
                "{\"modulePath\":\"m.js\",\"functionName\":\"run\"}\n",
                0,
                functionNotFound("nosuch") + functionNotFound("__proto__") + functionNotFound("constructor")
                    + R"({"error":"","return":1,"runId":"serverRequest","type":"Success"})" "\n",
                R"(^\[error\] .* ScriptEngine: The module ".*/m\.js" has no function "constructor"; its functions: fail, go, run$)"},
        RunCase{"StandardStreamServerCountsAModuleThatDoesNotLoad",
                {QStringLiteral("-s"), QStringLiteral("--io-stream"), QStringLiteral("-c"), QStringLiteral("--script-dir"),
                 brokenModuleDir},
                "{\"modulePath\":\"broken.js\",\"functionName\":\"run\"}\n", 0x04,
                QByteArray(R"({"error":"Function <run> not found in module <)") + brokenModuleDir.toUtf8()
                    + R"(/broken.js>.","return":null,"runId":"serverRequest","type":"ModuleInvalid"})" "\n",
                R"(Cannot call function "run" in module ".*/broken\.js": SyntaxError)"},
        RunCase{"MissingModule", {QStringLiteral("-m"), QStringLiteral("missing.js")}, {}, 0x20, {},
                R"(^\[error\] .* Script module not found: missing\.js$)"},
        RunCase{"MissingModuleNamesWhereItIsLookedFor", {QStringLiteral("-m"), QStringLiteral("m.js")}, {}, 0x20, {},
                R"(^\[error\] .* A module is an absolute path of a file, or a path below --script-dir or in the built-in )"
                R"(script library: m\.js is none of :/js/m\.js \(the built-in script library\), no folder of scripts )"
                R"(\(--script-dir not given\)$)"},
        RunCase{"ModuleByAbsolutePath", {QStringLiteral("-m"), moduleDir + QStringLiteral("/m.js"), QStringLiteral("-c")},
                {}, 0, R"({"error":"","return":1,"runId":"","type":"Success"})" "\n", {}},
        RunCase{"MissingModuleByAbsolutePath", {QStringLiteral("-m"), moduleDir + QStringLiteral("/gone.js"),
                                                QStringLiteral("--script-dir"), moduleDir},
                {}, 0x20, {},
                QStringLiteral(R"(A module is an absolute path .* library: )") + QRegularExpression::escape(moduleDir) +
                    QStringLiteral(R"(/gone\.js is no such file$)")},
        RunCase{"ModuleTwice", {QStringLiteral("-m"), QStringLiteral("a.js"), QStringLiteral("-m"), QStringLiteral("b.js")},
                {}, 0x20, {}, R"(Expecting exactly one module path\. Got 2$)"},
        RunCase{"EmptyShell", {}, {}, 0, {}, R"(^\[info\] \[clifsm\.hpp:\d+\] Database server online$)"},
        RunCase{"PipedShell", {QStringLiteral("-c")}, "1+2\n", 0,
                R"({"error":"","return":3,"runId":"1","type":"Success"})" "\n", {}},
        RunCase{"PipedShellContinuesUnfinishedStatements", {QStringLiteral("-c")},
                "function f() {\nreturn 5; }\nf()\n", 0,
                R"({"error":"","return":null,"runId":"2","type":"Success"})" "\n"
                R"({"error":"","return":5,"runId":"3","type":"Success"})" "\n",
                {}},
        RunCase{"PipedShellExitsWithTheStatusOfTheContinuedScript", {QStringLiteral("-c")}, "1 +\n2\n", 0,
                R"({"error":"","return":3,"runId":"2","type":"Success"})" "\n", {}},
        RunCase{"PipedShellEndingInsideAScriptIsAScriptError", {QStringLiteral("-c")}, "1\n[1,\n", 0x04,
                R"({"error":"","return":1,"runId":"1","type":"Success"})" "\n",
                R"(^\[error\] .* Incomplete script: the input ended before the script begun with "\[1," was complete$)"},
        RunCase{"PipedShellQuitCommandEndsTheInput", {QStringLiteral("-c")}, "1\n  :quit \n2\n", 0,
                R"({"error":"","return":1,"runId":"1","type":"Success"})" "\n", {}},
        RunCase{"PipedShellSyntaxErrorInTheLineIsAnErrorAtOnce", {QStringLiteral("-c")}, "a ? b ; c\n", 0x04,
                R"({"error":"In script \"file:1\" at line 1:0: SyntaxError: Expected token `:'","return":null,"runId":"1","type":"Error"})"
                "\n",
                {}},
        RunCase{"PipedShellKeepsLargeIntegers", {QStringLiteral("-c")}, "[2147483648 * 4, -2147483649]\n", 0,
                R"({"error":"","return":[8589934592,-2147483649],"runId":"1","type":"Success"})" "\n", {}},
        RunCase{"StandardStreamServer", {QStringLiteral("-s"), QStringLiteral("--io-stream"), QStringLiteral("-c"),
                                         QStringLiteral("--script-dir"), moduleDir},
                "\n{\"modulePath\":\"m.js\",\"functionName\":\"run\",\"args\":[1]}\n[1]\n"
                "{\"modulePath\":\"no.js\",\"functionName\":\"run\",\"runId\":\"a1\"}\n", 0,
                R"({"error":"Body invalid; expecting JSON object","return":null,"runId":"serverRequest","type":"ScriptInvalid"})" "\n"
                R"({"error":"","return":1,"runId":"serverRequest","type":"Success"})" "\n"
                R"({"error":"Body invalid; expecting JSON object","return":null,"runId":"serverRequest","type":"ScriptInvalid"})" "\n"
                R"({"error":"No script found for modulePath no.js","return":null,"runId":"a1","type":"ModuleInvalid"})" "\n",
                R"(Connection to client closed\.  Shutting down\.$)"},
        RunCase{"StandardStreamServerServesALastLineWithoutNewline",
                {QStringLiteral("-s"), QStringLiteral("--io-stream"), QStringLiteral("-c"), QStringLiteral("--script-dir"),
                 moduleDir},
                "{\"modulePath\":\"m.js\",\"functionName\":\"run\",\"args\":[1]}", 0,
                R"({"error":"","return":1,"runId":"serverRequest","type":"Success"})" "\n",
                R"(Connection to client closed\.  Shutting down\.$)"},
        RunCase{"PassThroughRunsTheBodyAsScript", {QStringLiteral("-s"), QStringLiteral("--io-stream"),
                                                    QStringLiteral("--pass-through"), QStringLiteral("-c")},
                "6*7\n",  0,
                R"({"error":"","return":42,"runId":"serverRequest","type":"Success"})" "\n",
                {}},
        RunCase{"LongInvalidBodyIsLoggedByPrefixAndLength",
                {QStringLiteral("-s"), QStringLiteral("--io-stream"), QStringLiteral("-c")},
                QByteArray(300, 'x') + '\n', 0,
                R"({"error":"Body invalid; expecting JSON object","return":null,"runId":"serverRequest","type":"ScriptInvalid"})" "\n",
                R"(expecting JSON object;  body: x{200}\.\.\. \(300 bytes\)$)"}),
    [](const auto &info) { return info.param.name; });

// Three runs share one settings file, and their order matters: the first fills it, the second must
// add to it, the third must empty it.
TEST(CliShell, HistoryIsKeptAndResetClearsIt)
{
    const QString settingsFile =
        QString::fromStdString(zorvtest::testHome()) + QStringLiteral("/.config/Vantrel/Zorvcli.ini");
    // Lines left from an earlier test run would otherwise be counted in the exact comparisons
    // below.
    QFile::remove(settingsFile);
    // The history takes the lines as typed. These are not valid scripts, and the results of the
    // runs are not looked at here.
    runZorvcli({}, "first line\nsecond line\n");
    {
        // A fresh object in a scope of its own reads the file after the child has ended and is
        // gone before the next child writes to it.
        QSettings settings(settingsFile, QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("StringListCommandLineHistory/lines")).toStringList(),
                  (QStringList{QStringLiteral("first line"), QStringLiteral("second line")}));
    }
    runZorvcli({}, "third line\n");
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        // Two lines from the first run and one from the second: 3 shows that the stored history
        // was loaded and extended, where an overwritten one would give 1.
        EXPECT_EQ(settings.value(QStringLiteral("StringListCommandLineHistory/lines")).toStringList().size(), 3);
    }
    runZorvcli({QStringLiteral("--reset")}, "");
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        // A missing key reads as an empty list too, so it does not matter whether the reset
        // removes the entry or stores an empty one.
        EXPECT_TRUE(settings.value(QStringLiteral("StringListCommandLineHistory/lines")).toStringList().isEmpty());
    }
}

TEST(CliLog, LinesUseTheDefaultPatternWithFileAndLine)
{
    const auto result = runZorvcli({});
    // Works on the raw output, since logLines hands out lines that begin at the level, as the
    // patterns of the other tests show, and the time stamp in front of it is what is tested here.
    const QStringList raw = QString::fromUtf8(result.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QRegularExpression pattern(
        QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[info\] \[clifsm\.hpp:\d+\] Zorvcli \(1\.16\.3\)$)"));
    EXPECT_TRUE(std::any_of(raw.begin(), raw.end(), [&](const QString &l) { return pattern.match(l).hasMatch(); }))
        << result.err.toStdString();
}

// The non-empty lines of standard error that the program wrote: a build with the leak
// checker adds, at the end, a summary of the suppressions that matched, framed by lines of
// dashes, which is not the program's.
int programLines(const QByteArray &err)
{
    int count = 0;
    bool inSummary = false;
    for (const QByteArray &line : err.split('\n')) {
        // A frame line consists of five or more dashes and nothing else. Comparing the counts
        // alone would also accept an empty line, with 0 dashes in 0 characters; the prefix rules
        // that out.
        if (line.startsWith("-----") && line.count('-') == line.size()) {
            // The first frame line opens the summary and the next one closes it, so program lines
            // after it count again. The frame lines themselves are not counted.
            inSummary = !inSummary;
        } else if (!inSummary && !line.isEmpty()) {
            ++count;
        }
    }
    return count;
}

// Without XDG_RUNTIME_DIR the program makes itself a private runtime folder (one per user
// in the temporary folder, kept between starts, or a fresh one where that name is taken),
// so that the toolkit has nothing to warn about and standard error holds only the log.
TEST(CliStart, PrivateRuntimeFolderWithoutTheVariable)
{
    const QString temp = QString::fromStdString(zorvtest::makeTempDir("tmp"));
    const QString own = temp + QStringLiteral("/zorvcli-runtime-") + QString::number(::getuid());
    const QString taken = QString::fromStdString(zorvtest::makeTempDir("takentmp"));
    // An ordinary file takes the very name that the program would give its folder, so that in this
    // temporary folder it has to choose another one.
    QFile blocker(taken + QStringLiteral("/zorvcli-runtime-") + QString::number(::getuid()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The first pass creates the folder, the second finds it already there, and the third meets
    // the blocked name.
    for (const QString &folder : {temp, temp, taken}) {
        // The env command removes the variable and sets TMPDIR for the child alone, leaving the
        // environment of the test process as it is.
        const auto run = zorvtest::runProcess(QStringLiteral("env"),
                                              {QStringLiteral("-u"), QStringLiteral("XDG_RUNTIME_DIR"),
                                               QStringLiteral("TMPDIR=") + folder, QStringLiteral(ZORVCLI_PATH),
                                               QStringLiteral("-c")},
                                              "1+1\n");
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("XDG_RUNTIME_DIR")) << run.err.toStdString();
        // Both sides count lines of the same output: every line that the program wrote must be a
        // log line. One stray warning from a library makes the right side larger by one.
        EXPECT_EQ(logLines(run.err).size(), programLines(run.err)) << run.err.toStdString();
    }
    const QFileInfo folder(own);
    EXPECT_TRUE(folder.isDir());
    // No read or execute permission may be left for group or others: mode 0700 gives 0 here, 0755
    // does not.
    EXPECT_EQ(static_cast<int>(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther)), 0);
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile()) << "a name taken by something else stays as it was";
}

// The STEP translator's libraries (and the visualisation libraries that they pull in) are
// opened with the first translation, not at every start: a run that translates nothing
// opens none of them, a run that imports a STEP file opens them and gets its part.
TEST(CliStart, TranslatorLibrariesComeWithTheFirstTranslation)
{
    // Both functions live in one module and get the same argument, so the two runs differ just in
    // whether the STEP file is imported.
    const QString dir = writeModule(
        QStringLiteral("translator.js"),
        QStringLiteral("export function nothing() { return 1; }\n"
                       "export function importArg() {\n"
                       "    const path = zorv.sharedData.scriptArgs()[0];\n"
                       "    const r = zorv.graphManipulator.add([{type: \"assembly\",\n"
                       "        content: {data: zorv.io.fs.readFile(path), id: path}}])[0];\n"
                       "    return r.status;\n"
                       "}\n"));
    const QString step = QStringLiteral(ZORV_TESTDATA_DIR "/step/ender3_Support_tube.step");
    struct Row
    {
        const char *function;
        // The JSON form of the return value as it stands in the answer, hence the inner quotes
        // around success.
        const char *result;
        bool opened;
    };
    for (const Row &row : {Row{"nothing", "1", false}, Row{"importArg", "\"success\"", true}}) {
        // LD_DEBUG=files makes the dynamic loader report on standard error the files it handles,
        // including those opened while the program is already running. That is where the library
        // names are looked for below.
        const auto run = zorvtest::runProcess(
            QStringLiteral("env"), {QStringLiteral("LD_DEBUG=files"), QStringLiteral(ZORVCLI_PATH), QStringLiteral("-c"),
                                    QStringLiteral("--script-dir"), dir, QStringLiteral("-m"),
                                    QStringLiteral("translator.js"), QStringLiteral("--function"),
                                    QString::fromLatin1(row.function), QStringLiteral("--script-arg"), step});
        EXPECT_EQ(run.exitCode, 0) << row.function << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QByteArray("\"return\":") + row.result)) << row.function << run.out.toStdString();
        for (const char *library : {"libTKXDESTEP.so", "libTKXCAF.so", "libTKV3d.so", "libTKService.so"}) {
            // Checked in both directions. If a library were renamed, the first row would still
            // pass because the old name is absent, but the second row would fail and show it.
            EXPECT_EQ(run.err.contains(library), row.opened) << row.function << ": " << library;
        }
    }
}

// The account file: a file named in ZORV_ACCOUNT_FILE must be there, and a broken one
// (a maker's certificate that does not parse, text that is no JSON) ends the start with a
// fatal error that names the file and the internal-error return code; without the variable
// and without a file in the configuration folder the start goes on without stored tables.
TEST(CliAccount, NamedFileMustExistAndABrokenOneEndsTheStart)
{
    const QDir dir(QString::fromStdString(zorvtest::makeTempDir("account")));
    QFile certificate(dir.filePath(QStringLiteral("cert.pem")));
    ASSERT_TRUE(certificate.open(QIODevice::WriteOnly));
    certificate.write("-----BEGIN CERTIFICATE-----\nbroken\n-----END CERTIFICATE-----\n");
    certificate.close();
    // Writes an account file that its owner alone may read and write, and returns its full path
    // for the variable. It is closed before the return, so the child finds the complete text.
    const auto writeAccount = [&dir](const QString &name, const QByteArray &text) {
        QFile account(dir.filePath(name));
        EXPECT_TRUE(account.open(QIODevice::WriteOnly));
        account.write(text);
        account.close();
        account.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return account.fileName();
    };
    // The JSON itself is well formed; the fault lies in the certificate, named relative to the
    // folder that both files share. The row thus gets past the parsing that stops nojson.json.
    const QString brokenCertificate = writeAccount(QStringLiteral("account.json"),
        R"({"tableServer": {"host": "127.0.0.1"}, "kvStore": {"endpoints": ["https://127.0.0.1"],
        "credentialKey": "credential"}, "makerCertificate": "cert.pem", "accountCredential": "c",
        "databases": [{"uuid": "u", "name": "local"}]})");
    const QString noJson = writeAccount(QStringLiteral("nojson.json"), "{\"tableServer\": ");
    // Not created, though account.json with nearly the same name lies beside it: a mistyped name
    // must be reported, not passed over.
    const QString missing = dir.filePath(QStringLiteral("acount.json"));

    const struct
    {
        const char *name;
        std::optional<QString> named; // ZORV_ACCOUNT_FILE
        // Zero is compared exactly; any other value is a bit that must be set in the child's exit
        // code.
        int exitCode;
        std::vector<QString> logged;
    } rows[] = {
        {"named file missing", missing, 0x10, {QStringLiteral("Account file ") + missing + QStringLiteral(": does not exist")}},
        {"no variable, no file", std::nullopt, 0, {QStringLiteral("starting without stored tables")}},
        {"broken certificate", brokenCertificate, 0x10,
         {QStringLiteral("Cannot create certificate.  Please check your SSL installation.")}},
        {"no JSON", noJson, 0x10, {QStringLiteral("Account file ") + noJson + QStringLiteral(": not a JSON object")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.named) {
            qputenv("ZORV_ACCOUNT_FILE", row.named->toLocal8Bit());
        }
        const auto run = runZorvcli({QStringLiteral("-c")}, "1+1\n");
        // Cleared right after the run, because the row that expects no variable follows one that
        // sets it, and later tests start the program from this process too.
        qunsetenv("ZORV_ACCOUNT_FILE");
        // Other bits may be set beside the expected one: 0x14 & 0x10 is 0x10 and passes. A mask of
        // 0 would accept every exit code, so the row for success compares the code itself.
        EXPECT_EQ(row.exitCode == 0 ? run.exitCode : run.exitCode & row.exitCode, row.exitCode) << run.err.toStdString();
        EXPECT_FALSE(run.crashed);
        for (const QString &text : row.logged) {
            EXPECT_TRUE(run.err.contains(text.toUtf8())) << text.toStdString() << " in " << run.err.toStdString();
        }
    }
}

} // namespace
