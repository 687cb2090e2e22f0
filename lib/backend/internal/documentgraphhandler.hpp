#pragma once

// Applies one command to a document graph value and brings every vertex it affected
// through its processing states, state by state, until the whole graph is Finished. The
// script library's hooks run in the handler's own reduced engine; the per-vertex tasks
// run on the global thread pool (or inline without threads) and get values only; their
// results are folded into new graph values in the handler's thread.

#include "zorvbackend/backendtypes.hpp"

#include "zorvbase/data/usertables.hpp"
#include "vnstd/vnstdvector.hpp"
#include "zorvbase/graph/documentgraph.hpp"
#include "zorvbase/graph/graphnode.hpp"
#include "zorvbase/graph/processtype.hpp"
#include "zorvbase/graph/workstep.hpp"

#include "vnstd/vnexception.hpp"

#include <QObject>
#include <QString>
#include <QVariant>

#include <wobjectdefs.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vngeo::d3 {
class Assembly;
class PreBrep;
} // namespace vngeo::d3

namespace zorv::backend {

class RunTracker;
enum class ScriptHook : std::int32_t;

template <typename... PropertiesT>
class ScriptEngine;
class JsAssembly;
class JsBend;
class JsBrep;
class JsCamLaser;
class JsCamUtil;
class JsDocumentGraph;
class JsGeometryUtil;
class JsGraphNode;
class JsHttp;
class JsSharedData;
class JsTables;
class JsUtil;
class JsSettings;

class DocumentGraphHandler : public QObject
{
    W_OBJECT(DocumentGraphHandler)

public:
    // A new source of a vertex and the arc data of its arc into the vertex.
    struct SourceEntry
    {
        std::shared_ptr<GraphNode> node;
        ArcData arcData;
    };
    // The value of one per-vertex task.
    struct Result
    {
        // The vertex's node at launch; its id finds the vertex again, its state is the
        // state processed.
        std::shared_ptr<const GraphNode> node;
        // Derived from node: the state the vertex moves to and the result level reached.
        std::shared_ptr<GraphNode> newNode;
        // Whether sources replaces the vertex's sources.
        bool hasSources = false;
        std::vector<SourceEntry> sources;
    };
    // The result of one step of finalizing the pre-B-reps of an imported assembly: 0 kit
    // B-rep built, 1 one element processed, 2 finalized.
    struct FinalizeStepResult
    {
        std::shared_ptr<vngeo::d3::Assembly> assembly;
        std::shared_ptr<vngeo::d3::PreBrep> preBrep;
        std::int32_t step = 0;
    };
    // A process change of onChangeProcessId; the type is looked up by the script library.
    struct ProcessData
    {
        QString processId;
        bool forced = false;
    };
    using Engine = ScriptEngine<JsAssembly, JsBend, JsBrep, JsCamLaser, JsCamUtil, JsDocumentGraph, JsGeometryUtil,
                                JsGraphNode, JsHttp, JsSharedData, JsTables, JsUtil, JsSettings>;
    using GraphPointer = std::shared_ptr<const DocumentGraph>;

    // The handler lives in the thread that makes it, and is destroyed there whoever drops
    // its last reference: from another thread it goes with that thread's next deferred
    // deletions, so that no event of its own thread can reach it half destroyed.
    [[nodiscard]] static std::shared_ptr<DocumentGraphHandler>
    create(bool useThreads, bool profileCalls, const rowapi::AnyTables &internalTables,
           const rowapi::AnyTables &externalTables, const UserData &sharedData, ScriptLocations scriptLocations,
           QObject *parent);
    ~DocumentGraphHandler() override;

