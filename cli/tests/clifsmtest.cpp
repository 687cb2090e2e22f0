#include "clifsm.hpp"
#include "clifsmowner.hpp"

#include <QCommandLineParser>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

using zorv::ScriptResult;
using S = CliFsmState;

// Stands in for the owner: records every call the machine makes, in order.
class RecordingOwner
{
public:
    explicit RecordingOwner(const QStringList &arguments, std::set<QString> modules = {}, bool transportReady = true)
        : modules(std::move(modules))
        , transportReady(transportReady)
        , commandLine(createCommandLineParser())
    {
        commandLine->parse(QStringList{QStringLiteral("zorvcli")} + arguments);
    }

    std::vector<std::string> calls;
    int quitCode = -1;

    template <typename T>
    std::optional<T> getClOptionValue(const QCommandLineOption &option) const
    {
        return ::getClOptionValue<T>(*commandLine, option);
    }
    const QCommandLineParser &parser() const { return *commandLine; }
    QString applicationName() const { return QStringLiteral("Zorvcli"); }
    zorv::ProgramVersion programVersion() const { return zorv::programVersion; }
    QString nextRunId() { return QString::number(runCounter++); }
    std::optional<QString> resolveScriptPath(const QString &path) const
    {
        if (modules.count(path) != 0) {
            return QStringLiteral("/lib/") + path;
        }
        return std::nullopt;
    }
    std::optional<QString> resolveModulePath(const QString &path) const
    {
        return resolveScriptPath(path);
    }
    QString moduleLookupText(const QString &path) const { return QStringLiteral("looked for ") + path; }
    void setScriptLocations(zorv::ScriptLocations l)
    {
        record("scriptLocations " + l.databaseName.toStdString() + "|" + l.scriptDir.toStdString());
    }
    void requestServerConnections(zorv::DatabaseConfig, bool) { record("establishServerConnections"); }
    void sendLoginChanged(zorv::LoginDataReply reply) { record("loginChanged " + reply.databaseName.toStdString()); }
    void sendCommandLineArguments(const QStringList &positional, const QStringList &scriptArgs)
    {
        record("commandLineArguments " + positional.join(',').toStdString() + "|" + scriptArgs.join(',').toStdString());
    }
    void sendRunScript(const QString &runId, const QString &script, const QVariantList &)
    {
        record("runScript " + runId.toStdString() + " " + script.toStdString());
    }
    void sendRunScriptModule(const QString &runId, const QString &module, const QString &function,
                             const QVariantList &args)
    {
        record("runScriptModule " + runId.toStdString() + " " + module.toStdString() + " " + function.toStdString()
               + " " + std::to_string(args.size()));
    }
    void requestInputLine() { record("getInputLine"); }
    void requestServerInput() { record("getServerInput"); }
    void requestPrintFunctionCallProfile() { record("printFunctionCallProfile"); }
    void sendQuit(int code)
    {
        quitCode = code;
        record("quit " + std::to_string(code));
    }
    void pauseBeforeQuit() { record("pause"); }
    void setShellPrompt(const QString &prompt, bool continuing)
    {
        record((continuing ? "continuing prompt " : "prompt ") + prompt.toStdString());
    }
    void saveShellHistory() { record("saveHistory"); }
    void printShellResult(const ScriptResult &r) { record("printShell " + r.runId.toStdString()); }
    void printScriptResult(const ScriptResult &r) { record("printScript " + r.runId.toStdString()); }
    QString scriptResultText(const ScriptResult &r) const { return QStringLiteral("json ") + r.runId; }
    void prepareServerConnection(quint16 port) { record("prepareServerConnection " + std::to_string(port)); }
    bool serverTransportReady() const { return transportReady; }
    void writePostRequestResponse(const QString &json, int status = 200)
    {
        record("answer " + json.toStdString() + (status == 200 ? "" : " " + std::to_string(status)));
    }
    void writeServerErrorResponse(int status) { record("error " + std::to_string(status)); }
    void closeConnectionOnDemand() { record("close"); }

private:
    void record(std::string call) { calls.push_back(std::move(call)); }

