#pragma once

// Definitions of the script engine template; included only where an engine is
// instantiated.

#include "scriptengine.hpp"
#include "scriptrun.hpp"

#include <graph/documentgraph.hpp>

#include "scripting/jsassembly.hpp"
#include "scripting/jsbend.hpp"
#include "scripting/jsbrep.hpp"
#include "scripting/jscamlaser.hpp"
#include "scripting/jscamutil.hpp"
#include "scripting/jsclassifier.hpp"
#include "scripting/jsdocumentcreator.hpp"
#include "scripting/jsdocumentgraph.hpp"
#include "scripting/jsdocumentgraphmanipulator.hpp"
#include "scripting/jsfilesystem.hpp"
#include "scripting/jsgeometryutil.hpp"
#include "scripting/jsgraphnode.hpp"
#include "scripting/jshttp.hpp"
#include "scripting/jsinternal.hpp"
#include "scripting/jslocale.hpp"
#include "scripting/jsnest2.hpp"
#include "scripting/jsnest3.hpp"
#include "scripting/jssettings.hpp"
#include "scripting/jsshareddata.hpp"
#include "scripting/jssql.hpp"
#include "scripting/jstables.hpp"
#include "scripting/jsui.hpp"
#include "scripting/jsutil.hpp"
#include "scripting/jszorvenvironment.hpp"

#include <fmtqt.hpp>
#include <vnlog.hpp>

#include <QJSEngine>

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

#include <iostream>
#include <type_traits>

W_OBJECT_IMPL_INLINE((zorv::backend::ScriptEngine<PropertiesT...>), template <typename... PropertiesT>)