    void backgroundThreadChange(int diff) W_SIGNAL(backgroundThreadChange, diff)
    void documentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> documentGraph)
        W_SIGNAL(documentGraphChanged, documentGraph)
    void finished(bool success) W_SIGNAL(finished, success)
    void addResult(QString id, vnstd::vector<zorv::GraphNodeRootId> rootIds) W_SIGNAL(addResult, id, rootIds)
    void printFunctionCallProfile() W_SIGNAL(printFunctionCallProfile)

private:
    void internalTablesChanged(zorv::rowapi::AnyTables internalTables)
        W_SIGNAL(internalTablesChanged, internalTables)
    void externalTablesChanged(zorv::rowapi::AnyTables externalTables)
        W_SIGNAL(externalTablesChanged, externalTables)
    void sharedDataChanged(zorv::UserData data) W_SIGNAL(sharedDataChanged, data)
    void documentGraphChangedInternally(std::shared_ptr<const zorv::DocumentGraph> documentGraph)
        W_SIGNAL(documentGraphChangedInternally, documentGraph)

public:
    void onAddDocumentGraph(std::shared_ptr<const zorv::DocumentGraph> documentGraph, QString id);
    W_SLOT(onAddDocumentGraph)
    void onAddAssembly(std::shared_ptr<vngeo::d3::Assembly> assembly, QString id);
    W_SLOT(onAddAssembly)
    void onAddConstAssembly(std::shared_ptr<const vngeo::d3::Assembly> assembly);
    W_SLOT(onAddConstAssembly)
    void onAddConstAssemblyWithProcess(std::shared_ptr<const vngeo::d3::Assembly> assembly,
                                       zorv::ProcessType processType, QString id);
    W_SLOT(onAddConstAssemblyWithProcess)
    void onAddTwoDimRep(std::shared_ptr<const zorv::cam::TwoDimRepresentation> representation, double thickness,
                        QString name, QString id);
    W_SLOT(onAddTwoDimRep)
    void onAddGraphNode(std::shared_ptr<zorv::GraphNode> node);
    W_SLOT(onAddGraphNode)
    void onDeleteGraphNodes(vnstd::vector<zorv::GraphNodeId> nodeIds);
    W_SLOT(onDeleteGraphNodes)
    void onDeleteReducibleComponent(zorv::GraphNodeId nodeId);
    W_SLOT(onDeleteReducibleComponent)
    void onChangeInitialGraphNodeAttributes(zorv::GraphNodeId nodeId, zorv::InitialGraphNodeAttributes attributes);
    W_SLOT(onChangeInitialGraphNodeAttributes)
    void onChangeThickness(zorv::GraphNodeId nodeId, double thickness);
    W_SLOT(onChangeThickness)
    void onChangeArticleAttributes(zorv::GraphNodeId nodeId,
                                   std::shared_ptr<const zorv::ArticleAttributes> attributes);
    W_SLOT(onChangeArticleAttributes)
    void onChangeImportGraphNodeAttributes(
        vnstd::vector<std::pair<zorv::GraphNodeId, zorv::ImportGraphNodeAttributes>> attributes);
    W_SLOT(onChangeImportGraphNodeAttributes)
    void onChangeGraphData(zorv::GraphData data);
    W_SLOT(onChangeGraphData)
    void onAddArc(zorv::GraphNodeId source, zorv::GraphNodeId target);
    W_SLOT(onAddArc)
    void onAddArcs(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::GraphNodeId>> arcs);
    W_SLOT(onAddArcs)
    void onDeleteArc(zorv::GraphNodeId source, zorv::GraphNodeId target);
    W_SLOT(onDeleteArc)
    void onDeleteArcs(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::GraphNodeId>> arcs);
    W_SLOT(onDeleteArcs)
    void onAddAndDeleteArcs(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::GraphNodeId>> toAdd,
                            vnstd::vector<std::pair<zorv::GraphNodeId, zorv::GraphNodeId>> toDelete);
    W_SLOT(onAddAndDeleteArcs)
    void onInjectGraphNode(zorv::GraphNodeId source, zorv::GraphNodeId target, zorv::GraphNodeId injected);
    W_SLOT(onInjectGraphNode)
    void onChangeGraphNodeAttributes(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::GraphNodeAttributes>> attributes);
    W_SLOT(onChangeGraphNodeAttributes)
    void onChangeUserData(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::UserData>> userData);
    W_SLOT(onChangeUserData)
    void onChangeWorkStepSpecificData(
        vnstd::vector<std::pair<zorv::GraphNodeId, zorv::WorkStepSpecificData>> data);
    W_SLOT(onChangeWorkStepSpecificData)
    void onChangeProcessId(
        vnstd::vector<std::pair<zorv::GraphNodeId, zorv::backend::DocumentGraphHandler::ProcessData>> data);
    W_SLOT(onChangeProcessId)
    void onSetWorkStep(zorv::GraphNodeId nodeId, zorv::cam::WorkStep workStep);
    W_SLOT(onSetWorkStep)
    void onSetCommands(vnstd::vector<std::pair<zorv::GraphNodeId, vnstd::vector<zorv::cam::Command>>> commands);
    W_SLOT(onSetCommands)

private:
    void onDoneFuture(zorv::backend::DocumentGraphHandler::Result result);
    W_SLOT(onDoneFuture)
    void onDoneFinalizeStep(const zorv::backend::DocumentGraphHandler::FinalizeStepResult &result);
    W_SLOT(onDoneFinalizeStep)
    // Hands the finalized assembly to its continuation and ends its record.
    void completeFinalizing(const std::shared_ptr<vngeo::d3::Assembly> &assembly);
    // Runs the delivery of the launch numbered `launch` once those of every earlier launch
    // (task or finalizing) have run.
    void deliverInLaunchOrder(std::uint64_t launch, std::function<void()> delivery);

public:
    // The graph manipulator's entry: processes what in the graph is not Finished yet.
    void startProcessing(std::shared_ptr<const DocumentGraph> documentGraph);