    std::set<QString> modules;
    bool transportReady;
    std::unique_ptr<QCommandLineParser> commandLine;
    std::uint64_t runCounter = 0;
};

using Machine = CliFsmImplT<RecordingOwner>;

ScriptResult resultOf(ScriptResult::Type type)
{
    ScriptResult r;
    r.type = type;
    r.runId = QStringLiteral("r");
    return r;
}

const ScriptResult success = resultOf(ScriptResult::Type::Success);
const ScriptResult failure = resultOf(ScriptResult::Type::Error);
const ScriptResult incomplete = resultOf(ScriptResult::Type::Incomplete);
// A module that loaded without the function asked for, and one that did not load.
const ScriptResult functionMissing = [] {
    ScriptResult r = resultOf(ScriptResult::Type::ModuleInvalid);
    r.functionMissing = true;
    return r;
}();
const ScriptResult moduleBroken = resultOf(ScriptResult::Type::ModuleInvalid);

using AnyEvent = std::variant<StartEvent, DatabaseSyncCompleteEvent, ClientVersionErrorEvent, DatabaseAccessDeniedEvent,
                              DatabaseInternalErrorEvent, DatabaseLoginRequiredEvent, QuitEvent, ScriptResultEvent,
                              InputLineEvent, BackgroundThreadChangeEvent, PostRequestEvent,
                              InputEndEvent>;

// The start-up that the owner's constructor runs, then the table server's sync and the
// configuration's result.
std::vector<AnyEvent> startedWith(const ScriptResult &configuration, std::vector<AnyEvent> more = {})
{
    std::vector<AnyEvent> events{StartEvent{}, StartEvent{}, StartEvent{}, StartEvent{}, StartEvent{},
                                 DatabaseSyncCompleteEvent{}, ScriptResultEvent{configuration}};
    events.insert(events.end(), more.begin(), more.end());
    return events;
}

struct TransitionCase
{
    const char *name;
    QStringList arguments;
    std::vector<AnyEvent> events;
    S finalState;
    int exitCode; // -1: the machine has not quit
    std::vector<std::string> expectedCalls; // a subsequence of the recorded calls
    bool transportReady = true;
};

const std::set<QString> library{QStringLiteral("src/cli_configuration.js"), QStringLiteral("m.js")};

const zorv::LoginDataRequest twoDatabases{{QStringLiteral("a"), QStringLiteral("b")}};
const zorv::LoginDataRequest oneDatabase{{QStringLiteral("only")}};

PostRequestEvent moduleCall()
{
    PostRequestEvent e;
    e.modulePath = QStringLiteral("/lib/m.js");
    e.functionName = QStringLiteral("f");
    e.args = {1, 2};
    return e;
}

