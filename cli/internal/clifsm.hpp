/*
 * Turns events from the database, the scripts, the shell and the request server into state changes
 * and calls on the owner. The event's type picks a mainCell overload, and the current state picks
 * the branch inside it; an event that the state does not expect is dropped without effect. A run
 * normally goes from StartEvent through database sync and the configuration script to selectMode,
 * which chooses shell, single module or server. Errors and the end of a mode add to the return
 * codes in the context, and quitWithReturnCodes turns these into the exit code.
 */
#pragma once

// The start-up state machine of the command-line program: two orthogonal regions (the
// main region walks from start-up through one mode to Finished; the background region
// counts background threads). Events are processed one at a time in the main thread;
// after every event, completion transitions run until neither region moves. Actions
// reach the rest of the program only through the owner.

#include "clifsmevents.hpp"
#include "clioptions.hpp"

#include "vnqtbase/fmtqt.hpp"
#include "zorvbackend/programversion.hpp"
#include "zorvbackend/scriptlocations.hpp"

#include <QCommandLineParser>
#include <QStringList>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

// The shell prompt: a line feed, the product name with its third letter in bright green, " > ".
inline const QString shellPrompt = QStringLiteral("\nZo\033[92mr\033[0mv > ");

// The prompt of a line that continues a script begun above: three dots in place of the
// product name, so that the pending script is not taken for a finished one.
inline const QString continuationLinePrompt = QStringLiteral("\n \033[92m...\033[0m > ");

// The prompt shown while a script spans several lines: the pending text (shortened when
// it is long) above the continuation prompt.
[[nodiscard]] QString continuationPrompt(const QString &pendingInput);

// Owner must offer the methods called here under these names, and a friend declaration is enough,
// since they may be private. The class holds no queue and no guard against nesting: an owner
// method that called processEvent synchronously would be handled in whatever state is set at that
// moment, so the order of to() and owner calls inside a cell matters.
template <typename Owner>
class CliFsmImplT
{
public:
    using State = CliFsmState;

    explicit CliFsmImplT(Owner &owner)
        : owner(owner)
    {
        // No completion leaves Initial, so construction makes no call on the owner; work begins
        // with the first StartEvent.
        processCompletions();
    }

    // The cells' bool results are not used here; only the completions' results decide whether
    // another round runs. mainCell has no generic overload, so a new event type does not compile
    // until it has a main cell, while backgroundCell falls back to its template.
    template <typename Event>
    void processEvent(const Event &event)
    {
        mainCell(event);
        backgroundCell(event);
        processCompletions();
    }

    void processStartEvent() { processEvent(StartEvent{}); }

    [[nodiscard]] State mainState() const { return mainRegion; }
    [[nodiscard]] State backgroundState() const { return backgroundRegion; }
    [[nodiscard]] const FsmContext &context() const { return ctx; }

private:
    using Result = zorv::ScriptResult;

    // --- main region -----------------------------------------------------------------

    bool mainCell(const StartEvent &)
    {
        // Start-up takes two StartEvents: the first logs the version and reaches Started, the
        // second reads the options and asks for the database connection. A third changes nothing.
        switch (mainRegion) {
        case State::Initial:
            logProgramVersion();
            return to(State::Started);
        case State::Started:
            readStartOptions();
            return to(State::WaitingForDatabase);
        default:
            return false;
        }
    }

    bool mainCell(const DatabaseSyncCompleteEvent &)
    {
        if (mainRegion != State::WaitingForDatabase) {
            return false;
        }
        runConfigScript();
        return to(State::RunningConfiguration);
    }

    bool mainCell(const ClientVersionErrorEvent &event)
    {
        if (mainRegion != State::WaitingForDatabase) {
            return false;
        }
        reportClientVersionError(event.error);
        return to(State::Quitting);
    }

    bool mainCell(const DatabaseAccessDeniedEvent &)
    {
        if (mainRegion != State::WaitingForDatabase) {
            return false;
        }
        SPDLOG_WARN("Database access denied");
        ctx.returnCodes.add(ReturnCode::networkError);
        return to(State::Quitting);
    }

