#include "zorvbackend/backendhandler.hpp"

#include "database.hpp"
#include "scripting/jstables.hpp"

#include "vnqtbase/pendingwork.hpp"

#include <wobjectimpl.h>

#include <memory>

W_OBJECT_IMPL(zorv::backend::BackendHandler)

namespace zorv::backend {

BackendHandler::BackendHandler(bool useThreads, bool profile, QStringList profileFunctions, QString applicationName,
                               zorv::ProgramVersion programVersion, QObject *parent, ScriptThread scriptThread)
    : QObject(parent)
    , tableClient(new Database(useThreads, std::move(applicationName), programVersion, this))
    // In the creator's thread the engine is no child of the handler, so that it stays
    // there when the handler moves to a thread of its own.
    , engine(new vnqtbase::ObjectThread<MainScriptEngine>(
          scriptThread == ScriptThread::creator ? nullptr : this, useThreads && scriptThread == ScriptThread::own,
          vnqtbase::ThreadStack{scriptStackBytes}, useThreads, profile, std::move(profileFunctions),
          std::optional<zorv::ProgramVersion>(programVersion), nullptr))
{
    MainScriptEngine *e = engine->object();
    // What the engine announces is relayed in the script thread and reaches its receivers
    // queued from there, without a round through the backend thread; all of it takes the
    // same road, so it arrives in the order in which the engine sent it (a quit before
    // the result of the run that asked for it). A request for user input is the
    // exception: the script thread waits for its answer, which must come from another
    // thread.
    connect(e, &MainScriptEngine::undoPossible, this, &BackendHandler::undoPossible, Qt::DirectConnection);
    connect(e, &MainScriptEngine::redoPossible, this, &BackendHandler::redoPossible, Qt::DirectConnection);
    connect(e, &MainScriptEngine::backgroundThreadChange, this, &BackendHandler::backgroundThreadChange,
            Qt::DirectConnection);
    connect(e, &MainScriptEngine::documentGraphChanged, this, &BackendHandler::documentGraphChanged,
            Qt::DirectConnection);
    connect(e, &MainScriptEngine::scriptResult, this, &BackendHandler::scriptResult, Qt::DirectConnection);
    connect(e, &MainScriptEngine::userInputRequest, this, &BackendHandler::userInputRequest);
    connect(e, &MainScriptEngine::guiData, this, &BackendHandler::guiData, Qt::DirectConnection);
    connect(e, &MainScriptEngine::quit, this, &BackendHandler::quit, Qt::DirectConnection);
    connect(this, &BackendHandler::printFunctionCallProfile, e, &MainScriptEngine::onPrintFunctionCallProfile);
    // Queued also when everything runs in one thread: a run never starts inside the call
    // that asked for it, so its result cannot arrive before that call has returned.
    connect(this, &BackendHandler::runScript, e, &MainScriptEngine::onRunScript, Qt::QueuedConnection);
    connect(this, &BackendHandler::runScriptModule, e, &MainScriptEngine::onRunScriptModule, Qt::QueuedConnection);
    connect(this, &BackendHandler::commandLineArguments, e, &MainScriptEngine::setCommandLineArguments);
    connect(this, &BackendHandler::scriptLocationsChanged, e, &MainScriptEngine::scriptLocationsChanged);
}

BackendHandler::~BackendHandler()
{
    // An engine in the creator's thread is nobody's child; it goes with the next deferred
    // deletions of that thread (the program itself ends without them, a sanitizer build
    // takes them before its leak check).
    if (engine->parent() == nullptr) {
        engine->deleteLater();
    }
}

void BackendHandler::onEstablishServerConnections(zorv::DatabaseConfig databaseConfig, bool)
{
    Database *client = tableClient;
    connect(client, &Database::fatalError, this, &BackendHandler::databaseFatalError, Qt::QueuedConnection);
    connect(client, &Database::recoverableError, this, &BackendHandler::databaseRecoverableError, Qt::QueuedConnection);
    connect(client, &Database::accessDenied, this, &BackendHandler::databaseAccessDenied, Qt::QueuedConnection);
    connect(client, &Database::proxyAuthRequired, this, &BackendHandler::databaseProxyAuthRequired,
            Qt::QueuedConnection);
    connect(client, &Database::loginRequired, this, &BackendHandler::databaseLoginRequired, Qt::QueuedConnection);
    connect(client, &Database::working, this, &BackendHandler::databaseWorking, Qt::QueuedConnection);
    connect(client, &Database::syncComplete, this, &BackendHandler::databaseSyncComplete, Qt::QueuedConnection);
    connect(client, &Database::logo, this, &BackendHandler::databaseSplashScreenLogo, Qt::QueuedConnection);
    connect(client, &Database::permissionsChanged, this, &BackendHandler::databasePermissionsChanged,
            Qt::QueuedConnection);
    connect(client, &Database::clientVersionError, this, &BackendHandler::databaseClientVersionError,
            Qt::QueuedConnection);

    MainScriptEngine *e = engine->object();
    connect(client, &Database::initialTables, e, &MainScriptEngine::databaseTablesChanged, Qt::QueuedConnection);
    connect(client, &Database::permissionsChanged, e, &MainScriptEngine::databasePermissionsChanged,
            Qt::QueuedConnection);
    // A commit counts as work in progress from its emission in the script thread, so that
    // a run that ends right after it cannot end the process first. The count is held until
    // the client has queued its bulk write to the store client (the release is queued
    // behind it), which keeps its own count until the store answers or the request times
    // out.
    connect(
        e, &MainScriptEngine::setDatabaseTables, client,
        [client](zorv::rowapi::AnyTables tables) {
            auto pending = std::make_shared<vnqtbase::PendingWork>();
            QMetaObject::invokeMethod(
                client,
                [client, tables = std::move(tables), pending = std::move(pending)]() mutable {
                    client->onSetTables(std::move(tables));
                    QMetaObject::invokeMethod(client, [pending = std::move(pending)] {}, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(this, &BackendHandler::loginChanged, client, &Database::onLoginChanged);
    // The outcome of every commit goes back to zorv.tables, which waits for it in the
    // script thread.
    if (auto *tables = e->findChild<JsTables *>()) {
        tables->awaitCommitOutcome = true;
        client->setCommitListener([tables](QString failure, bool mayBeStored) {
            QMetaObject::invokeMethod(
                tables,
                [tables, failure = std::move(failure), mayBeStored]() mutable {
                    tables->commitFinished(std::move(failure), mayBeStored);
                },
                Qt::QueuedConnection);
        });
    }

    client->configureTableServer(databaseConfig);
}

void BackendHandler::onRunScript(QString runId, QString script, QVariantList args)
{
    Q_EMIT runScript(runId, script, args);
}

void BackendHandler::onRunScriptModule(QString runId, QString modulePath, QString functionName, QVariantList args)
{
    Q_EMIT runScriptModule(runId, modulePath, functionName, args);
}

} // namespace zorv::backend