namespace zorv::backend {

template <typename... PropertiesT>
ScriptEngine<PropertiesT...>::ScriptEngine(bool useThreads, bool profile, QStringList profileFunctions,
                                           std::optional<zorv::ProgramVersion> programVersion, QObject *parent)
    : QObject(parent)
    , jsEngine(new QJSEngine(this))
    , pageAnchor(jsEngine->globalObject())
    , useThreads(useThreads)
    , profile(profile)
    , profileFunctions(std::move(profileFunctions))
    , programVersion(programVersion)
{
    auto *environment = new JsZorvEnvironment(&activeReferencer, &callProfile, this);
    connect(environment, &JsZorvEnvironment::throwErrorSignal, this, &ScriptEngine::onThrowError);
    connect(environment, &JsZorvEnvironment::quitSignal, this, &ScriptEngine::quit);
    environment->programVersion = this->programVersion;
    environment->profile = this->profile;

    QJSValue zorv = jsEngine->newQObject(environment);
    (createScriptObject<PropertiesT>(zorv), ...);
    jsEngine->installExtensions(QJSEngine::ConsoleExtension);
    jsEngine->globalObject().setProperty(QStringLiteral("zorv"), zorv);
    connect(this, &ScriptEngine::documentGraphChanged, this,
            [this](const std::shared_ptr<const zorv::DocumentGraph> &graph) { documentGraph = graph; });
}

template <typename... PropertiesT>
ScriptEngine<PropertiesT...>::~ScriptEngine() = default;

template <typename... PropertiesT>
template <typename T>
void ScriptEngine<PropertiesT...>::createScriptObject(QJSValue &zorv)
{
    auto object = std::make_unique<T>(&activeReferencer, &callProfile, this);
    T &o = *object;
    if constexpr (std::is_same_v<T, JsAssembly> || std::is_same_v<T, JsGeometryUtil> || std::is_same_v<T, JsNest2>
                  || std::is_same_v<T, JsNest3> || std::is_same_v<T, JsUi> || std::is_same_v<T, JsGraphNode>) {
        o.useThreads = useThreads;
    }
    if constexpr (std::is_same_v<T, JsDocumentGraph>) {
        connect(this, &ScriptEngine::documentGraphChanged, &o, &JsDocumentGraph::onDocumentGraphChanged);
    } else if constexpr (std::is_same_v<T, JsGraphNode>) {
        connect(this, &ScriptEngine::documentGraphChanged, &o, &JsGraphNode::onDocumentGraphChanged);
        connect(this, &ScriptEngine::internalTablesChanged, &o, &JsGraphNode::onInternalTablesChanged);
    } else if constexpr (std::is_same_v<T, JsDocumentGraphManipulator>) {
        connect(&o, &T::undoPossible, this, &ScriptEngine::undoPossible);
        connect(&o, &T::redoPossible, this, &ScriptEngine::redoPossible);
        connect(&o, &T::documentGraphChanged, this, &ScriptEngine::documentGraphChanged);
        connect(&o, &T::backgroundThreadChange, this, &ScriptEngine::backgroundThreadChange);
        connect(this, &ScriptEngine::internalTablesChanged, &o, &T::onInternalTablesChanged);
        connect(this, &ScriptEngine::externalTablesChanged, &o, &T::onExternalTablesChanged);
        connect(this, &ScriptEngine::scriptLocationsChanged, &o, &T::setScriptLocations);
        connect(this, &ScriptEngine::sharedDataChanged, &o, &T::onSharedDataChanged);
        o.useThreads = useThreads;
        for (const QString &function : profileFunctions) {
            o.profileFunctions.append(function + QStringLiteral("Impl"));
        }
    } else if constexpr (std::is_same_v<T, JsInternal>) {
        connect(&o, &T::guiData, this, &ScriptEngine::guiData);
    } else if constexpr (std::is_same_v<T, JsSharedData>) {
        connect(&o, &T::writeSignal, this, &ScriptEngine::sharedDataChanged);
        connect(this, &ScriptEngine::setCommandLineArguments, &o, &T::onSetCommandLineArguments);
        connect(
            this, &ScriptEngine::sharedDataChanged, this, [&o](const zorv::UserData &data) { o.userData = data; },
            Qt::DirectConnection);
    } else if constexpr (std::is_same_v<T, JsTables>) {
        connect(&o, &T::setDatabaseTables, this, &ScriptEngine::setDatabaseTables);
        connect(&o, &T::internalTablesChanged, this, &ScriptEngine::internalTablesChanged);
        connect(&o, &T::externalTablesChanged, this, &ScriptEngine::externalTablesChanged);
        connect(this, &ScriptEngine::databaseTablesChanged, &o, &T::onDatabaseTablesChanged);
        connect(this, &ScriptEngine::internalTablesChanged, &o, &T::onInternalTablesChanged);
        connect(this, &ScriptEngine::externalTablesChanged, &o, &T::onExternalTablesChanged);
        connect(this, &ScriptEngine::databasePermissionsChanged, &o, &T::onDatabasePermissionsChanged);
    } else if constexpr (std::is_same_v<T, JsUi>) {
        connect(&o, &T::userInputRequest, this, &ScriptEngine::userInputRequest);
    }
    o.profile = profile;
    connect(&o, &T::throwErrorSignal, this, &ScriptEngine::onThrowError);
    registerObject(zorv, T::scriptName, jsEngine, std::move(object));
}

template <typename... PropertiesT>
QString ScriptEngine<PropertiesT...>::documentGraphAddress() const
{
    return zorv::graphKey(documentGraph);
}

template <typename... PropertiesT>
void ScriptEngine<PropertiesT...>::onRunScript(QString runId, QString script, QVariantList args)
{
    // Handles returned by one text run stay valid until the next one starts, as for
    // module runs: a long-running server must not keep every handle it ever gave out.
    textRunReferencer.clear();
    activeReferencer = &textRunReferencer;
    jsEngine->setInterrupted(false);
    const RunOutcome evaluated = evaluateText(jsEngine, script, runId);
    const QJSValue &value = evaluated.value;
    zorv::ScriptResult result;
    if (value.isCallable() && !evaluated.thrown) {
        result = processResult(jsEngine, runId, callFunction(jsEngine, value, processArgumentList(jsEngine, args)),
                               documentGraphAddress());
    } else if (args.isEmpty() || evaluated.thrown) {
        // Only a syntax error at the very end of the text means that the text is unfinished;
        // an error that the running text throws never does.
        const bool incomplete = !evaluated.thrown && isIncompleteError(value)
                                && errorIsAtEndOfText(jsEngine, value, script, runId);
        result = processResult(jsEngine, runId, evaluated, documentGraphAddress(), incomplete);
    } else {
        result.type = zorv::ScriptResult::Type::ScriptInvalid;
        result.runId = runId;
        result.error = QStringLiteral("Arguments provided but script is not callable");
    }
    result.documentGraphAddress = documentGraphAddress();
    Q_EMIT scriptResult(result);
}

template <typename... PropertiesT>
zorv::ScriptResult ScriptEngine<PropertiesT...>::runScriptModule(const QString &runId, const QString &modulePath,
                                                                  const QString &functionName,
                                                                  const QVariantList &args)
{
    moduleRunReferencer.clear();
    activeReferencer = &moduleRunReferencer;
    jsEngine->setInterrupted(false);
    const QJSValue module = jsEngine->importModule(modulePath);
    QJSValue function = module.property(functionName);
    if (function.isCallable()) {
        return processResult(jsEngine, runId, callFunction(jsEngine, function, processArgumentList(jsEngine, args)),
                             documentGraphAddress());
    }
    // Both names may come from a request: they are logged escaped.
    SPDLOG_ERROR("ScriptEngine: Cannot call function \"{}\" in module \"{}\": {}",
                 vnlog::escaped(functionName.toStdString()), vnlog::escaped(modulePath.toStdString()),
                 module.toString());
    zorv::ScriptResult result;
    result.type = zorv::ScriptResult::Type::ModuleInvalid;
    result.runId = runId;
    result.error = QStringLiteral("Function <") + functionName + QStringLiteral("> not found in module <") + modulePath
                   + QStringLiteral(">.");
    result.documentGraphAddress = documentGraphAddress();
    return result;
}

template <typename... PropertiesT>
void ScriptEngine<PropertiesT...>::onRunScriptModule(QString runId, QString modulePath, QString functionName,
                                                     QVariantList args)
{
    Q_EMIT scriptResult(runScriptModule(runId, modulePath, functionName, args));
}

template <typename... PropertiesT>
void ScriptEngine<PropertiesT...>::onDatabaseTablesChanged(zorv::rowapi::AnyTables anyTables,
                                                           zorv::DbStateMap dbStateMap)
{
    Q_EMIT databaseTablesChanged(std::move(anyTables), std::move(dbStateMap));
}

template <typename... PropertiesT>
void ScriptEngine<PropertiesT...>::onPrintFunctionCallProfile()
{
    if (callProfile.empty()) {
        return;
    }
    std::clog << "Function call profile of invokables:\n" << functionCallProfileReport(callProfile) << std::flush;
}

template <typename... PropertiesT>
void ScriptEngine<PropertiesT...>::interruptRun()
{
    jsEngine->setInterrupted(true);
}

template <typename... PropertiesT>
void ScriptEngine<PropertiesT...>::onThrowError(QString message)
{
    SPDLOG_ERROR("[js]: {}", message);
    jsEngine->throwError(message);
}

} // namespace zorv::backend