std::vector<TransitionCase> transitionCases()
{
    return {
        {"StartEventsStopInWaitingForDatabase",
         {QStringLiteral("-n"), QStringLiteral("db"), QStringLiteral("--script-dir"), QStringLiteral("/s")},
         {StartEvent{}, StartEvent{}, StartEvent{}, StartEvent{}, StartEvent{}},
         S::WaitingForDatabase,
         -1,
         {"scriptLocations db|/s", "establishServerConnections"}},
        {"ShellRunsLinesAndQuitsAtEndOfInput",
         {},
         startedWith(success, {InputLineEvent{"1+2"}, ScriptResultEvent{success}, QuitEvent{}}),
         S::Finished,
         0,
         {"commandLineArguments |", "runScriptModule 0 /lib/src/cli_configuration.js run 0", "getInputLine",
          "runScript 1 1+2", "printShell r", "getInputLine", "printFunctionCallProfile", "pause", "saveHistory",
          "quit 0"}},
        {"IncompleteInputIsJoinedWithTheNextLine",
         {},
         startedWith(success, {InputLineEvent{"function f() {"}, ScriptResultEvent{incomplete}, InputLineEvent{"}"},
                               ScriptResultEvent{success}, QuitEvent{}}),
         S::Finished,
         0,
         {"runScript 1 function f() {", "continuing prompt function f() {\n" + continuationLinePrompt.toStdString(),
          "runScript 2 function f() {\n}", "printShell r", "prompt " + shellPrompt.toStdString(), "quit 0"}},
        {"InputEndingInsideAScriptCountsAsScriptError",
         {},
         startedWith(success, {InputLineEvent{"1 +"}, ScriptResultEvent{incomplete}, QuitEvent{}}),
         S::Finished,
         0x04,
         {"runScript 1 1 +", "getInputLine", "quit 4"}},
        {"FailedShellLineCountsAfterLaterSuccesses",
         {},
         startedWith(success, {InputLineEvent{"x"}, ScriptResultEvent{failure}, InputLineEvent{"1"},
                               ScriptResultEvent{success}, QuitEvent{}}),
         S::Finished,
         0x04,
         {"runScript 1 x", "printShell r", "runScript 2 1", "printShell r", "quit 4"}},
        {"ModuleRunPrintsAndQuits",
         {QStringLiteral("-m"), QStringLiteral("m.js"), QStringLiteral("--function"), QStringLiteral("go")},
         startedWith(success, {ScriptResultEvent{success}}),
         S::Finished,
         0,
         {"runScriptModule  /lib/m.js go 0", "printScript r", "printFunctionCallProfile", "quit 0"}},
        {"FailedModuleRunCountsAsScriptError",
         {QStringLiteral("-m"), QStringLiteral("m.js")},
         startedWith(success, {ScriptResultEvent{failure}}),
         S::Finished,
         0x04,
         {"runScriptModule  /lib/m.js run 0", "printScript r", "quit 4"}},
        {"IncompleteModuleRunPrintsNothing",
         {QStringLiteral("-m"), QStringLiteral("m.js")},
         startedWith(success, {ScriptResultEvent{incomplete}}),
         S::Finished,
         0x04,
         {"runScriptModule  /lib/m.js run 0", "quit 4"}},
        {"MissingModule",
         {QStringLiteral("-m"), QStringLiteral("gone.js")},
         startedWith(success),
         S::Finished,
         0x20,
         {"quit 32"}},
        {"ModuleGivenTwice",
         {QStringLiteral("-m"), QStringLiteral("m.js"), QStringLiteral("-m"), QStringLiteral("m.js")},
         startedWith(success),
         S::Finished,
         0x20,
         {"quit 32"}},
        {"ConfigurationFailureQuitsEvenInServerMode",
         {QStringLiteral("-s")},
         startedWith(failure),
         S::Finished,
         0x04,
         {"quit 4"}},
        {"ServerWinsOverModule",
         {QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("m.js"), QStringLiteral("--port"),
          QStringLiteral("9000")},
         startedWith(success),
         S::Serving,
         -1,
         {"prepareServerConnection 9000", "getServerInput"}},
        {"ServerWithRejectedPortUsesDefault",
         {QStringLiteral("-s"), QStringLiteral("--port"), QStringLiteral("70000")},
         startedWith(success),
         S::Serving,
         -1,
         {"prepareServerConnection 8193"}},
        {"ServerWithoutTransportQuits",
         {QStringLiteral("-s")},
         startedWith(success),
         S::Finished,
         0x02,
         {"prepareServerConnection 8193", "quit 2"},
         false},
        {"ServerAnswersRequestsOneAtATime",
         {QStringLiteral("-s")},
         startedWith(success, {PostRequestEvent{}, moduleCall(), PostRequestEvent{}, ScriptResultEvent{failure},
                               InputEndEvent{}}),
         S::Finished,
         0x04,
         {"answer json serverRequest 400", "close", "getServerInput",
          "runScriptModule serverRequest /lib/m.js f 2", "answer json r", "close", "getServerInput", "quit 4"}},
        {"MissingFunctionIsRefusedAndLeavesTheExitStatus",
         {QStringLiteral("-s")},
         startedWith(success, {moduleCall(), ScriptResultEvent{functionMissing}, InputEndEvent{}}),
         S::Finished,
         0,
         {"runScriptModule serverRequest /lib/m.js f 2", "answer json r 400", "close", "getServerInput", "quit 0"}},
        {"ModuleThatDoesNotLoadIsAFailedRun",
         {QStringLiteral("-s")},
         startedWith(success, {moduleCall(), ScriptResultEvent{moduleBroken}, InputEndEvent{}}),
         S::Finished,
         0x04,
         {"runScriptModule serverRequest /lib/m.js f 2", "answer json r", "close", "getServerInput", "quit 4"}},
        {"ArgsThatAreNoListAreRefusedUnrun",
         {QStringLiteral("-s")},
         startedWith(success, {[] {
                         PostRequestEvent e = moduleCall();
                         e.args.clear();
                         e.argsNotList = true;
                         return e;
                     }(),
                               InputEndEvent{}}),
         S::Finished,
         0x04,
         {"answer json serverRequest 400", "close", "getServerInput", "quit 4"}},
        {"PassThroughRunsTheBody",
         {QStringLiteral("-s"), QStringLiteral("--pass-through")},
         startedWith(success, {PostRequestEvent{QStringLiteral("1+1"), true, std::nullopt, std::nullopt, {}, false, std::nullopt, {}, false},
                               ScriptResultEvent{success}}),
         S::Serving,
         -1,
         {"runScript serverRequest 1+1", "answer json r", "getServerInput"}},
        {"ScriptQuitDuringModuleRunDropsTheResult",
         {QStringLiteral("-m"), QStringLiteral("m.js")},
         startedWith(success, {QuitEvent{{ReturnCode::success}}, ScriptResultEvent{success}}),
         S::Finished,
         0,
         {"quit 0"}},
        {"QuitIsIgnoredDuringConfiguration",
         {},
         {StartEvent{}, StartEvent{}, DatabaseSyncCompleteEvent{}, QuitEvent{{ReturnCode::success}},
          DatabaseSyncCompleteEvent{}, ScriptResultEvent{success}},
         S::WaitingForInput,
         -1,
         {"runScriptModule 0 /lib/src/cli_configuration.js run 0", "getInputLine"}},
        {"InternalErrorWhileRunningInput",
         {},
         startedWith(success, {InputLineEvent{"x"}, DatabaseInternalErrorEvent{}, ScriptResultEvent{success}}),
         S::Finished,
         0x10,
         {"runScript 1 x", "quit 16"}},
        {"InternalErrorBeforeStartIsDropped",
         {},
         {StartEvent{}, DatabaseInternalErrorEvent{}},
         S::Started,
         -1,
         {}},
        {"AccessDenied", {}, {StartEvent{}, StartEvent{}, DatabaseAccessDeniedEvent{}}, S::Finished, 0x02, {"quit 2"}},
        {"ClientTooOld",
         {},
         {StartEvent{}, StartEvent{}, ClientVersionErrorEvent{{2, 0, 0, false}}},
         S::Finished,
         0x20,
         {"quit 32"}},
        {"SingleDatabaseChosenSilently",
         {},
         {StartEvent{}, StartEvent{}, DatabaseLoginRequiredEvent{oneDatabase}},
         S::WaitingForDatabase,
         -1,
         {"loginChanged only"}},
        {"NamedDatabaseChosen",
         {QStringLiteral("-n"), QStringLiteral("b")},
         {StartEvent{}, StartEvent{}, DatabaseLoginRequiredEvent{twoDatabases}},
         S::WaitingForDatabase,
         -1,
         {"loginChanged b"}},
        {"MissingDatabaseName",
         {},
         {StartEvent{}, StartEvent{}, DatabaseLoginRequiredEvent{twoDatabases}},
         S::Finished,
         0x02,
         {"quit 2"}},
        {"UnknownDatabaseName",
         {QStringLiteral("-n"), QStringLiteral("c")},
         {StartEvent{}, StartEvent{}, DatabaseLoginRequiredEvent{{}}},
         S::Finished,
         0x02,
         {"quit 2"}},
        {"ConfigurationMissingStaysRunning",
         {},
         {StartEvent{}, StartEvent{}, DatabaseSyncCompleteEvent{}},
         S::RunningConfiguration,
         -1,
         {}},
    };
}