    // Accepted in the states that wait for the database, a script, a line or a request. In
    // Quitting and Finished it is ignored, so a late error cannot start a second quit.
    bool mainCell(const DatabaseInternalErrorEvent &)
    {
        switch (mainRegion) {
        case State::WaitingForDatabase:
        case State::RunningConfiguration:
        case State::WaitingForInput:
        case State::RunningInput:
        case State::RunningModule:
        case State::Serving:
        case State::RunningRequest:
            SPDLOG_ERROR("Internal server error");
            ctx.returnCodes.add(ReturnCode::internalError);
            return to(State::Quitting);
        default:
            return false;
        }
    }

    bool mainCell(const DatabaseLoginRequiredEvent &event)
    {
        if (mainRegion != State::WaitingForDatabase) {
            return false;
        }
        // A successful choice leaves the state at WaitingForDatabase, because the outcome of the
        // login is still to come: sync complete, access denied, a version error or another login
        // request are all handled from there.
        if (databaseNameAcceptable(event.request)) {
            chooseDatabase(event.request);
            return true;
        }
        reportDatabaseNameError(event.request);
        return to(State::Quitting);
    }

    // Has an effect only once a mode is running; in earlier states the event's return codes are
    // not merged either.
    bool mainCell(const QuitEvent &event)
    {
        switch (mainRegion) {
        case State::WaitingForInput:
        case State::RunningInput:
        case State::RunningModule:
        case State::Serving:
        case State::RunningRequest:
            ctx.returnCodes |= event.returnCodes;
            // The state test is needed because runInputLine stores the script in pendingInput for
            // every run, complete or not. Only in WaitingForInput does a non-empty text mean that
            // the engine found it incomplete.
            if (mainRegion == State::WaitingForInput && !ctx.pendingInput.isEmpty()) {
                // The input ended inside a script: that script never ran.
                SPDLOG_ERROR("Incomplete script: the input ended before the script begun with \"{}\" was complete",
                             ctx.pendingInput.section(QLatin1Char('\n'), 0, 0));
                ctx.returnCodes.add(ReturnCode::scriptError);
            }
            return to(State::Quitting);
        default:
            return false;
        }
    }

    // The result is assigned to its run by the state alone, not by its runId, so at most one
    // script may be under way at a time.
    bool mainCell(const ScriptResultEvent &event)
    {
        switch (mainRegion) {
        case State::RunningConfiguration:
            return selectMode(event.result);
        case State::RunningInput:
            showInputResult(event.result);
            return to(State::WaitingForInput);
        case State::RunningModule:
            finishModuleRun(event.result);
            return to(State::Finished);
        case State::RunningRequest:
            // Serving is set before the answer, since answerServerRequest asks for the next
            // request and a PostRequestEvent is accepted only in Serving.
            to(State::Serving);
            answerServerRequest(event.result);
            return true;
        default:
            return false;
        }
    }

    bool mainCell(const InputLineEvent &event)
    {
        if (mainRegion != State::WaitingForInput) {
            return false;
        }
        runInputLine(event.line);
        return to(State::RunningInput);
    }

    bool mainCell(const PostRequestEvent &event)
    {
        if (mainRegion != State::Serving) {
            return false;
        }
        // A request without its own id runs under the fixed id of serverRunId, not under a counted
        // one as shell lines do.
        const QString runId = event.runId.value_or(serverRunId());
        // This test also guards the dereferences of modulePath and functionName below: past it,
        // either the request passes its script through or both values are present.
        if (!event.passThrough && (!event.modulePath || !event.functionName)) {
            // A refused request is answered in the form of a script result that says why;
            // no script ran, so the exit status stays as it is.
            Result refused;
            refused.type = event.moduleMissing ? Result::Type::ModuleInvalid : Result::Type::ScriptInvalid;
            refused.runId = runId;
            refused.error = event.refusal;
            // Written directly and not through answerServerRequest, which would add scriptError
            // for a ScriptInvalid result.
            owner.writePostRequestResponse(owner.scriptResultText(refused), 400);
            owner.closeConnectionOnDemand();
            owner.requestServerInput();
            return true;
        }
        if (!event.passThrough && event.argsNotList) {
            // Run with no arguments, the function would do something else than asked.
            Result refused;
            refused.type = Result::Type::ScriptInvalid;
            refused.runId = runId;
            refused.error = QStringLiteral("Request member args is not a list");
            answerServerRequest(refused, 400);
            return true;
        }
        // The state changes before the run is sent, so that the run's result finds RunningRequest
        // however soon it comes; in Serving a ScriptResultEvent would be dropped.
        to(State::RunningRequest);
        if (event.passThrough) {
            owner.sendRunScript(runId, event.script, {});
        } else {
            owner.sendRunScriptModule(runId, *event.modulePath, *event.functionName, event.args);
        }
        return true;
    }

