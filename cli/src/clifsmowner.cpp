#include "clifsmowner.hpp"

#include "inputlinehandler.hpp"
#include "requestbody.hpp"
#include "requestserver.hpp"
#include "scriptinterrupter.hpp"
#include "scriptresultjson.hpp"
#include "stopsignals.hpp"

#include "zorvbackend/backendhandler.hpp"
#include "vnqtbase/fmtqt.hpp"
#include "vnqtbase/objectthread.hpp"
#include "vnqtbase/pendingwork.hpp"
#include "vnstd/vnlog.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSocketNotifier>
#include <QThread>
#include <QWaitCondition>

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

#include <chrono>
#include <iostream>
#include <thread>

W_OBJECT_IMPL(CliFsmOwner)

namespace {

// The command-line program has no widgets: every request for user input is answered at
// once, without a result.
void answerUserInputRequest(zorv::api::ui::WidgetConfig, std::optional<zorv::api::ui::WidgetResult> *,
                            QMutex *mutex, QWaitCondition *waitCondition)
{
    mutex->lock();
    waitCondition->wakeAll();
    mutex->unlock();
}

// Requests come from outside: their module must lie inside the script folders, not be
// reached by an absolute path, parent steps or a symbolic link that points elsewhere.
// folder: the canonical path of the script folder.
bool liesInScriptFolders(const QString &modulePath, const QString &resolved, const QString &folder)
{
    if (QDir::isAbsolutePath(modulePath) || modulePath.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        return false;
    }
    if (resolved.startsWith(QLatin1Char(':'))) {
        return true; // the built-in library
    }
    const QString file = QFileInfo(resolved).canonicalFilePath();
    return !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

// A request value as a log line may show it.
std::string logged(const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    return vnlog::escaped(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace

CliFsmOwner::CliFsmOwner(bool useThreads, std::unique_ptr<QCommandLineParser> parser, QString applicationName,
                         zorv::ProgramVersion programVersion, QObject *parent)
    : QObject(parent)
    , useThreads(useThreads)
    , commandLineParser(std::move(parser))
    , appName(std::move(applicationName))
    , version(programVersion)
{
    using zorv::backend::BackendHandler;
    // A server runs its scripts in this thread, which takes the requests and answers them:
    // one request after the other then passes no thread hand-off, each of which waits for
    // a free processor on a busy machine. The table-server client keeps its own thread.
    const auto scriptThread = commandLineParser->isSet(serverOption()) ? BackendHandler::ScriptThread::creator
                                                                       : BackendHandler::ScriptThread::own;
    backend = new vnqtbase::ObjectThread<BackendHandler>(
        this, useThreads, useThreads, commandLineParser->isSet(profileOption()),
        commandLineParser->values(profileFuncOption()), appName, version, nullptr, scriptThread);
    shell = new InputLineHandler(this);
    // The shell asks for a line only between runs, so the engine is idle when completion
    // reads its names, in the engine's own thread.
    shell->setNameSource([engine = backend->object()->scriptEngine()] {
        QStringList names;
        QMetaObject::invokeMethod(
            engine, [engine, &names] { names = engine->scriptNames(); },
            engine->thread() == QThread::currentThread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
        return names;
    });
    interrupter = std::make_unique<ScriptInterrupter>(
        [engine = backend->object()->scriptEngine()] { engine->interruptRun(); });
    // A request server serves one script at a time: without a deadline one script that
    // never ends would keep every other client waiting.
    const double deadline = getClOptionValue<double>(scriptDeadlineOption())
                                .value_or(commandLineParser->isSet(serverOption()) ? defaultServerDeadlineSeconds : 0);
    if (deadline > 0) {
        backend->object()->scriptEngine()->setRunDeadline(
            std::chrono::milliseconds(static_cast<std::int64_t>(deadline * 1000)));
    }
    server = std::make_unique<RequestServer>();
    // Runs in the server's I/O thread: the request is taken up in this thread.
    server->setRequestNotifier([this] {
        QMetaObject::invokeMethod(this, [this] { onServerRequestQueued(); }, Qt::QueuedConnection);
    });
    machine = std::make_unique<Machine>(*this);

    BackendHandler *handler = backend->object();
    connect(this, &CliFsmOwner::quit, QCoreApplication::instance(), [](int code) { QCoreApplication::exit(code); },
            Qt::QueuedConnection);
    connect(this, &CliFsmOwner::establishServerConnections, handler, &BackendHandler::onEstablishServerConnections,
            Qt::QueuedConnection);
    connect(this, &CliFsmOwner::loginChanged, handler, &BackendHandler::loginChanged, Qt::QueuedConnection);
    // The handler's run slots only pass the call on, queued, to the engine's thread: calling
    // them directly saves every run a round through the backend thread. The script
    // locations take the same road, so that a run never overtakes them.
    connect(this, &CliFsmOwner::runScript, handler, &BackendHandler::onRunScript, Qt::DirectConnection);
    connect(this, &CliFsmOwner::runScriptModule, handler, &BackendHandler::onRunScriptModule, Qt::DirectConnection);
    connect(this, &CliFsmOwner::scriptLocationsChanged, handler, &BackendHandler::scriptLocationsChanged,
            Qt::DirectConnection);
    connect(this, &CliFsmOwner::printFunctionCallProfile, handler, &BackendHandler::printFunctionCallProfile);
    connect(handler, &BackendHandler::backgroundThreadChange, this, &CliFsmOwner::onBackgroundThreadChange);
    connect(handler, &BackendHandler::scriptResult, this, &CliFsmOwner::onScriptResult);
    connect(handler, &BackendHandler::userInputRequest, handler, &answerUserInputRequest, Qt::DirectConnection);
    connect(handler, &BackendHandler::quit, this, &CliFsmOwner::onScriptQuit);
    connect(handler, &BackendHandler::databaseFatalError, this, &CliFsmOwner::onDatabaseServerInternalError);
    connect(handler, &BackendHandler::databaseRecoverableError, this, &CliFsmOwner::onDatabaseServerInternalError);
    connect(handler, &BackendHandler::databaseAccessDenied, this, &CliFsmOwner::onDatabaseAccessDenied);
    connect(handler, &BackendHandler::databaseLoginRequired, this, &CliFsmOwner::onDatabaseLoginRequired);
    connect(handler, &BackendHandler::databaseSyncComplete, this, &CliFsmOwner::onDatabaseSyncComplete);
    connect(handler, &BackendHandler::databaseClientVersionError, this, &CliFsmOwner::onDatabaseClientVersionError);
    connect(shell, &InputLineHandler::quit, this, &CliFsmOwner::onQuit);
    connect(this, &CliFsmOwner::getInputLine, shell, &InputLineHandler::onGetInputLine, Qt::QueuedConnection);
    connect(shell, &InputLineHandler::inputLine, this, &CliFsmOwner::onInputLine);
    connect(this, &CliFsmOwner::getServerInput, this, &CliFsmOwner::onGetServerInput, Qt::QueuedConnection);

    for (int i = 0; i < 5; ++i) {
        machine->processStartEvent();
    }
}

CliFsmOwner::~CliFsmOwner()
{
    // The server's I/O thread ends before anything it could notify goes.
    server.reset();
}

template <typename Event>
void CliFsmOwner::process(const Event &event)
{
    machine->processEvent(event);
}

void CliFsmOwner::onInputLine(std::string line)
{
    process(InputLineEvent{std::move(line)});
}

void CliFsmOwner::onScriptResult(zorv::ScriptResult result)
{
    // The result's text is made before the machine sees it: one that takes more memory to
    // write than there is becomes the error that says so, and the machine counts it as one.
    resultText = writtenScriptResult(result, resultFormat());
    process(ScriptResultEvent{std::move(result)});
    resultText.reset();
}

void CliFsmOwner::onDatabaseLoginRequired(zorv::LoginDataRequest request)
{
    process(DatabaseLoginRequiredEvent{std::move(request)});
}

void CliFsmOwner::onDatabaseServerInternalError()
{
    process(DatabaseInternalErrorEvent{});
}

void CliFsmOwner::onDatabaseAccessDenied()
{
    process(DatabaseAccessDeniedEvent{});
}

void CliFsmOwner::onDatabaseSyncComplete()
{
    process(DatabaseSyncCompleteEvent{});
}

void CliFsmOwner::onDatabaseClientVersionError(zorv::ClientVersionError error)
{
    process(ClientVersionErrorEvent{error});
}

void CliFsmOwner::onBackgroundThreadChange(int diff)
{
    process(BackgroundThreadChangeEvent{diff});
}

void CliFsmOwner::onQuit(VNflagSet<ReturnCode> returnCodes)
{
    process(QuitEvent{returnCodes});
}

void CliFsmOwner::onScriptQuit()
{
    process(QuitEvent{ReturnCodes{ReturnCode::success}});
}

void CliFsmOwner::onStopSignal()
{
    const int signal = stopsignals::take();
    if (signal == 0) {
        return;
    }
    if (machine->mainState() == CliFsmState::RunningRequest && !stopAfterAnswer) {
        // The client of the request under way still gets its answer; a second signal
        // does not wait for it.
        SPDLOG_INFO("Received {}: the server stops after the answer to the request under way",
                    stopsignals::name(signal));
        stopAfterAnswer = true;
        return;
    }
    SPDLOG_INFO("Received {}: the server stops", stopsignals::name(signal));
    process(QuitEvent{ReturnCodes{ReturnCode::success}});
}

void CliFsmOwner::onGetServerInput()
{
    if (stopAfterAnswer) {
        process(QuitEvent{ReturnCodes{ReturnCode::success}});
        return;
    }
    awaitingServerRequest = true;
    onServerRequestQueued();
}

void CliFsmOwner::onServerRequestQueued()
{
    // Requests are taken one at a time, and only when the machine has asked for one.
    if (!awaitingServerRequest) {
        return;
    }
    const std::optional<ServerRequest> next = server->takeRequest();
    if (!next) {
        return; // the next arrival notifies again
    }
    awaitingServerRequest = false;
    holdingRun = true;
    takeUpServerRequest(*next);
    holdingRun = false;
    if (heldRun) {
        std::exchange(heldRun, {})();
    }
}

void CliFsmOwner::takeUpServerRequest(const ServerRequest &request)
{
    switch (request.kind) {
    case ServerRequestKind::Post:
        if (commandLineParser->isSet(passThroughOption())) {
            process(PostRequestEvent{request.body, true, std::nullopt, std::nullopt, {}, false, std::nullopt, {}, false});
        } else {
            ServerModuleCall call = processServerRequest(request.body);
            process(PostRequestEvent{QString(), false, std::move(call.modulePath), std::move(call.functionName),
                                     std::move(call.args), call.argsNotList, std::move(call.runId),
                                     std::move(call.refusal), call.moduleMissing});
        }
        return;
    case ServerRequestKind::None:
        if (server->usesStandardStreams() && server->inputEnded()) {
            process(InputEndEvent{});
        } else {
            PostRequestEvent unserved;
            unserved.refusal = request.refusal.isEmpty() ? QStringLiteral("The request cannot be served") : request.refusal;
            process(unserved);
        }
        return;
    }
}

CliFsmState CliFsmOwner::mainState() const
{
    return machine->mainState();
}

template <>
std::optional<QString> getClOptionValue<QString>(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    if (!parser.isSet(option)) {
        return std::nullopt;
    }
    const QStringList values = parser.values(option);
    if (values.isEmpty()) {
        return std::nullopt;
    }
    const QString prefix = invalidOptionPrefix(option);
    if (values.size() > 1) {
        SPDLOG_ERROR("{}Only one value can be passed for this option. Got {} values.", prefix, values.size());
        return std::nullopt;
    }
    if (values.front().isEmpty()) {
        SPDLOG_ERROR("{}Expecting string value. Got empty string.", prefix);
        return std::nullopt;
    }
    return values.front();
}

template <>
std::optional<quint16> getClOptionValue<quint16>(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    const auto text = getClOptionValue<QString>(parser, option);
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = text->toInt(&ok, 10);
    // Only port numbers are read this way: values that are no port are refused rather
    // than wrapped into one.
    if (!ok || value < 1 || value > 65535) {
        SPDLOG_ERROR("{}Expecting integer value. Got \"{}\"", invalidOptionPrefix(option), *text);
        return std::nullopt;
    }
    return static_cast<quint16>(value);
}

template <>
std::optional<double> getClOptionValue<double>(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    const auto text = getClOptionValue<QString>(parser, option);
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok || !(value >= 0 && value <= 1e12)) {
        SPDLOG_ERROR("{}Expecting a number from 0 to 1e12. Got \"{}\"", invalidOptionPrefix(option), *text);
        return std::nullopt;
    }
    return value;
}

QString CliFsmOwner::nextRunId()
{
    return QString::number(runCounter++);
}

std::optional<QString> CliFsmOwner::resolveScriptPath(const QString &modulePath) const
{
    return zorv::findScriptPath(modulePath, scriptLocations);
}

std::optional<QString> CliFsmOwner::resolveModulePath(const QString &modulePath) const
{
    if (QDir::isAbsolutePath(modulePath) && !modulePath.startsWith(QLatin1Char(':'))) {
        return QFileInfo(modulePath).isFile() ? std::optional<QString>(modulePath) : std::nullopt;
    }
    return resolveScriptPath(modulePath);
}

QString CliFsmOwner::moduleLookupText(const QString &modulePath) const
{
    const QString rule = QStringLiteral("A module is an absolute path of a file, or a path below --script-dir or in the "
                                        "built-in script library: ");
    // Why a path that exists holds no module.
    const auto notAFile = [](const QFileInfo &info) {
        return info.isDir() ? QStringLiteral("a folder") : QStringLiteral("no regular file");
    };
    if (QDir::isAbsolutePath(modulePath) && !modulePath.startsWith(QLatin1Char(':'))) {
        const QFileInfo info(modulePath);
        return rule + modulePath + QStringLiteral(" is ") +
               (info.exists() ? notAFile(info)
                : QFileInfo(info.absolutePath()).isDir()
                    ? QStringLiteral("no such file")
                    : QStringLiteral("no such file: its folder %1 does not exist").arg(info.absolutePath()));
    }
    const QString &scriptDir = scriptLocations.scriptDir;
    const QFileInfo folder(scriptDir);
    const QString here = QDir::isAbsolutePath(scriptDir)
                             ? QString()
                             : QStringLiteral(", from the working folder ") + QDir::currentPath();
    QStringList places;
    for (const QString &candidate : zorv::scriptPathCandidates(modulePath, scriptLocations)) {
        if (candidate.startsWith(QLatin1Char(':'))) {
            places.push_back(candidate + QStringLiteral(" (the built-in script library)"));
            continue;
        }
        const QFileInfo info(candidate);
        const QString why = !folder.exists() ? QStringLiteral("that folder does not exist")
                            : !folder.isDir() ? QStringLiteral("that is no folder")
                            : info.exists()   ? notAFile(info)
                                              : QStringLiteral("no such file");
        places.push_back(candidate + QStringLiteral(" (below --script-dir ") + scriptDir + here + QStringLiteral(": ") +
                         why + QLatin1Char(')'));
    }
    if (scriptDir.isEmpty()) {
        places.push_back(QStringLiteral("no folder of scripts (--script-dir not given)"));
    }
    return rule + modulePath + QStringLiteral(" is none of ") + places.join(QStringLiteral(", "));
}

void CliFsmOwner::setScriptLocations(zorv::ScriptLocations locations)
{
    scriptLocations = std::move(locations);
    Q_EMIT scriptLocationsChanged(scriptLocations);
}

void CliFsmOwner::requestServerConnections(zorv::DatabaseConfig config, bool useDbdevServer)
{
    Q_EMIT establishServerConnections(config, useDbdevServer);
}

void CliFsmOwner::sendLoginChanged(zorv::LoginDataReply reply)
{
    Q_EMIT loginChanged(std::move(reply));
}

void CliFsmOwner::sendCommandLineArguments(const QStringList &positional, const QStringList &scriptArgs)
{
    Q_EMIT backend->object()->commandLineArguments(positional, scriptArgs);
}

void CliFsmOwner::sendRunScript(const QString &runId, const QString &script, const QVariantList &args)
{
    Q_EMIT runScript(runId, script, args);
}

void CliFsmOwner::sendRunScriptModule(const QString &runId, const QString &modulePath, const QString &functionName,
                                      const QVariantList &args)
{
    auto *engine = backend->object()->scriptEngine();
    if (holdingRun && engine->thread() == QThread::currentThread()) {
        heldRun = [engine, runId, modulePath, functionName, args] {
            engine->onRunScriptModule(runId, modulePath, functionName, args);
        };
        return;
    }
    Q_EMIT runScriptModule(runId, modulePath, functionName, args);
}

void CliFsmOwner::requestInputLine()
{
    // In the shell, Ctrl-C stops the script that runs, not the program.
    interrupter->enable();
    Q_EMIT getInputLine();
}

void CliFsmOwner::requestServerInput()
{
    // The next request is asked for through the event loop even when none waits: the
    // machine must have passed to waiting for a request before an arrival's notice hands
    // one over, or that request is let go without an answer.
    Q_EMIT getServerInput();
}

void CliFsmOwner::requestPrintFunctionCallProfile()
{
    Q_EMIT printFunctionCallProfile();
}

void CliFsmOwner::sendQuit(int code)
{
    Q_EMIT quit(code);
}

void CliFsmOwner::pauseBeforeQuit()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The process ends without joining anything: work that must finish (file writes) is
    // waited for here, within a bound, so that a hanging write cannot keep the program.
    constexpr std::chrono::seconds pendingWorkBound{30};
    if (const std::size_t pending = vnqtbase::PendingWork::count(); pending > 0) {
        SPDLOG_INFO("Waiting for unfinished work ({} in progress)", pending);
        if (!vnqtbase::PendingWork::waitForAll(pendingWorkBound)) {
            SPDLOG_WARN("Quitting with unfinished work ({} in progress)", vnqtbase::PendingWork::count());
        }
    }
}

void CliFsmOwner::setShellPrompt(const QString &prompt, bool continuing)
{
    shell->setPrompt(prompt, continuing);
}

void CliFsmOwner::saveShellHistory()
{
    shell->saveHistory();
}

QJsonDocument::JsonFormat CliFsmOwner::resultFormat() const
{
    return commandLineParser->isSet(compactOption()) ? QJsonDocument::Compact : QJsonDocument::Indented;
}

QByteArray CliFsmOwner::scriptResultText(const zorv::ScriptResult &result) const
{
    if (resultText) {
        return *resultText;
    }
    zorv::ScriptResult written = result;
    return writtenScriptResult(written, resultFormat());
}

void CliFsmOwner::printShellResult(const zorv::ScriptResult &result)
{
    const QByteArray text = scriptResultText(result);
    std::cout.write(text.constData(), text.size()) << '\n';
}

void CliFsmOwner::printScriptResult(const zorv::ScriptResult &result)
{
    const QByteArray text = scriptResultText(result);
    std::cout.write(text.constData(), text.size());
    if (text.isEmpty() || !text.endsWith('\n')) {
        std::cout << '\n';
    }
    std::cout << std::flush;
}

void CliFsmOwner::prepareServerConnection(quint16 port)
{
    // A server is stopped by a signal: it then ends by its quitting steps, with a log line
    // and the exit status of the requests it served.
    if (const int stopFd = stopsignals::install(); stopFd >= 0) {
        auto *notifier = new QSocketNotifier(stopFd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { onStopSignal(); });
        server->setStopDescriptor(stopFd);
    }
    const QString address =
        getClOptionValue<QString>(serverAddressOption()).value_or(QLatin1String(defaultServerAddress));
    server->setFileRoot(getClOptionValue<QString>(serverRootOption()));
    server->prepare(commandLineParser->isSet(ioStreamOption()), address, port);
}

bool CliFsmOwner::serverTransportReady() const
{
    return server->ready();
}

ServerModuleCall CliFsmOwner::processServerRequest(const QString &body) const
{
    ServerModuleCall call;
    // Every refusal is logged and given to the client as the reason of its answer.
    const auto refuse = [&call](QString reason, const std::string &logText) {
        SPDLOG_ERROR("processServerRequest(): {}", logText);
        call.refusal = std::move(reason);
        return call;
    };
    // A plain body (what clients send) is read in one pass, straight to the variants that the
    // script engine takes; any other text is Qt's reader's to take or refuse.
    std::optional<QVariantMap> members = plainJsonObject(body);
    if (!members) {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            // Bodies can be large: log their length and a short prefix only.
            return refuse(QStringLiteral("Body invalid; expecting JSON object"),
                          fmt::format("Body invalid; expecting JSON object;  body: {}", logged(body)));
        }
        members = document.object().toVariantMap();
    }
    const QVariantMap &object = *members;
    const auto isString = [](const QVariant &value) { return value.userType() == QMetaType::QString; };
    if (const auto runId = object.constFind(QStringLiteral("runId")); runId != object.constEnd() && isString(*runId)) {
        call.runId = runId->toString();
    }
    QString missing;
    const auto stringValue = [&object, &missing, &isString](const QString &key) -> std::optional<QString> {
        const auto it = object.constFind(key);
        if (it == object.constEnd()) {
            missing = QStringLiteral("Mandatory key missing: %1").arg(key);
            return std::nullopt;
        }
        if (!isString(*it)) {
            missing = QStringLiteral("Value for mandatory key invalid: %1.  Expecting String").arg(key);
            return std::nullopt;
        }
        return it->toString();
    };
    const auto modulePath = stringValue(QStringLiteral("modulePath"));
    if (!modulePath) {
        return refuse(missing, missing.toStdString());
    }
    // The folder's canonical path is found once for each script folder: a request's file is
    // looked up anew every time.
    if (canonicalScriptDir.first != scriptLocations.scriptDir || canonicalScriptDir.second.isEmpty()) {
        canonicalScriptDir = {scriptLocations.scriptDir, QFileInfo(scriptLocations.scriptDir).canonicalFilePath()};
    }
    // A file reached without links below the folder lies in it, and the script locations
    // give it first; only other paths are resolved and checked the long way.
    const bool plain = !canonicalScriptDir.second.isEmpty() && !QDir::isAbsolutePath(*modulePath)
                       && reachedWithoutLinks(scriptLocations.scriptDir, *modulePath, true);
    const std::optional<QString> resolved =
        plain ? std::optional<QString>(scriptLocations.scriptDir + QLatin1Char('/') + *modulePath)
              : resolveScriptPath(*modulePath);
    if (!resolved || (!plain && !liesInScriptFolders(*modulePath, *resolved, canonicalScriptDir.second))) {
        call.moduleMissing = true;
        return refuse(QStringLiteral("No script found for modulePath %1").arg(*modulePath),
                      fmt::format("No script found for modulePath {}", logged(*modulePath)));
    }
    const auto functionName = stringValue(QStringLiteral("functionName"));
    if (!functionName) {
        return refuse(missing, missing.toStdString());
    }
    const auto args = object.constFind(QStringLiteral("args"));
    if (args != object.constEnd()) {
        if (args->userType() == QMetaType::QVariantList) {
            call.args = args->toList();
        } else {
            SPDLOG_ERROR("processServerRequest(): Invalid value for key {}.  Expecting array.", QStringLiteral("args"));
            call.argsNotList = true;
        }
    }
    call.functionName = functionName;
    call.modulePath = resolved;
    return call;
}

void CliFsmOwner::writePostRequestResponse(const QByteArray &json, int status)
{
    server->writePostResponse(json, status);
}

void CliFsmOwner::writeServerErrorResponse(int status, const QString &reason)
{
    server->writeErrorResponse(status, reason);
}

void CliFsmOwner::closeConnectionOnDemand()
{
    server->closeConnectionOnDemand();
}
