#pragma once

// Definitions of the script engine template; included only where an engine is
// instantiated.

#include "zorvbackend/runwatch.hpp"
#include "modulefiles.hpp"
#include "scriptrun.hpp"
#include "shortcalls.hpp"
#include "zorvbackend/scriptengine.hpp"

#include "zorvbase/graph/documentgraph.hpp"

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

#include "vnqtbase/fmtqt.hpp"
#include "vnstd/vnlog.hpp"

#include <QJSEngine>

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

#include <malloc.h>

#include <exception>
#include <iostream>
#include <new>
#include <type_traits>

W_OBJECT_IMPL_INLINE((zorv::backend::ScriptEngine<PropertiesT...>), template <typename... PropertiesT>)

namespace zorv::backend {

// The names of a module's exports that are functions, sorted.
[[nodiscard]] QStringList exportedFunctionNames(const QJSValue &module);

// The dotted names of every member below value, which is called name, at every level:
// functions, arrays and other values are named; objects are walked into (each once) and
// named only where they have nothing to name, since the names of their members begin
// with theirs. The members that every native object has (objectName, destroyed(),
// deleteLater() ...) are left out: they are the toolkit's, not the script API's.
[[nodiscard]] QStringList memberNames(const QJSValue &value, const QString &name);

template <typename... PropertiesT>
ScriptEngine<PropertiesT...>::ScriptEngine(bool useThreads, bool profile, QStringList profileFunctions,
                                           std::optional<zorv::ProgramVersion> programVersion, QObject *parent)
    : QObject(parent)
    , useThreads(useThreads)
    , profile(profile)
    , profileFunctions(std::move(profileFunctions))
    , programVersion(programVersion)
{
    environment = new JsZorvEnvironment(&activeReferencer, &callProfile, this);
    environment->setObjectName(QStringLiteral("zorv"));
    connect(environment, &JsZorvEnvironment::throwErrorSignal, this, &ScriptEngine::onThrowError);
    connect(environment, &JsZorvEnvironment::quitSignal, this, &ScriptEngine::quit);
    environment->programVersion = this->programVersion;
    environment->profile = this->profile;

    (createScriptObject<PropertiesT>(), ...);
    startJavaScriptEngine();
    connect(this, &ScriptEngine::documentGraphChanged, this,
            [this](const std::shared_ptr<const zorv::DocumentGraph> &graph) { documentGraph = graph; });
}

template <typename... PropertiesT>
void ScriptEngine<PropertiesT...>::startJavaScriptEngine()
{
    // A new engine is made whole: it is started when a run (an outer one, or the run that
    // it replaces) may already have passed its memory ceiling.
    const UnrefusableAllocations whole;
    jsEngine = new QJSEngine(this);
    jsEngine->installExtensions(QJSEngine::ConsoleExtension);
    replaceUnsafeBuiltins(jsEngine);
    pageAnchor = jsEngine->globalObject();
    QJSValue zorv = scriptObjectValue(jsEngine, environment);
    for (const auto &[name, object] : scriptObjects) {
        registerObject(zorv, name, jsEngine, object);
    }
    jsEngine->globalObject().setProperty(QStringLiteral("zorv"), zorv);
}

template <typename... PropertiesT>
void ScriptEngine<PropertiesT...>::restartJavaScriptEngine()
{
    SPDLOG_WARN("The script engine starts afresh: modules are loaded anew, and what they held is gone");
    pageAnchor = QJSValue();
    importedModules.clear();
    moduleFiles.clear();
    delete jsEngine;
    startJavaScriptEngine();
}

template <typename... PropertiesT>
ScriptEngine<PropertiesT...>::~ScriptEngine() = default;

template <typename... PropertiesT>
template <typename T>
void ScriptEngine<PropertiesT...>::createScriptObject()
{
    T &o = *new T(&activeReferencer, &callProfile, this);
    o.setObjectName(QStringLiteral("zorv.") + QString::fromUtf8(T::scriptName.data(), static_cast<int>(T::scriptName.size())));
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
    scriptObjects.emplace_back(T::scriptName, &o);
}

template <typename... PropertiesT>
template <typename Run>
zorv::ScriptResult ScriptEngine<PropertiesT...>::watchedRun(const QString &runId, Run &&run)
{
    jsEngine->setInterrupted(false);
    zorv::ScriptResult result;
    RunStop stop = RunStop::none;
    bool endedInside = false;
    std::optional<std::chrono::milliseconds> allowed;
    // What the JavaScript engine threw; only the outermost run may replace the engine, so
    // a run inside another one hands it on.
    std::optional<QString> engineFailure;
    bool allocationFailed = false;
    ++runDepth;
    {
        const WatchedRun watch(jsEngine, this, runDeadline);
        try {
            const RefusableAllocations refused(watch);
            result = run();
        } catch (const std::bad_alloc &) {
            allocationFailed = true;
        } catch (const std::exception &e) {
            engineFailure = QStringLiteral("the script engine failed (%1), and the run was stopped")
                                .arg(QString::fromUtf8(e.what()));
        } catch (...) {
            engineFailure = QStringLiteral("the script engine failed, and the run was stopped");
        }
        stop = watch.stop();
        endedInside = watch.endedByInnerRun();
        allowed = watch.allowedTime();
        // A run inside another one (a hook in an engine of its own) that was stopped or
        // ran out of memory ends the outer run for the same cause: an allocation that
        // failed, or one of the engine's mappings refused at the memory ceiling (which
        // stopped the run for its memory).
        if (allocationFailed) {
            stop = stop == RunStop::memory ? RunStop::memory : RunStop::allocation;
            watch.endOuterRuns(stop);
        } else if (stop != RunStop::none && result.type != zorv::ScriptResult::Type::Success) {
            watch.endOuterRuns(stop);
        }
    }
    --runDepth;
    if ((engineFailure || allocationFailed) && runDepth > 0) {
        throw std::bad_alloc();
    }
    const auto stopped = [&](const QString &text) {
        SPDLOG_ERROR("[js]: {}", text);
        zorv::ScriptResult failed;
        failed.type = zorv::ScriptResult::Type::Error;
        failed.runId = runId;
        failed.error = text;
        failed.documentGraphAddress = documentGraphAddress();
        return failed;
    };
    const bool failed = result.type != zorv::ScriptResult::Type::Success || endedInside;
    const bool outOfMemory = stop == RunStop::memory || stop == RunStop::allocation;
    if (engineFailure || allocationFailed || (outOfMemory && failed)) {
        result = stopped(engineFailure.value_or(
            stop == RunStop::allocation
                ? QStringLiteral("out of memory: an allocation failed, and the run was stopped")
                : QStringLiteral("out of memory: the program's memory passed its ceiling of %1 MiB, and the run was stopped")
                      .arg(memoryCeiling() >> 20)));
        // An allocation refused inside the engine threw through the engine's own frames and
        // left it half way through its work (see mmap in runwatch.cpp): it is not used again.
        restartJavaScriptEngine();
        // What the script held goes back to the system, not only to the allocator.
        ::malloc_trim(0);
    } else if (stop == RunStop::deadline && failed) {
        result = stopped(QStringLiteral("deadline passed: the run took longer than %1 s, and was stopped")
                             .arg(static_cast<double>(allowed.value_or(std::chrono::milliseconds(0)).count()) / 1000.0));
    }
    return result;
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
    zorv::ScriptResult result = watchedRun(runId, [&] {
        const RunOutcome evaluated = evaluateText(jsEngine, script, runId);
        const QJSValue &value = evaluated.value;
        if (value.isCallable() && !evaluated.thrown) {
            const RunOutcome called = callFunction(jsEngine, value, processArgumentList(jsEngine, args));
            return processResult(jsEngine, runId,
                                 namedShortCall(jsEngine, called, args.isEmpty() ? script : QString(), script, runId),
                                 documentGraphAddress());
        }
        if (args.isEmpty() || evaluated.thrown) {
            // Only a syntax error at the very end of the text means that the text is
            // unfinished; an error that the running text throws never does.
            const bool incomplete = !evaluated.thrown && isIncompleteError(value)
                                    && errorIsAtEndOfText(jsEngine, value, script, runId);
            return processResult(jsEngine, runId, namedShortCall(jsEngine, evaluated, {}, script, runId),
                                 documentGraphAddress(), incomplete);
        }
        zorv::ScriptResult invalid;
        invalid.type = zorv::ScriptResult::Type::ScriptInvalid;
        invalid.runId = runId;
        invalid.error = QStringLiteral("Arguments provided but script is not callable");
        return invalid;
    });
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
    // A module whose files changed since it was loaded is loaded anew, as a program started
    // now would load it. The JavaScript engine keeps every module it has loaded, so only a
    // fresh engine reads one again; a run inside a run cannot replace the engine it runs in.
    if (const auto files = moduleFiles.constFind(modulePath); files != moduleFiles.constEnd() && runDepth == 0) {
        if (const QString changed = files->changedFile(); !changed.isEmpty()) {
            SPDLOG_INFO("ScriptEngine: \"{}\" changed since the module \"{}\" was loaded",
                        vnlog::escaped(changed.toStdString()), vnlog::escaped(modulePath.toStdString()));
            restartJavaScriptEngine();
        }
    }
    return watchedRun(runId, [&] {
        const auto known = importedModules.constFind(modulePath);
        if (known == importedModules.constEnd() && !moduleFiles.contains(modulePath)) {
            moduleFiles.insert(modulePath, ModuleFiles::read(modulePath));
        }
        const QJSValue module = known != importedModules.constEnd() ? *known : jsEngine->importModule(modulePath);
        if (known == importedModules.constEnd() && !module.isError() && module.isObject()) {
            importedModules.insert(modulePath, module);
        }
        QJSValue function = module.property(functionName);
        if (function.isCallable()) {
            const RunOutcome called = callFunction(jsEngine, function, processArgumentList(jsEngine, args));
            return processResult(jsEngine, runId, namedShortCall(jsEngine, called, {}, {}, {}),
                                 documentGraphAddress());
        }
        // Both names may come from a request: they are logged escaped.
        SPDLOG_ERROR("ScriptEngine: Cannot call function \"{}\" in module \"{}\": {}",
                     vnlog::escaped(functionName.toStdString()), vnlog::escaped(modulePath.toStdString()),
                     module.toString());
        zorv::ScriptResult result;
        result.functionMissing = !module.isError();
        if (result.functionMissing) {
            const QStringList functions = exportedFunctionNames(module);
            SPDLOG_ERROR("ScriptEngine: The module \"{}\" has no function \"{}\"; {}",
                         vnlog::escaped(modulePath.toStdString()), vnlog::escaped(functionName.toStdString()),
                         functions.isEmpty() ? QStringLiteral("it exports no function")
                                             : QStringLiteral("its functions: ") + functions.join(QStringLiteral(", ")));
        }
        result.type = zorv::ScriptResult::Type::ModuleInvalid;
        result.runId = runId;
        result.error = QStringLiteral("Function <") + functionName + QStringLiteral("> not found in module <")
                       + modulePath + QStringLiteral(">.");
        result.documentGraphAddress = documentGraphAddress();
        return result;
    });
}

template <typename... PropertiesT>
QStringList ScriptEngine<PropertiesT...>::scriptNames() const
{
    return memberNames(jsEngine->globalObject().property(QStringLiteral("zorv")), QStringLiteral("zorv"));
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
    interruptWatchedRun(this);
}

template <typename... PropertiesT>
void ScriptEngine<PropertiesT...>::onThrowError(QString message)
{
    SPDLOG_ERROR("[js]: {}", message);
    jsEngine->throwError(message);
}

} // namespace zorv::backend