    bool mainCell(const InputEndEvent &)
    {
        if (mainRegion != State::Serving) {
            return false;
        }
        SPDLOG_INFO("Connection to client closed.  Shutting down.");
        return to(State::Quitting);
    }

    // The main region has nothing to do here, but processEvent calls mainCell for each event type,
    // so the overload has to exist.
    bool mainCell(const BackgroundThreadChangeEvent &) { return false; }

    // Covers the states that are left without waiting for an event. Both branches move on at once,
    // so neither state lasts beyond the event that led to it.
    bool mainCompletion()
    {
        switch (mainRegion) {
        case State::Quitting:
            quitWithReturnCodes();
            return to(State::Finished);
        case State::StartingServer:
            return checkServerStart();
        default:
            return false;
        }
    }

    // --- background region -----------------------------------------------------------

    template <typename Event>
    bool backgroundCell(const Event &)
    {
        return false;
    }

    // Being a non-template, this overload is preferred to the template above for its event type.
    // The count is a running sum of signed differences: +1, +1, -1 leaves 1.
    bool backgroundCell(const BackgroundThreadChangeEvent &event)
    {
        if (backgroundRegion != State::TrackingBackgroundThreads) {
            return false;
        }
        ctx.backgroundThreads += event.diff;
        return true;
    }

    bool backgroundCompletion() { return false; }

    void processCompletions()
    {
        // Both completions are called before the test, so that a move of one region does not skip
        // the other. With a port that cannot be opened, the first pass goes from StartingServer to
        // Quitting, the second quits and reaches Finished, and the third finds no move and
        // returns.
        for (;;) {
            const bool mainMoved = mainCompletion();
            const bool backgroundMoved = backgroundCompletion();
            if (!mainMoved && !backgroundMoved) {
                return;
            }
        }
    }

    // Returns true so that a cell can change state and report it in one statement. It checks no
    // transition and runs no completion; that is left to processCompletions.
    bool to(State state)
    {
        mainRegion = state;
        return true;
    }

    // --- actions ---------------------------------------------------------------------

    void logProgramVersion()
    {
        SPDLOG_INFO("{} ({})", owner.applicationName(), owner.programVersion().toQString());
    }

    void readStartOptions()
    {
        // An absent or rejected option becomes an empty name, which databaseNameAcceptable reads
        // as "no database asked for".
        ctx.databaseName = owner.template getClOptionValue<QString>(dbNameOption()).value_or(QString());
        const QString scriptDir = owner.template getClOptionValue<QString>(scriptDirOption()).value_or(QString());
        owner.setScriptLocations(zorv::ScriptLocations{ctx.databaseName, scriptDir});
        owner.requestServerConnections(zorv::DatabaseConfig{}, false);
    }

    void runConfigScript()
    {
        SPDLOG_INFO("Database server online");
        const QCommandLineParser &parser = owner.parser();
        // The arguments are handed over ahead of the run, since the configuration script is the
        // first script to be started.
        owner.sendCommandLineArguments(parser.positionalArguments(), parser.values(scriptArgOption()));
        // A configuration.js that resolves takes precedence; the one under src is tried only when
        // it does not.
        auto module = owner.resolveScriptPath(QStringLiteral("configuration.js"));
        if (!module) {
            module = owner.resolveScriptPath(QStringLiteral("src/cli_configuration.js"));
        }
        if (!module) {
            SPDLOG_ERROR("CliFsmImplT::runConfigScript(): Default configuration missing.");
            return;
        }
        owner.sendRunScriptModule(owner.nextRunId(), *module, QStringLiteral("run"), {});
    }

    // The same three numbers are the highest allowed version when tooNew is set and the lowest
    // required one otherwise.
    void reportClientVersionError(const zorv::ClientVersionError &error)
    {
        if (error.tooNew) {
            SPDLOG_ERROR("Client too new. Max allowed version: {}.{}.{} ", error.major, error.minor, error.patch);
        } else {
            SPDLOG_ERROR("Client outdated. Min required version: {}.{}.{} ", error.major, error.minor, error.patch);
        }
        ctx.returnCodes.add(ReturnCode::unspecifiedError);
    }

