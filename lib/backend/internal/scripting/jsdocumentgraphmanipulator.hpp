#pragma once

#include "scripting/inputtype.hpp"
#include "scripting/jsbase.hpp"
#include "scripting/vertexobject.hpp"

#include "zorvbackend/backendtypes.hpp"
#include "documentgraphhandler.hpp"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace zorv::cam {
class TwoDimRepresentation;
} // namespace zorv::cam

namespace zorv::backend {

class UndoHistory;
struct AddInput;
struct AddResult;
template <zorv::InputType Type>
struct InputContent;
struct VertexWithProcessTypeData;

// The script object zorv.graphManipulator: changes of the document graph, with undo
// and redo. It never edits a graph itself: every change runs a new document graph
// handler on the working graph and takes the graph values that the handler reports.
// The method order of the meta-object is interface (signals, then slots, then the
// script functions); the handler's queued connections address the signals by index.
class JsDocumentGraphManipulator : public JsBase<JsDocumentGraphManipulator>
{
    W_OBJECT(JsDocumentGraphManipulator)

public:
    static constexpr std::string_view scriptName = "graphManipulator";

    JsDocumentGraphManipulator(ScriptReferencer **activeReferencer, CallProfile *callProfile,
                               QObject *parent = nullptr);
    ~JsDocumentGraphManipulator() override;

    using NodeIdPairs = vnstd::vector<std::pair<zorv::GraphNodeId, zorv::GraphNodeId>>;

    void backgroundThreadChange(int diff) ZORV_NATIVE_SIGNAL(backgroundThreadChange, diff)
    void documentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> documentGraph)
        ZORV_NATIVE_SIGNAL(documentGraphChanged, documentGraph)
    void undoPossible(bool possible) ZORV_NATIVE_SIGNAL(undoPossible, possible)
    void redoPossible(bool possible) ZORV_NATIVE_SIGNAL(redoPossible, possible)
    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

private:
    // The commands to the handler of the open scope (queued connections).
    void addDocumentGraph(std::shared_ptr<const zorv::DocumentGraph> documentGraph, QString id)
        W_SIGNAL(addDocumentGraph, documentGraph, id)
    void addAssembly(std::shared_ptr<vngeo::d3::Assembly> assembly, QString id) W_SIGNAL(addAssembly, assembly, id)
    void addConstAssemblySignal(std::shared_ptr<const vngeo::d3::Assembly> assembly)
        W_SIGNAL(addConstAssemblySignal, assembly)
    void addConstAssemblyWithProcessSignal(std::shared_ptr<const vngeo::d3::Assembly> assembly,
                                           zorv::ProcessType processType, QString processId)
        W_SIGNAL(addConstAssemblyWithProcessSignal, assembly, processType, processId)
    void addTwoDimRep(std::shared_ptr<const zorv::cam::TwoDimRepresentation> twoDimRep, double thickness, QString name,
                      QString id) W_SIGNAL(addTwoDimRep, twoDimRep, thickness, name, id)
    void changeImportGraphNodeAttributesSignal(
        vnstd::vector<std::pair<zorv::GraphNodeId, zorv::ImportGraphNodeAttributes>> vec)
        W_SIGNAL(changeImportGraphNodeAttributesSignal, vec)
    void initialGraphNodeAttributes(zorv::GraphNodeId id, zorv::InitialGraphNodeAttributes attr)
        W_SIGNAL(initialGraphNodeAttributes, id, attr)
    void changeNodeUserDataSignal(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::UserData>> gnd)
        W_SIGNAL(changeNodeUserDataSignal, gnd)
    void changeNodeWorkStepSpecificDataSignal(vnstd::vector<std::pair<zorv::GraphNodeId, zorv::WorkStepSpecificData>> gnd)
        W_SIGNAL(changeNodeWorkStepSpecificDataSignal, gnd)
    void articleAttributes(zorv::GraphNodeId id, std::shared_ptr<const zorv::ArticleAttributes> attr)
        W_SIGNAL(articleAttributes, id, attr)
    void addGraphNode(std::shared_ptr<zorv::GraphNode> graphNode) W_SIGNAL(addGraphNode, graphNode)
    void deleteGraphNodes(vnstd::vector<zorv::GraphNodeId> graphNodeIds) W_SIGNAL(deleteGraphNodes, graphNodeIds)
    void deleteReducibleGraphComponent(zorv::GraphNodeId graphNodeId)
        W_SIGNAL(deleteReducibleGraphComponent, graphNodeId)
    void changeProcessId(
        vnstd::vector<std::pair<zorv::GraphNodeId, zorv::backend::DocumentGraphHandler::ProcessData>> nodes)
        W_SIGNAL(changeProcessId, nodes)
    void injectGraphNode(zorv::GraphNodeId source, zorv::GraphNodeId target, zorv::GraphNodeId injection)
        W_SIGNAL(injectGraphNode, source, target, injection)
    void addArcSignal(zorv::GraphNodeId source, zorv::GraphNodeId target) W_SIGNAL(addArcSignal, source, target)
    void deleteArcSignal(zorv::GraphNodeId source, zorv::GraphNodeId target) W_SIGNAL(deleteArcSignal, source, target)
    void changeGraphDataSignal(zorv::GraphData graphData) W_SIGNAL(changeGraphDataSignal, graphData)
    void setCommandsSignal(vnstd::vector<std::pair<zorv::GraphNodeId, vnstd::vector<zorv::cam::Command>>> idsWithCommands)
        W_SIGNAL(setCommandsSignal, idsWithCommands)
    void setWorkStep(zorv::GraphNodeId id, zorv::cam::WorkStep workStep) W_SIGNAL(setWorkStep, id, workStep)
    void changeThickness(zorv::GraphNodeId id, double thickness) W_SIGNAL(changeThickness, id, thickness)
    void eventLoopQuit() W_SIGNAL(eventLoopQuit)

public:
    void onInternalTablesChanged(zorv::rowapi::AnyTables tables);
    W_SLOT(onInternalTablesChanged, W_Access::Private)
    void onExternalTablesChanged(zorv::rowapi::AnyTables tables);
    W_SLOT(onExternalTablesChanged, W_Access::Private)
    void onSharedDataChanged(zorv::UserData data);
    W_SLOT(onSharedDataChanged, W_Access::Private)

private:
    void onDocumentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> graph);
    W_SLOT(onDocumentGraphChanged, W_Access::Private)
    void onUndoPossible(bool possible);
    W_SLOT(onUndoPossible, W_Access::Private)
    void onRedoPossible(bool possible);
    W_SLOT(onRedoPossible, W_Access::Private)

