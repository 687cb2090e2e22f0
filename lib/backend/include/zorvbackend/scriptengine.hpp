#pragma once

#include "zorvbackend/backendtypes.hpp"
#include "zorvbackend/callprofile.hpp"
#include "zorvbackend/scripting/scriptreferencer.hpp"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <wobjectdefs.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class QJSEngine;

namespace zorv::backend {

// The native stack of the thread that runs scripts. The engine bounds the recursion of
// script functions by a count of calls (1234 in Qt 5.15, whatever the stack holds) and
// never looks at the native stack, so its thread's stack must hold that many calls and the
// native recursion of its built-ins beyond them, whatever stack limit the program was
// started with (ulimit -s). The same size as the engine's stack of script values.
inline constexpr unsigned scriptStackBytes = 64u << 20;

class JsAssembly;
class JsBend;
class JsBrep;
class JsCamLaser;
class JsCamUtil;
class JsClassifier;
class JsDocumentCreator;
class JsDocumentGraph;
class JsDocumentGraphManipulator;
class JsFileSystem;
class JsGeometryUtil;
class JsGraphNode;
class JsHttp;
class JsInternal;
class JsLocale;
class JsNest2;
class JsNest3;
class JsSettings;
class JsSharedData;
class JsSql;
class JsTables;
class JsUi;
class JsUtil;
class JsZorvEnvironment;
class ModuleFiles;

// Owns the JavaScript engine and the script API: the global object zorv with one script
// object per class in PropertiesT, created in that order. Runs script texts and module
// functions and reports each run as one ScriptResult.
template <typename... PropertiesT>
class ScriptEngine : public QObject
{
    W_OBJECT(ScriptEngine)

public:
    ScriptEngine(bool useThreads, bool profile, QStringList profileFunctions,
                 std::optional<zorv::ProgramVersion> programVersion, QObject *parent = nullptr);
    ~ScriptEngine() override;

    void backgroundThreadChange(int diff) W_SIGNAL(backgroundThreadChange, diff)
    void documentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> documentGraph)
        W_SIGNAL(documentGraphChanged, documentGraph)
    void scriptResult(zorv::ScriptResult result) W_SIGNAL(scriptResult, result)
    void setCommandLineArguments(QStringList positionalArguments, QStringList scriptArgs)
        W_SIGNAL(setCommandLineArguments, positionalArguments, scriptArgs)
    void scriptLocationsChanged(zorv::ScriptLocations scriptLocations)
        W_SIGNAL(scriptLocationsChanged, scriptLocations)
    void undoPossible(bool possible) W_SIGNAL(undoPossible, possible)
    void redoPossible(bool possible) W_SIGNAL(redoPossible, possible)
    void userInputRequest(zorv::api::ui::WidgetConfig config, std::optional<zorv::api::ui::WidgetResult> *resultOpt,
                          QMutex *mutex, QWaitCondition *waitCondition)
        W_SIGNAL(userInputRequest, config, resultOpt, mutex, waitCondition)
    void databaseTablesChanged(zorv::rowapi::AnyTables anyTables, zorv::DbStateMap dbStateMap)
        W_SIGNAL(databaseTablesChanged, anyTables, dbStateMap)
    void databasePermissionsChanged(zorv::DatabasePermissions permissions)
        W_SIGNAL(databasePermissionsChanged, permissions)
    void sharedDataChanged(zorv::UserData data) W_SIGNAL(sharedDataChanged, data)
    void internalTablesChanged(zorv::rowapi::AnyTables internalTables) W_SIGNAL(internalTablesChanged, internalTables)
    void externalTablesChanged(zorv::rowapi::AnyTables externalTables) W_SIGNAL(externalTablesChanged, externalTables)
    void setDatabaseTables(zorv::rowapi::AnyTables anyTables) W_SIGNAL(setDatabaseTables, anyTables)
    void quit() W_SIGNAL(quit)
    void guiData(zorv::api::internal::GuiData gd) W_SIGNAL(guiData, gd)

    void onRunScript(QString runId, QString script, QVariantList args);
    W_SLOT(onRunScript)
    void onRunScriptModule(QString runId, QString modulePath, QString functionName, QVariantList args);
    W_SLOT(onRunScriptModule)
    void onDatabaseTablesChanged(zorv::rowapi::AnyTables anyTables, zorv::DbStateMap dbStateMap);
    W_SLOT(onDatabaseTablesChanged)
    void onPrintFunctionCallProfile();
    W_SLOT(onPrintFunctionCallProfile)

private:
    void onThrowError(QString message);
    W_SLOT(onThrowError)

public:
    // Calls one exported function of a module; the module path is used as given.
    [[nodiscard]] zorv::ScriptResult runScriptModule(const QString &runId, const QString &modulePath,
                                                     const QString &functionName, const QVariantList &args);