    // With a name from the command line, that name must be in the server's list. Without one, the
    // choice must be unambiguous: a list of one is accepted, while an empty list or one of two
    // names is not.
    [[nodiscard]] bool databaseNameAcceptable(const zorv::LoginDataRequest &request) const
    {
        const auto &names = request.databaseNames;
        if (!ctx.databaseName.isEmpty()) {
            return std::find(names.begin(), names.end(), ctx.databaseName) != names.end();
        }
        return names.size() == 1;
    }

    void chooseDatabase(const zorv::LoginDataRequest &request)
    {
        zorv::LoginDataReply reply;
        // front() relies on databaseNameAcceptable having returned true, which for an empty name
        // means exactly one entry.
        reply.databaseName = ctx.databaseName.isEmpty() ? request.databaseNames.front() : ctx.databaseName;
        owner.sendLoginChanged(reply);
    }

    void reportDatabaseNameError(const zorv::LoginDataRequest &request)
    {
        QStringList names;
        for (const auto &name : request.databaseNames) {
            names.append(name);
        }
        const QString possible = names.isEmpty() ? QStringLiteral("--") : names.join(QStringLiteral(", "));
        if (!ctx.databaseName.isEmpty()) {
            // Both values go into one arg() call, so a "%2" inside a database name is not taken
            // for a placeholder. The finished text is passed as an argument of "{}", so braces in
            // it are not read as format fields.
            SPDLOG_ERROR("{}", QStringLiteral("Database name invalid: %1.  Possible values: %2")
                                   .arg(ctx.databaseName, possible));
        } else {
            SPDLOG_ERROR("{}", QStringLiteral("Database name missing.  Use \"%1\" to submit the target database "
                                              "name.  Possible values: %2")
                                   .arg(optionNamesText(dbNameOption()), possible));
        }
        ctx.returnCodes.add(ReturnCode::networkError);
    }

    // The order of the tests sets the precedence: a failed configuration ends the program in any
    // mode, the server option wins over a module option, and without either the shell starts. A
    // module run needs exactly one module that resolves; two module options, or one that is not
    // found, lead to Quitting with an error.
    bool selectMode(const Result &result)
    {
        const QCommandLineParser &parser = owner.parser();
        if (result.type != Result::Type::Success) {
            SPDLOG_ERROR("Error reading configuration");
            ctx.returnCodes.add(ReturnCode::scriptError);
            return to(State::Quitting);
        }
        if (parser.isSet(serverOption())) {
            const quint16 port = owner.template getClOptionValue<quint16>(portOption()).value_or(defaultServerPort);
            // The server has to be prepared before StartingServer is entered, because the
            // completion that follows this event asks at once whether its transport is ready.
            owner.prepareServerConnection(port);
            return to(State::StartingServer);
        }
        if (!parser.isSet(moduleOption())) {
            // The line must arrive as a later event: until this cell returns, the state is still
            // RunningConfiguration, in which an InputLineEvent is ignored.
            owner.requestInputLine();
            return to(State::WaitingForInput);
        }
        const QStringList modules = parser.values(moduleOption());
        if (modules.size() == 1) {
            if (const auto module = owner.resolveModulePath(modules.front())) {
                runModuleFunction(*module);
                return to(State::RunningModule);
            }
        }
        reportModuleError(modules);
        return to(State::Quitting);
    }

    void runModuleFunction(const QString &module)
    {
        const QCommandLineParser &parser = owner.parser();
        QString functionName;
        if (parser.isSet(functionOption())) {
            functionName = parser.value(functionOption());
        } else {
            functionName = QStringLiteral("run");
            SPDLOG_INFO("Using default function name \"{}\"", functionName);
        }
        // The run id may stay empty, as the result is recognised by the RunningModule state.
        owner.sendRunScriptModule(QString(), module, functionName, {});
    }

    void reportModuleError(const QStringList &modules)
    {
        if (modules.size() == 1) {
            SPDLOG_ERROR("Script module not found: {}", modules.front());
            SPDLOG_ERROR("{}", owner.moduleLookupText(modules.front()));
        } else {
            SPDLOG_ERROR("Expecting exactly one module path. Got {}", modules.size());
        }
        ctx.returnCodes.add(ReturnCode::unspecifiedError);
    }