class CliFsmTransitions : public ::testing::TestWithParam<TransitionCase>
{
};

TEST_P(CliFsmTransitions, ReachTheirStateWithTheirCalls)
{
    const auto &c = GetParam();
    const bool withLibrary = std::string(c.name) != "ConfigurationMissingStaysRunning";
    RecordingOwner owner(c.arguments, withLibrary ? library : std::set<QString>{}, c.transportReady);
    Machine machine(owner);
    for (const auto &event : c.events) {
        std::visit([&machine](const auto &e) { machine.processEvent(e); }, event);
    }
    EXPECT_EQ(cliFsmStateName(machine.mainState()), std::string(cliFsmStateName(c.finalState)));
    EXPECT_EQ(owner.quitCode, c.exitCode);
    auto next = owner.calls.begin();
    for (const auto &expected : c.expectedCalls) {
        next = std::find(next, owner.calls.end(), expected);
        ASSERT_NE(next, owner.calls.end()) << "missing or out of order: " << expected;
        ++next;
    }
    EXPECT_EQ(std::count_if(owner.calls.begin(), owner.calls.end(),
                            [](const std::string &call) { return call.rfind("quit", 0) == 0; }),
              c.exitCode < 0 ? 0 : 1)
        << "the quitting steps run exactly once";
}

