#pragma once

#include "clifsm.hpp"
#include "returncode.hpp"

#include "zorvbackend/backendtypes.hpp"

#include <QByteArray>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <wobjectdefs.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class InputLineHandler;
class ScriptInterrupter;
class RequestServer;
struct ServerRequest;
struct ServerModuleCall;

namespace zorv::backend {
class BackendHandler;
}
namespace vnqtbase {
template <typename ThreadObject>
class ObjectThread;
}

// The validated value of a single-valued option of the parser; nothing when the option is
// absent or its value is rejected (with a log line). Instances: QString, quint16 for port
// numbers (1 to 65535), and double for amounts (finite, 0 to 1e12).
template <typename T>
[[nodiscard]] std::optional<T> getClOptionValue(const QCommandLineParser &parser, const QCommandLineOption &option);
template <>
std::optional<QString> getClOptionValue<QString>(const QCommandLineParser &parser, const QCommandLineOption &option);
template <>
std::optional<quint16> getClOptionValue<quint16>(const QCommandLineParser &parser, const QCommandLineOption &option);
template <>
std::optional<double> getClOptionValue<double>(const QCommandLineParser &parser, const QCommandLineOption &option);

// The front end's one QObject: owns the parser, the start-up state machine, the backend
// in its thread, the shell and the request server. Its slots turn incoming signals into
// events of the machine; its signals are what the machine's actions emit.
class CliFsmOwner : public QObject
{
    W_OBJECT(CliFsmOwner)

public:
    CliFsmOwner(bool useThreads, std::unique_ptr<QCommandLineParser> parser, QString applicationName,
                zorv::ProgramVersion programVersion, QObject *parent = nullptr);
    ~CliFsmOwner() override;

private:
    void establishServerConnections(zorv::DatabaseConfig databaseConfig, bool useDbdevServer)
        W_SIGNAL(establishServerConnections, databaseConfig, useDbdevServer)
    void loginChanged(zorv::LoginDataReply reply) W_SIGNAL(loginChanged, reply)
    void quit(int code) W_SIGNAL(quit, code)
    void printFunctionCallProfile() W_SIGNAL(printFunctionCallProfile)
    void runScript(QString runId, QString script, QVariantList args) W_SIGNAL(runScript, runId, script, args)
    void runScriptModule(QString runId, QString modulePath, QString functionName, QVariantList args)
        W_SIGNAL(runScriptModule, runId, modulePath, functionName, args)
    void getInputLine() W_SIGNAL(getInputLine)
    void getServerInput() W_SIGNAL(getServerInput)
    void scriptLocationsChanged(zorv::ScriptLocations scriptLocations)
        W_SIGNAL(scriptLocationsChanged, scriptLocations)

public:
    void onInputLine(std::string line);
    W_SLOT(onInputLine)
    void onScriptResult(zorv::ScriptResult result);
    W_SLOT(onScriptResult)

private:
    void onDatabaseLoginRequired(zorv::LoginDataRequest request);
    W_SLOT(onDatabaseLoginRequired)
    void onDatabaseServerInternalError();
    W_SLOT(onDatabaseServerInternalError)
    void onDatabaseAccessDenied();
    W_SLOT(onDatabaseAccessDenied)
    void onDatabaseSyncComplete();
    W_SLOT(onDatabaseSyncComplete)
    void onDatabaseClientVersionError(zorv::ClientVersionError error);
    W_SLOT(onDatabaseClientVersionError)
    void onBackgroundThreadChange(int diff);
    W_SLOT(onBackgroundThreadChange)
    void onGetServerInput();
    W_SLOT(onGetServerInput)
    // Takes the next request of the server when the machine waits for one; also reached
    // through the server's notice that a request has come.
    void onServerRequestQueued();
    void takeUpServerRequest(const ServerRequest &request);
    // SIGTERM, SIGINT or SIGHUP reached a server.
    void onStopSignal();
    void onQuit(VNflagSet<ReturnCode> returnCodes);
    W_SLOT(onQuit)
    void onScriptQuit();
    W_SLOT(onScriptQuit)

public:
    // The validated value of a single-valued option; nothing when it is absent or its
    // value is rejected (with a log line).
    template <typename T>
    [[nodiscard]] std::optional<T> getClOptionValue(const QCommandLineOption &option) const
    {
        return ::getClOptionValue<T>(*commandLineParser, option);
    }