    // Adds its return code before quitting, because the exit code is computed inside
    // quitWithReturnCodes. The caller then goes straight to Finished and not through Quitting,
    // whose completion would quit a second time.
    void finishModuleRun(const Result &result)
    {
        switch (result.type) {
        case Result::Type::Success:
            owner.printScriptResult(result);
            break;
        case Result::Type::Incomplete:
            SPDLOG_ERROR("Incomplete script.");
            ctx.returnCodes.add(ReturnCode::scriptError);
            break;
        default:
            ctx.returnCodes.add(ReturnCode::scriptError);
            owner.printScriptResult(result);
            break;
        }
        quitWithReturnCodes();
    }

    // sendQuit comes last, after the profile, the pause and the saving of the history. The exit
    // code is fixed here, so a return code added later no longer counts.
    void quitWithReturnCodes()
    {
        SPDLOG_INFO("quitting");
        owner.requestPrintFunctionCallProfile();
        owner.pauseBeforeQuit();
        owner.saveShellHistory();
        owner.sendQuit(exitCodeFromReturnCodes(ctx.returnCodes));
    }

    void runInputLine(const std::string &line)
    {
        const QString text = QString::fromStdString(line);
        // The whole script so far is sent again with each new line, as the engine keeps no part of
        // it between runs here: after "f(" came back incomplete, the line "1)" sends "f(\n1)".
        const QString script = ctx.pendingInput.isEmpty() ? text : ctx.pendingInput + QLatin1Char('\n') + text;
        owner.sendRunScript(owner.nextRunId(), script, {});
        ctx.pendingInput = script;
    }

    void showInputResult(const Result &result)
    {
        // A script that goes on in the next line has not failed: what counts is the result of
        // the whole script, or the end of the input inside it.
        if (result.type != Result::Type::Success && result.type != Result::Type::Incomplete) {
            ctx.returnCodes.add(ReturnCode::scriptError);
        }
        // pendingInput is kept for an incomplete script, so that the next line extends it, and
        // cleared after any other result, so that a failed script is not joined to the next one.
        // The prompt is set before the next line is requested.
        if (result.type == Result::Type::Incomplete) {
            owner.setShellPrompt(continuationPrompt(ctx.pendingInput), true);
        } else {
            ctx.pendingInput.clear();
            owner.printShellResult(result);
            owner.setShellPrompt(shellPrompt, false);
        }
        owner.requestInputLine();
    }

    // Moves on in either case: to Serving when the transport is ready, otherwise to Quitting,
    // where the next completion pass reads the networkError added here.
    bool checkServerStart()
    {
        if (owner.serverTransportReady()) {
            to(State::Serving);
            owner.requestServerInput();
            return true;
        }
        to(State::Quitting);
        SPDLOG_ERROR("Cannot connect to socket.  Ensure the port specified is available.");
        ctx.returnCodes.add(ReturnCode::networkError);
        return true;
    }

    static QString serverRunId() { return QStringLiteral("serverRequest"); }

    // The status passed in applies unless the function is missing, which gives 400. A script that
    // fails while running is thus still answered with 200, its error being in the result text, and
    // adds scriptError to the exit code. The response is written before the connection may be
    // closed, and only then is the next request asked for.
    void answerServerRequest(const Result &result, int status = 200)
    {
        // A module without the function asked for is refused as a missing module is: the
        // call cannot be made, nothing ran, and the exit status stays as it is.
        const bool refused = result.type == Result::Type::ModuleInvalid && result.functionMissing;
        owner.writePostRequestResponse(owner.scriptResultText(result), refused ? 400 : status);
        if (result.type != Result::Type::Success && !refused) {
            ctx.returnCodes.add(ReturnCode::scriptError);
        }
        owner.closeConnectionOnDemand();
        owner.requestServerInput();
    }

    // Held by reference, so the owner must outlive the machine.
    Owner &owner;
    FsmContext ctx;
    State mainRegion = State::Initial;
    // No transition changes this region; its one state only lets the thread count be updated
    // beside whatever the main region does.
    State backgroundRegion = State::TrackingBackgroundThreads;
};