INSTANTIATE_TEST_SUITE_P(Table, CliFsmTransitions, ::testing::ValuesIn(transitionCases()),
                         [](const auto &info) { return info.param.name; });

TEST(CliFsm, BackgroundRegionCountsInEveryMainState)
{
    RecordingOwner owner({});
    Machine machine(owner);
    machine.processEvent(BackgroundThreadChangeEvent{2});
    for (int i = 0; i < 2; ++i) {
        machine.processStartEvent();
    }
    machine.processEvent(DatabaseAccessDeniedEvent{});
    machine.processEvent(BackgroundThreadChangeEvent{-1});
    EXPECT_EQ(machine.mainState(), S::Finished);
    EXPECT_EQ(machine.backgroundState(), S::TrackingBackgroundThreads);
    EXPECT_EQ(machine.context().backgroundThreads, 1);
}

struct PromptCase
{
    const char *name;
    QString pending;
    QString expected;
};

class ContinuationPrompt : public ::testing::TestWithParam<PromptCase>
{
};

TEST_P(ContinuationPrompt, ShowsThePendingText)
{
    EXPECT_EQ(continuationPrompt(GetParam().pending).toStdString(), GetParam().expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ContinuationPrompt,
    ::testing::Values(PromptCase{"Empty", QString(), shellPrompt},
                      PromptCase{"OneLine", QStringLiteral("f(") , QStringLiteral("f(\n") + continuationLinePrompt},
                      PromptCase{"EightLineFeedsShownWhole", QStringLiteral("0\n1\n2\n3\n4\n5\n6\n7\n8"),
                                 QStringLiteral("0\n1\n2\n3\n4\n5\n6\n7\n8\n") + continuationLinePrompt},
                      PromptCase{"NineLineFeedsShortened", QStringLiteral("0\n1\n2\n3\n4\n5\n6\n7\n8\n9"),
                                 QStringLiteral("0\n1\n2\n...\n5\n6\n7\n8\n9\n") + continuationLinePrompt}),
    [](const auto &info) { return info.param.name; });

} // namespace