    // The dotted names of everything below zorv, functions included, as scripts see them
    // now ("zorv.version", "zorv.io.fs.readFile"; an object that holds members is named by
    // theirs). Call it in the engine's thread, between runs.
    [[nodiscard]] QStringList scriptNames() const;

    // Stops the script that runs now, from any thread: it ends with an Error result. The
    // next run starts uninterrupted.
    void interruptRun();

    // The time each run may take from now on before it is stopped with an Error result;
    // nothing for no limit (the default). Set in the engine's thread, or before its first
    // run.
    void setRunDeadline(std::optional<std::chrono::milliseconds> deadline) { runDeadline = deadline; }

    [[nodiscard]] QJSEngine *javaScriptEngine() const { return jsEngine; }
    [[nodiscard]] const CallProfile &functionCallProfile() const { return callProfile; }
    [[nodiscard]] ScriptReferencer *currentReferencer() const { return activeReferencer; }
    [[nodiscard]] const std::shared_ptr<const zorv::DocumentGraph> &currentDocumentGraph() const
    {
        return documentGraph;
    }

private:
    template <typename T>
    void createScriptObject();
    // A JavaScript engine with the global object zorv over the script objects.
    void startJavaScriptEngine();
    // Replaces the JavaScript engine by a fresh one, which loads every module anew.
    void restartJavaScriptEngine();
    // Puts the run under watch (memory ceiling, deadline, interruption) and turns a stop
    // into its Error result. A run that runs out of memory leaves a fresh JavaScript
    // engine behind: the old one may hold what the script kept, and an allocation that
    // failed inside it leaves it unusable.
    template <typename Run>
    [[nodiscard]] zorv::ScriptResult watchedRun(const QString &runId, Run &&run);
    [[nodiscard]] QString documentGraphAddress() const;

    QJSEngine *jsEngine = nullptr;
    JsZorvEnvironment *environment = nullptr;
    // The script objects under their dotted names below zorv, in order of creation.
    std::vector<std::pair<std::string_view, QObject *>> scriptObjects;
    std::optional<std::chrono::milliseconds> runDeadline;
    int runDepth = 0; // runs of this engine under way, one inside the other
    // A value that lives as long as the engine. The engine keeps the native handles of
    // script values in pages that it unmaps once they are empty; without a long-lived
    // value every run mapped and unmapped a page, and each unmap stalls every thread of
    // the process for a flush of its address translations.
    QJSValue pageAnchor;
    // The modules that runs have imported, by the path they were asked for under. The
    // engine keeps a module it has loaded for its lifetime all the same; kept here, a run
    // of an imported module finds it without the engine's lookup of the file's canonical
    // path, which asks the file system for every folder on the way.
    QHash<QString, QJSValue> importedModules;
    // The files that each module path was loaded from, as they were then, whether the
    // import succeeded or not (the JavaScript engine keeps a module that failed to run).
    QHash<QString, ModuleFiles> moduleFiles;
    bool useThreads;
    bool profile;
    QStringList profileFunctions;
    std::optional<zorv::ProgramVersion> programVersion;
    ScriptReferencer textRunReferencer;
    ScriptReferencer moduleRunReferencer;
    ScriptReferencer *activeReferencer = nullptr;
    CallProfile callProfile;
    std::shared_ptr<const zorv::DocumentGraph> documentGraph;
};

// The engine of the script thread, with the whole script API.
using MainScriptEngine =
    ScriptEngine<JsAssembly, JsBend, JsBrep, JsCamLaser, JsCamUtil, JsClassifier, JsDocumentCreator, JsDocumentGraph,
                 JsDocumentGraphManipulator, JsFileSystem, JsGeometryUtil, JsGraphNode, JsHttp, JsInternal, JsLocale,
                 JsNest2, JsNest3, JsSettings, JsSharedData, JsSql, JsTables, JsUi, JsUtil>;

extern template class ScriptEngine<JsAssembly, JsBend, JsBrep, JsCamLaser, JsCamUtil, JsClassifier, JsDocumentCreator,
                                   JsDocumentGraph, JsDocumentGraphManipulator, JsFileSystem, JsGeometryUtil,
                                   JsGraphNode, JsHttp, JsInternal, JsLocale, JsNest2, JsNest3, JsSettings,
                                   JsSharedData, JsSql, JsTables, JsUi, JsUtil>;

// Puts an object into the script-side tree below parent under a dotted name, creating
// plain objects for the inner levels ("io.net.http": io, then net) where missing, as
// scriptObjectValue makes it.
void registerObject(QJSValue &parent, std::string_view dottedName, QJSEngine *engine, QObject *object);

// The script value of a script object. The object keeps its owner: the script side never
// deletes it (its destroy() is refused). Where a script turns it into a text (String(),
// a template, the engine's TypeError of a missing function) it reads as its objectName,
// the object's path from the global object ("zorv.graph"), not as its class and address.
QJSValue scriptObjectValue(QJSEngine *engine, QObject *object);

} // namespace zorv::backend