    [[nodiscard]] CliFsmState mainState() const;

private:
    friend class CliFsmImplT<CliFsmOwner>;
    using Machine = CliFsmImplT<CliFsmOwner>;

    // The machine's window on the program.
    [[nodiscard]] const QCommandLineParser &parser() const { return *commandLineParser; }
    [[nodiscard]] const QString &applicationName() const { return appName; }
    [[nodiscard]] const zorv::ProgramVersion &programVersion() const { return version; }
    QString nextRunId();
    [[nodiscard]] std::optional<QString> resolveScriptPath(const QString &modulePath) const;
    // The module of a one-shot run: an absolute path names the file itself (the command
    // line's user may run any file it can read), any other path is looked up as a script
    // module.
    [[nodiscard]] std::optional<QString> resolveModulePath(const QString &modulePath) const;
    // Where a module that was not found was looked for, each place with why it holds no
    // module file: for the log line after "Script module not found".
    [[nodiscard]] QString moduleLookupText(const QString &modulePath) const;
    void setScriptLocations(zorv::ScriptLocations locations);
    void requestServerConnections(zorv::DatabaseConfig config, bool useDbdevServer);
    void sendLoginChanged(zorv::LoginDataReply reply);
    void sendCommandLineArguments(const QStringList &positional, const QStringList &scriptArgs);
    void sendRunScript(const QString &runId, const QString &script, const QVariantList &args);
    void sendRunScriptModule(const QString &runId, const QString &modulePath, const QString &functionName,
                             const QVariantList &args);
    void requestInputLine();
    void requestServerInput();
    void requestPrintFunctionCallProfile();
    void sendQuit(int code);
    void pauseBeforeQuit();
    void setShellPrompt(const QString &prompt, bool continuing);
    void saveShellHistory();
    void printShellResult(const zorv::ScriptResult &result);
    void printScriptResult(const zorv::ScriptResult &result);
    [[nodiscard]] QByteArray scriptResultText(const zorv::ScriptResult &result) const;
    [[nodiscard]] QJsonDocument::JsonFormat resultFormat() const;

    // Request server.
    void prepareServerConnection(quint16 port);
    [[nodiscard]] bool serverTransportReady() const;
    [[nodiscard]] ServerModuleCall processServerRequest(const QString &body) const;
    void writePostRequestResponse(const QByteArray &json, int status = 200);
    void writeServerErrorResponse(int status, const QString &reason);
    void closeConnectionOnDemand();

    template <typename Event>
    void process(const Event &event);

    std::unique_ptr<Machine> machine;
    bool useThreads;
    std::unique_ptr<QCommandLineParser> commandLineParser;
    QString appName;
    zorv::ProgramVersion version;
    vnqtbase::ObjectThread<zorv::backend::BackendHandler> *backend = nullptr;
    InputLineHandler *shell = nullptr;
    std::unique_ptr<ScriptInterrupter> interrupter; // Ctrl-C during shell runs
    std::uint64_t runCounter = 0;
    std::unique_ptr<RequestServer> server;
    bool awaitingServerRequest = false; // the machine has asked for a request and not had one
    bool stopAfterAnswer = false;       // a stop signal came during a request's run
    // While a request is taken up, the run it asks for waits here and starts when the
    // machine has taken the request up: after the event, not inside it, and without a
    // further turn of the event loop.
    bool holdingRun = false;
    std::function<void()> heldRun;
    zorv::ScriptLocations scriptLocations;
    // The script folder and its canonical path, for the requests' module paths.
    mutable std::pair<QString, QString> canonicalScriptDir;
    // The JSON text of the result that the machine handles now (see onScriptResult).
    std::optional<QByteArray> resultText;
};