public:
    // The script functions, in their meta-object order.
    QVariant clear();
    W_INVOKABLE(clear)
    QVariant add(QVariant inputs);
    W_INVOKABLE(add)
    QVariant addConstAssembly(QVariant assembly);
    W_INVOKABLE(addConstAssembly)
    QVariant addConstAssemblyWithProcess(QVariant assembly, QVariant processType, QVariant processId);
    W_INVOKABLE(addConstAssemblyWithProcess)
    QVariant undo();
    W_INVOKABLE(undo)
    QVariant redo();
    W_INVOKABLE(redo)
    QVariant clearUndoHistory();
    W_INVOKABLE(clearUndoHistory)
    QVariant maxHistorySize();
    W_INVOKABLE(maxHistorySize)
    QVariant setMaxHistorySize(QVariant size);
    W_INVOKABLE(setMaxHistorySize)
    QVariant changeImportMultiplicity(QVariant vertex, QVariant multiplicity);
    W_INVOKABLE(changeImportMultiplicity)
    QVariant changeImportMultiplicities(QVariant entries);
    W_INVOKABLE(changeImportMultiplicities)
    QVariant changeNodeThickness(QVariant vertex, QVariant thickness);
    W_INVOKABLE(changeNodeThickness)
    QVariant changeFlipSideUsage(QVariant vertex, QVariant flipSide);
    W_INVOKABLE(changeFlipSideUsage)
    QVariant changeBendCorrectionFlag(QVariant vertex, QVariant correctBends);
    W_INVOKABLE(changeBendCorrectionFlag)
    QVariant changeNodeUserData(QVariant vertex, QVariant userData);
    W_INVOKABLE(changeNodeUserData)
    QVariant changeNodesUserData(QVariant entries);
    W_INVOKABLE(changeNodesUserData)
    QVariant changeJoining(QVariant vertex, QVariant joining);
    W_INVOKABLE(changeJoining)
    QVariant changeDieChoiceMap(QVariant vertex, QVariant dieChoiceMap);
    W_INVOKABLE(changeDieChoiceMap)
    QVariant changeSheetFilter(QVariant vertex, QVariant sheetFilter);
    W_INVOKABLE(changeSheetFilter)
    QVariant changeArticleAttributes(QVariant vertex, QVariant attributes);
    W_INVOKABLE(changeArticleAttributes)
    QVariant deleteReducibleComponent(QVariant vertex);
    W_INVOKABLE(deleteReducibleComponent)
    QVariant createNode(QVariant processType, QVariant processId);
    W_INVOKABLE(createNode)
    QVariant createImportNode(QVariant processType, QVariant processId);
    W_INVOKABLE(createImportNode)
    QVariant deleteNode(QVariant vertex);
    W_INVOKABLE(deleteNode)
    QVariant deleteNodes(QVariant vertices);
    W_INVOKABLE(deleteNodes)
    QVariant changeProcess(QVariant vertex, QVariant processId, QVariant forced);
    W_INVOKABLE(changeProcess)
    QVariant changeNodesProcess(QVariant entries);
    W_INVOKABLE(changeNodesProcess)
    QVariant injectNode(QVariant sourceVertex, QVariant targetVertex, QVariant vertexToInject);
    W_INVOKABLE(injectNode)
    QVariant addArc(QVariant sourceVertex, QVariant targetVertex);
    W_INVOKABLE(addArc)
    QVariant deleteArc(QVariant sourceVertex, QVariant targetVertex);
    W_INVOKABLE(deleteArc)
    QVariant changeGraphUserData(QVariant userData);
    W_INVOKABLE(changeGraphUserData)
    QVariant setCommands(QVariant vertex, QVariant commands);
    W_INVOKABLE(setCommands)

    void setScriptLocations(zorv::ScriptLocations locations);
    [[nodiscard]] const zorv::ScriptLocations &scriptLocations() const { return locations; }
    [[nodiscard]] const zorv::UserData &sharedData() const { return userData; }
    [[nodiscard]] const std::shared_ptr<const zorv::DocumentGraph> &workingGraph() const { return documentGraph; }
    [[nodiscard]] UndoHistory &history() const { return *undoHistory; }

    // The node of a vertex object in the working graph: null (or the invalid id) when the
    // object names another graph value or no vertex.
    [[nodiscard]] std::shared_ptr<const zorv::GraphNode> nodeFromVertexObject(const VertexObject &vertex) const;
    [[nodiscard]] zorv::GraphNodeId nodeIdFromVertexObject(const VertexObject &vertex) const;

    // ---- the native functions behind the script functions
    // One command per usable input, one result per input (failures first, in input order,
    // then the handler's reports in their order).
    [[nodiscard]] std::vector<AddResult> addImpl(const std::vector<AddInput> &inputs);
    // The extruded contour of a layered input after the thickness and tolerance checks;
    // null (logged) when the input cannot be used.
    [[nodiscard]] static std::shared_ptr<vngeo::d3::Assembly>
    layeredAssembly(const InputContent<zorv::InputType::layered> &content);
    void clearImpl();
    bool undoImpl();
    bool redoImpl();
    bool setMaxHistorySizeImpl(int size);
    [[nodiscard]] VertexObject addNodeWrapper(zorv::ProcessType processType, const QString &processId, bool import);
    bool injectNodeImpl(const VertexObject &source, const VertexObject &target, const VertexObject &injection);
    bool addArcImpl(const VertexObject &source, const VertexObject &target);
    bool deleteArcImpl(const VertexObject &source, const VertexObject &target);
    bool deleteNodesImpl(const std::vector<VertexObject> &vertices);
    bool deleteReducibleComponentImpl(const VertexObject &vertex);
    bool changeGraphUserDataImpl(const zorv::UserData &data);
    bool changeNodesUserDataImpl(const std::vector<std::pair<VertexObject, zorv::UserData>> &entries);
    bool changeImportMultiplicitiesImpl(const std::vector<std::pair<VertexObject, std::int32_t>> &entries,
                                        std::string_view function);
    bool changeNodeThicknessImpl(const VertexObject &vertex, double thickness);
    bool changeInitialFlagImpl(const VertexObject &vertex, bool value, bool flipSide);
    // Refuses (logged, false) data of another work-step type than the node's.
    bool changeWorkStepSpecificDataImpl(const VertexObject &vertex, zorv::WorkStepSpecificData data,
                                        const char *function, const char *invalidText);
    bool setCommandsImpl(const VertexObject &vertex, const std::vector<zorv::cam::Command> &commands);
    bool changeArticleAttributesImpl(const VertexObject &vertex, const zorv::ArticleAttributes &attributes);
    // Only process ids that the process table allows for each node (or the empty id).
    bool changeNodesProcessImpl(const std::vector<VertexWithProcessTypeData> &entries);
    [[nodiscard]] AddResult addConstAssemblyImplImpl(const std::function<void()> &emitCommand);

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;
    // The scope names whose handler hooks are profiled ("<function>Impl").
    QStringList profileFunctions;

private:
    class ManipulationScope;

    // What the error of a process id that the node does not allow goes on with.
    [[nodiscard]] QString refusedProcessReason(const VertexWithProcessTypeData &entry, std::size_t index,
                                               std::size_t count,
                                               const std::vector<rowapi::Row<rowapi::Type::process>> &allowed);

    // Opens a scope named `name`, sends the command through `emitCommand` and waits for the
    // handler; the handler's success.
    bool runScope(const char *name, const std::function<void()> &emitCommand);

    zorv::rowapi::AnyTables internalTables;
    zorv::rowapi::AnyTables externalTables;
    // The process ids of created nodes that no process table held, each logged once.
    std::set<QString> unknownProcessIds;
    zorv::UserData userData;
    zorv::ScriptLocations locations;
    std::shared_ptr<const zorv::DocumentGraph> documentGraph;
    bool isUndoPossible = false;
    bool isRedoPossible = false;
    UndoHistory *undoHistory = nullptr;
};

} // namespace zorv::backend
