#include "backendhandler.hpp"

#include <QMetaObject>

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::BackendHandler)

namespace zorv::backend {

namespace {

const QString noEngineMessage = QStringLiteral("No script engine is available yet");

bool isConfigurationRun(const QString &modulePath, const QString &functionName)
{
    return functionName == QLatin1String("run")
           && modulePath.endsWith(QLatin1String("configuration.js"));
}

} // namespace

BackendHandler::BackendHandler(bool /*useThreads*/, bool /*profile*/, QStringList /*profileFunctions*/,
                               QString /*applicationName*/, zorv::ProgramVersion /*programVersion*/,
                               QObject *parent)
    : QObject(parent)
{
    connect(this, &BackendHandler::runScript, this,
            [this](const QString &runId, const QString &, const QVariantList &) {
                answerRun(runId, false);
            });
    connect(this, &BackendHandler::runScriptModule, this,
            [this](const QString &runId, const QString &modulePath, const QString &functionName,
                   const QVariantList &) {
                answerRun(runId, isConfigurationRun(modulePath, functionName));
            });
}

BackendHandler::~BackendHandler() = default;

void BackendHandler::onEstablishServerConnections(zorv::DatabaseConfig, bool)
{
    // No table server to wait for: the (empty) tables are synchronised at once, reported
    // after the current event like every reply of the client.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT databaseSyncComplete({}, false); }, Qt::QueuedConnection);
}

void BackendHandler::onRunScript(QString runId, QString script, QVariantList args)
{
    Q_EMIT runScript(runId, script, args);
}

void BackendHandler::onRunScriptModule(QString runId, QString modulePath, QString functionName,
                                       QVariantList args)
{
    Q_EMIT runScriptModule(runId, modulePath, functionName, args);
}

void BackendHandler::answerRun(const QString &runId, bool success)
{
    ScriptResult result;
    result.runId = runId;
    result.documentGraphAddress = QStringLiteral("0x0");
    if (success) {
        result.type = ScriptResult::Type::Success;
    } else {
        result.type = ScriptResult::Type::Error;
        result.error = noEngineMessage;
    }
    Q_EMIT scriptResult(result);
}

} // namespace zorv::backend
