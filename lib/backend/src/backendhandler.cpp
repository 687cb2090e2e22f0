#include "backendhandler.hpp"

#include "database.hpp"

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::BackendHandler)

namespace zorv::backend {

BackendHandler::BackendHandler(bool useThreads, bool profile, QStringList profileFunctions, QString applicationName,
                               zorv::ProgramVersion programVersion, QObject *parent)
    : QObject(parent)
    , tableClient(new Database(useThreads, std::move(applicationName), programVersion, this))
    , engine(new vnqtbase::ObjectThread<MainScriptEngine>(this, useThreads, useThreads, profile,
                                                          std::move(profileFunctions),
                                                          std::optional<zorv::ProgramVersion>(programVersion), nullptr))
{
    MainScriptEngine *e = engine->object();
    connect(e, &MainScriptEngine::undoPossible, this, &BackendHandler::undoPossible);
    connect(e, &MainScriptEngine::redoPossible, this, &BackendHandler::redoPossible);
    connect(e, &MainScriptEngine::backgroundThreadChange, this, &BackendHandler::backgroundThreadChange);
    connect(e, &MainScriptEngine::documentGraphChanged, this, &BackendHandler::documentGraphChanged);
    connect(e, &MainScriptEngine::scriptResult, this, &BackendHandler::scriptResult);
    connect(e, &MainScriptEngine::userInputRequest, this, &BackendHandler::userInputRequest);
    connect(e, &MainScriptEngine::guiData, this, &BackendHandler::guiData);
    connect(e, &MainScriptEngine::quit, this, &BackendHandler::quit);
    connect(this, &BackendHandler::printFunctionCallProfile, e, &MainScriptEngine::onPrintFunctionCallProfile);
    connect(this, &BackendHandler::runScript, e, &MainScriptEngine::onRunScript);
    connect(this, &BackendHandler::runScriptModule, e, &MainScriptEngine::onRunScriptModule);
    connect(this, &BackendHandler::commandLineArguments, e, &MainScriptEngine::setCommandLineArguments);
    connect(this, &BackendHandler::scriptLocationsChanged, e, &MainScriptEngine::scriptLocationsChanged);
}

BackendHandler::~BackendHandler() = default;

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
    connect(e, &MainScriptEngine::setDatabaseTables, client, &Database::onSetTables);
    connect(this, &BackendHandler::loginChanged, client, &Database::onLoginChanged);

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
