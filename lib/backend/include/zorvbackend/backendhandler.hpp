#pragma once

#include "zorvbackend/backendtypes.hpp"
#include "zorvbackend/scriptengine.hpp"

#include "vnqtbase/objectthread.hpp"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <wobjectdefs.h>

#include <cstdint>

namespace zorv::backend {

class Database;

// Stands between the front end and the backend objects (table-server client and script
// engine) and relays their signals, so that the front end never connects to either
// directly. The engine lives in a thread of its own when threads are used.
class BackendHandler : public QObject
{
    W_OBJECT(BackendHandler)

public:
    // Where the script engine runs.
    enum class ScriptThread : std::uint8_t {
        own,     // a thread of its own (with threads), else the handler's thread
        // The thread that constructs the handler, wherever the handler goes. The engine is
        // then nobody's child: the handler's end leaves its deletion to that thread's
        // deferred deletions.
        creator,
    };

    BackendHandler(bool useThreads, bool profile, QStringList profileFunctions,
                   QString applicationName, zorv::ProgramVersion programVersion,
                   QObject *parent = nullptr, ScriptThread scriptThread = ScriptThread::own);
    ~BackendHandler() override;

    void scriptResult(zorv::ScriptResult value) W_SIGNAL(scriptResult, value)
    void backgroundThreadChange(int diff) W_SIGNAL(backgroundThreadChange, diff)
    void documentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> documentGraph)
        W_SIGNAL(documentGraphChanged, documentGraph)
    void undoPossible(bool possible) W_SIGNAL(undoPossible, possible)
    void redoPossible(bool possible) W_SIGNAL(redoPossible, possible)
    void commandLineArguments(QStringList positionalArguments, QStringList scriptArgs)
        W_SIGNAL(commandLineArguments, positionalArguments, scriptArgs)
    void scriptLocationsChanged(zorv::ScriptLocations scriptLocations)
        W_SIGNAL(scriptLocationsChanged, scriptLocations)
    void databaseFatalError(QString msg) W_SIGNAL(databaseFatalError, msg)
    void databaseRecoverableError(QString msg) W_SIGNAL(databaseRecoverableError, msg)
    void databaseAccessDenied() W_SIGNAL(databaseAccessDenied)
    void databaseProxyAuthRequired() W_SIGNAL(databaseProxyAuthRequired)
    void databaseLoginRequired(zorv::LoginDataRequest loginData)
        W_SIGNAL(databaseLoginRequired, loginData)
    void databaseWorking(bool w) W_SIGNAL(databaseWorking, w)
    void databaseSyncComplete(vnstd::vector<zorv::rowapi::Type> tablesToMigrate, bool isReadOnly)
        W_SIGNAL(databaseSyncComplete, tablesToMigrate, isReadOnly)
    void databaseSplashScreenLogo(QImage image) W_SIGNAL(databaseSplashScreenLogo, image)
    void databasePermissionsChanged(zorv::DatabasePermissions permissions)
        W_SIGNAL(databasePermissionsChanged, permissions)
    void databaseClientVersionError(zorv::ClientVersionError error)
        W_SIGNAL(databaseClientVersionError, error)
    void userInputRequest(zorv::api::ui::WidgetConfig config,
                          std::optional<zorv::api::ui::WidgetResult> *resultOpt, QMutex *mutex,
                          QWaitCondition *waitCondition)
        W_SIGNAL(userInputRequest, config, resultOpt, mutex, waitCondition)
    void quit() W_SIGNAL(quit)
    void printFunctionCallProfile() W_SIGNAL(printFunctionCallProfile)
    void guiData(zorv::api::internal::GuiData data) W_SIGNAL(guiData, data)
    void loginChanged(zorv::LoginDataReply loginData) W_SIGNAL(loginChanged, loginData)

private:
    void runScript(QString runId, QString script, QVariantList args)
        W_SIGNAL(runScript, runId, script, args)
    void runScriptModule(QString runId, QString modulePath, QString functionName, QVariantList args)
        W_SIGNAL(runScriptModule, runId, modulePath, functionName, args)

public:
    void onEstablishServerConnections(zorv::DatabaseConfig databaseConfig, bool useDbdevServer);
    W_SLOT(onEstablishServerConnections)
    void onRunScript(QString runId, QString script, QVariantList args);
    W_SLOT(onRunScript)
    void onRunScriptModule(QString runId, QString modulePath, QString functionName, QVariantList args);
    W_SLOT(onRunScriptModule)

    [[nodiscard]] Database *database() const { return tableClient; }
    [[nodiscard]] MainScriptEngine *scriptEngine() const { return engine->object(); }

private:
    Database *tableClient;
    vnqtbase::ObjectThread<MainScriptEngine> *engine;
};

} // namespace zorv::backend