    // ---- hooks (script thread only)
    // The hook's value; invalid for none, a missing module or a failed script.
    QVariant runScriptModule(ScriptHook hook, const QVariantList &args);
    [[nodiscard]] std::optional<QString> findModulePath(const QString &relativePath);
    // Runs mergeUserData with [toExtend, toMerge]; a value that is no map gives no data.
    UserData runMergeUserDataHook(const UserData &toExtend, const UserData &toMerge);

    [[nodiscard]] const GraphPointer &currentGraph() const { return graph; }
    [[nodiscard]] Engine *hookEngine() const { return engine; }
    // Puts the node at the vertex of a copy of the current graph and processes the copy.
    void replaceNode(vngraph::Vertex vertex, std::shared_ptr<const GraphNode> node);

protected:
    DocumentGraphHandler(bool useThreads, bool profileCalls, const rowapi::AnyTables &internalTables,
                         const rowapi::AnyTables &externalTables, const UserData &sharedData,
                         ScriptLocations scriptLocations, QObject *parent);

private:
    struct ModulePathCache;
    struct FinalizeStep;

    void processGraph(GraphPointer g);
    void continueProcessing();
    void scheduleReadyVertices();
    // True when a lowered graph was processed (which scheduled on it already).
    bool capProcessingStates();
    // Makes `next`, which has the current graph's vertices and arcs, current, keeping what
    // is known of their order.
    // `changed` lists the vertices whose nodes differ.
    void adoptSameStructure(GraphPointer next, const std::vector<vngraph::Vertex> &changed);
    // The tracker, mirroring the current graph value (made anew when it does not).
    RunTracker &trackedGraph();
    void launchFuture(vngraph::Vertex vertex, GraphNodeProcessingState state);
    void addRunningNode(GraphNodeId id);
    void removeRunningNode(GraphNodeId id);
    void applyCreateSourcesHookResult(const QVariant &value);
    void applyPostCreateWorkStepResult(vngraph::Vertex vertex, const QVariant &value);
    // The result of the task of vertex v (its vertex in the current graph).
    vngraph::Vertex completeResult(const Result &result, vngraph::Vertex v);
    // v is the vertex of `root` in g.
    vngraph::Vertex updateSources(DocumentGraph &g, vngraph::Vertex v, GraphNodeRootId root,
                                  std::vector<SourceEntry> entries);
    // Ends the run on a graph the handler cannot order (a cycle).
    void failRun(const char *function, const VNexception &error);
    // ---- commands
    // Starts a run on the command's new graph value.
    void processCommand(std::shared_ptr<const DocumentGraph> g);
    void refuseCommand();
    // The vertices of the ids in the current graph; none when one names no vertex.
    [[nodiscard]] std::optional<std::vector<vngraph::Vertex>> resolve(const std::vector<GraphNodeId> &ids) const;
    // Puts the nodes into their vertices of a copy and processes it; refused for none.
    void processReplacedNodes(const std::vector<vngraph::Vertex> &vertices, std::vector<NodePointer> &&nodes);

    // ---- imports and their finalizing
    using FinalizedFunction = std::function<void(std::shared_ptr<const vngeo::d3::Assembly>)>;
    // Finishes the PreBreps of the tree on the pool, then calls onFinalized with it (at once
    // when there is none).
    void initiateFinalizing(std::shared_ptr<vngeo::d3::Assembly> assembly, FinalizedFunction onFinalized);
    void startFinalizeStep(const std::shared_ptr<vngeo::d3::Assembly> &assembly,
                           const std::shared_ptr<vngeo::d3::PreBrep> &preBrep, std::int32_t step, int face);
    void addAssemblyNode(std::shared_ptr<const vngeo::d3::Assembly> assembly, const QString &id,
                         const std::optional<GraphNodeAttributes> &process);
    void addTwoDimRepNode(std::shared_ptr<const cam::TwoDimRepresentation> representation, const QString &id,
                          std::shared_ptr<const vngeo::d3::Assembly> assembly, double thickness);
    void applyThicknessChange(std::shared_ptr<const cam::TwoDimRepresentation> representation,
                              const NodePointer &node, std::shared_ptr<const vngeo::d3::Assembly> assembly,
                              double thickness);
    // Runs the project-name hook with the name; its value becomes the graph's user data.
    void applyProjectName(DocumentGraph &g, const std::string &name);

    bool useThreads;
    GraphPointer graph;
    Engine *engine;
    // The node ids of the tasks in flight (a set: every result looks its vertex up, and with
    // every vertex in flight a list made each pass cost the whole graph).
    std::unordered_set<std::uint32_t> runningNodes;
    ScriptLocations scriptLocations;
    std::vector<std::unique_ptr<FinalizeStep>> finalizeSteps;
    std::unique_ptr<ModulePathCache> modulePathCache;
    // The serial of the graph value whose vertices and arcs were last found free of cycles.
    std::uint64_t acyclicSerial = 0;
    // The current graph's states and ids between passes (see RunTracker).
    std::unique_ptr<RunTracker> tracker;
    // Whether the current run has reported finished already (one report per run).
    bool runEnded = false;
    // Launches of tasks and finalizings numbered in launch order, and the deliveries that
    // wait for earlier ones (deliverInLaunchOrder).
    std::uint64_t launches = 0;
    std::uint64_t nextDelivery = 0;
    std::map<std::uint64_t, std::function<void()>> heldDeliveries;
    bool delivering = false;
};

} // namespace zorv::backend

W_REGISTER_ARGTYPE(zorv::backend::DocumentGraphHandler::Result)
W_REGISTER_ARGTYPE(zorv::backend::DocumentGraphHandler::FinalizeStepResult)
W_REGISTER_ARGTYPE(zorv::backend::DocumentGraphHandler::ProcessData)
W_REGISTER_ARGTYPE(vnstd::vector<zorv::GraphNodeRootId>)
W_REGISTER_ARGTYPE(vnstd::vector<zorv::GraphNodeId>)
W_REGISTER_ARGTYPE(zorv::GraphNodeId)
W_REGISTER_ARGTYPE(zorv::GraphData)
W_REGISTER_ARGTYPE(zorv::InitialGraphNodeAttributes)
W_REGISTER_ARGTYPE(std::shared_ptr<const zorv::ArticleAttributes>)
W_REGISTER_ARGTYPE(std::shared_ptr<zorv::GraphNode>)
W_REGISTER_ARGTYPE(std::shared_ptr<vngeo::d3::Assembly>)
W_REGISTER_ARGTYPE(std::shared_ptr<const vngeo::d3::Assembly>)
W_REGISTER_ARGTYPE(std::shared_ptr<const zorv::cam::TwoDimRepresentation>)
W_REGISTER_ARGTYPE(zorv::ProcessType)
W_REGISTER_ARGTYPE(zorv::cam::WorkStep)
W_REGISTER_ARGTYPE(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::ImportGraphNodeAttributes>>)
W_REGISTER_ARGTYPE(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::GraphNodeId>>)
W_REGISTER_ARGTYPE(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::GraphNodeAttributes>>)
W_REGISTER_ARGTYPE(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::UserData>>)
W_REGISTER_ARGTYPE(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::WorkStepSpecificData>>)
W_REGISTER_ARGTYPE(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::backend::DocumentGraphHandler::ProcessData>>)
W_REGISTER_ARGTYPE(vnstd::vector<std::pair<zorv::GraphNodeId, vnstd::vector<zorv::cam::Command>>>)
