#pragma once

#include "scripting/jsbase.hpp"
#include "scripting/measurementscene.hpp"
#include "scripting/vertexobject.hpp"

#include "zorvbackend/backendtypes.hpp"

#include "zorvbase/graph/graphnode.hpp"

#include <QVariant>

#include <cereal/cereal.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "vnstd/vnstdvector.hpp"

namespace vnqtbase {
template <typename T>
class Future;
} // namespace vnqtbase

namespace vngeo::d2 {
struct InnerOuterPolygon;
} // namespace vngeo::d2

namespace vngeo::d3 {
struct Camera3;
} // namespace vngeo::d3

namespace vncad::bendgraph {
struct Bend;
} // namespace vncad::bendgraph

namespace zorv::api {

// The script forms of the two node identifiers: {"graphNodeId": n}, {"graphNodeRootId": n}.
struct GraphNodeIdObject
{
    GraphNodeId graphNodeId;
};
struct GraphNodeRootIdObject
{
    GraphNodeRootId graphNodeRootId;
};

// No class versions: the objects are written and read as they stand.
template <typename Archive>
void save(Archive &ar, const GraphNodeIdObject &id)
{
    ar(cereal::make_nvp("graphNodeId", id.graphNodeId.value()));
}
template <typename Archive>
void load(Archive &ar, GraphNodeIdObject &id)
{
    std::uint32_t value = 0;
    ar(cereal::make_nvp("graphNodeId", value));
    id.graphNodeId = GraphNodeId(value);
}
template <typename Archive>
void save(Archive &ar, const GraphNodeRootIdObject &id)
{
    ar(cereal::make_nvp("graphNodeRootId", id.graphNodeRootId.value()));
}
template <typename Archive>
void load(Archive &ar, GraphNodeRootIdObject &id)
{
    std::uint32_t value = 0;
    ar(cereal::make_nvp("graphNodeRootId", value));
    id.graphNodeRootId = GraphNodeRootId(value);
}

} // namespace zorv::api

namespace zorv::backend {

struct BendLineData;
struct BendLineFlangeLength;

// The script object zorv.node: read operations on one vertex of the document graph. A
// query given a vertex of another graph value reports it and returns a neutral value.
class JsGraphNode : public JsBase<JsGraphNode>
{
    W_OBJECT(JsGraphNode)

public:
    static constexpr std::string_view scriptName = "node";

    JsGraphNode(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent = nullptr);

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    void onDocumentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> graph);
    W_SLOT(onDocumentGraphChanged, W_Access::Private)
    void onInternalTablesChanged(zorv::rowapi::AnyTables tables);
    W_SLOT(onInternalTablesChanged, W_Access::Private)

    // The script functions, in their meta-object order.
    QVariant nodeId(QVariant vertex);
    W_INVOKABLE(nodeId)
    QVariant rootId(QVariant vertex);
    W_INVOKABLE(rootId)
    QVariant vertexFromNodeId(QVariant nodeId);
    W_INVOKABLE(vertexFromNodeId)
    QVariant vertexFromRootId(QVariant rootId);
    W_INVOKABLE(vertexFromRootId)
    QVariant multiplicity(QVariant vertex);
    W_INVOKABLE(multiplicity)
    QVariant processId(QVariant vertex);
    W_INVOKABLE(processId)
    QVariant processType(QVariant vertex);
    W_INVOKABLE(processType)
    QVariant allowedProcessIds(QVariant vertex);
    W_INVOKABLE(allowedProcessIds)
    QVariant userData(QVariant vertex);
    W_INVOKABLE(userData)
    QVariant deducedData(QVariant vertex);
    W_INVOKABLE(deducedData)
    QVariant isImport(QVariant vertex);
    W_INVOKABLE(isImport)
    QVariant importMultiplicity(QVariant vertex);
    W_INVOKABLE(importMultiplicity)
    QVariant workStepType(QVariant vertex);
    W_INVOKABLE(workStepType)
    QVariant sheetThickness(QVariant vertex);
    W_INVOKABLE(sheetThickness)
    QVariant articleAttributes(QVariant vertex);
    W_INVOKABLE(articleAttributes)
    QVariant isInitial(QVariant vertex);
    W_INVOKABLE(isInitial)
    QVariant flipSide(QVariant vertex);
    W_INVOKABLE(flipSide)
    QVariant bendCorrection(QVariant vertex);
    W_INVOKABLE(bendCorrection)
    QVariant packagingContainerWeights(QVariant vertex);
    W_INVOKABLE(packagingContainerWeights)
    QVariant joining(QVariant vertex);
    W_INVOKABLE(joining)
    QVariant dieChoiceMap(QVariant vertex);
    W_INVOKABLE(dieChoiceMap)
    QVariant sheetFilter(QVariant vertex);
    W_INVOKABLE(sheetFilter)
    QVariant checkWorkStepAvailability(QVariant vertex, QVariant workStepTypes);
    W_INVOKABLE(checkWorkStepAvailability)
    QVariant twoDimRep(QVariant vertex);
    W_INVOKABLE(twoDimRep)
    QVariant assembly(QVariant vertex);
    W_INVOKABLE(assembly)
    QVariant inputAssembly(QVariant vertex);
    W_INVOKABLE(inputAssembly)
    QVariant computeBendLineData(QVariant vertex);
    W_INVOKABLE(computeBendLineData)
    QVariant computeBendLineFlangeLengths(QVariant vertex);
    W_INVOKABLE(computeBendLineFlangeLengths)
    QVariant bendMeasurementScenes(QVariant vertex, QVariant fontSize);
    W_INVOKABLE(bendMeasurementScenes)
    QVariant asyncBendMeasurementScenes(QVariant vertex, QVariant fontSize);
    W_INVOKABLE(asyncBendMeasurementScenes)
    QVariant forcedProcessType(QVariant vertex);
    W_INVOKABLE(forcedProcessType)
    QVariant dump(QVariant vertex);
    W_INVOKABLE(dump)
    QVariant camReplyStateIndicators(QVariant vertex);
    W_INVOKABLE(camReplyStateIndicators)
    QVariant commands(QVariant vertex);
    W_INVOKABLE(commands)
    QVariant twoDimRepTransformation(QVariant vertex);
    W_INVOKABLE(twoDimRepTransformation)
    QVariant hasProblematicGeometries(QVariant vertex);
    W_INVOKABLE(hasProblematicGeometries)
    QVariant asyncCanForceSheetMetalPart(QVariant vertex);
    W_INVOKABLE(asyncCanForceSheetMetalPart)
    QVariant prismBodyCamera(QVariant vertex);
    W_INVOKABLE(prismBodyCamera)
    QVariant tubeProfileGeometry(QVariant vertex);
    W_INVOKABLE(tubeProfileGeometry)
    QVariant profileExtrusionLength(QVariant vertex);
    W_INVOKABLE(profileExtrusionLength)
    QVariant tubeNestingResult(QVariant vertex);
    W_INVOKABLE(tubeNestingResult)
    QVariant layered(QVariant vertex);
    W_INVOKABLE(layered)
    QVariant sheetPartsSummary(QVariant vertex);
    W_INVOKABLE(sheetPartsSummary)

    // The node at the vertex of the snapshot; null when the vertex is not one of it.
    [[nodiscard]] std::shared_ptr<const GraphNode> findNode(const VertexObject &vertex) const;

    // The native queries behind the script functions.
    [[nodiscard]] GraphNodeId nodeIdImpl(const VertexObject &vertex);
    [[nodiscard]] GraphNodeRootId rootIdImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<VertexObject> vertexFromNodeIdImpl(GraphNodeId id) const;
    [[nodiscard]] std::optional<VertexObject> vertexFromRootIdImpl(GraphNodeRootId id) const;
    [[nodiscard]] std::int32_t multiplicityImpl(const VertexObject &vertex);
    [[nodiscard]] QString processIdImpl(const VertexObject &vertex);
    [[nodiscard]] ProcessType processTypeImpl(const VertexObject &vertex);
    [[nodiscard]] UserData userDataImpl(const VertexObject &vertex);
    [[nodiscard]] QVariantMap deducedDataImpl(const VertexObject &vertex);
    [[nodiscard]] bool isImportImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<std::int32_t> importMultiplicityImpl(const VertexObject &vertex);
    [[nodiscard]] cam::WorkStepType workStepTypeImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<double> sheetThicknessImpl(const VertexObject &vertex);
    [[nodiscard]] ArticleAttributes articleAttributesImpl(const VertexObject &vertex);
    [[nodiscard]] bool isInitialImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<bool> flipSideImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<bool> bendCorrectionImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<std::vector<double>> packagingContainerWeightsImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<std::vector<DieChoiceMapEntry>> dieChoiceMapImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<std::shared_ptr<const cam::TwoDimRepresentation>>
    twoDimRepImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<std::shared_ptr<const vngeo::d3::Assembly>> assemblyImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<std::shared_ptr<const vngeo::d3::Assembly>>
    inputAssemblyImpl(const VertexObject &vertex);
    [[nodiscard]] bool forcedProcessTypeImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<vngeo::CoordinateSystem<double, 3>>
    twoDimRepTransformationImpl(const VertexObject &vertex);
    [[nodiscard]] cam::ReplyStateIndicatorMap camReplyStateIndicatorsImpl(const VertexObject &vertex);
    [[nodiscard]] bool hasProblematicGeometriesImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<api::TubeProfileGeometry> tubeProfileGeometryImpl(const VertexObject &vertex);
    [[nodiscard]] double profileExtrusionLengthImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<cam::TubeNestingResult> tubeNestingResultImpl(const VertexObject &vertex);
    [[nodiscard]] std::optional<vngeo::d2::Layered> layeredImpl(const VertexObject &vertex);
    [[nodiscard]] QVariantMap sheetPartsSummaryImpl(const VertexObject &vertex);
    [[nodiscard]] std::vector<cam::Command> commandsImpl(const VertexObject &vertex);
    // The bend drawings of the vertex's part: computed here, or by a task on the global
    // pool when the object uses threads (else ready at once); null after an invalid vertex.
    [[nodiscard]] vnstd::vector<MeasurementScene> bendMeasurementScenesImpl(const VertexObject &vertex,
                                                                            double fontSize);
    [[nodiscard]] std::shared_ptr<const vnqtbase::Future<vnstd::vector<MeasurementScene>>>
    asyncBendMeasurementScenesImpl(const VertexObject &vertex, double fontSize);
    // How the drawings are computed; empty for the program's own.
    MeasurementSceneComputation measurementSceneComputation;

    // The types of `types` (all types when it is empty) that the node can take, in the
    // order given; trials run in parallel on the global pool when threads are used.
    [[nodiscard]] std::vector<cam::WorkStepType> checkWorkStepAvailabilityImpl(const VertexObject &vertex,
                                                                             const std::vector<cam::WorkStepType> &types);
    // Whether a part not taken as sheet metal can be made one; a pool task with threads,
    // else the value at once.
    [[nodiscard]] std::shared_ptr<const vnqtbase::Future<bool>> asyncCanForceSheetMetalPartImpl(const VertexObject &vertex);
    // Radii, angle and line pieces of every bend of a sheet-cutting or sheet-bending node.
    [[nodiscard]] std::optional<std::vector<BendLineData>> computeBendLineDataImpl(const VertexObject &vertex);
    // The flange lengths on both sides of every bend of a sheet-bending node.
    [[nodiscard]] std::optional<std::vector<BendLineFlangeLength>>
    computeBendLineFlangeLengthsImpl(const VertexObject &vertex);
    // The camera looking along the extrusion of a prism-shaped part, in world directions.
    [[nodiscard]] std::optional<vngeo::d3::Camera3> prismNestingImpl(const VertexObject &vertex);

    [[nodiscard]] const std::shared_ptr<const zorv::DocumentGraph> &documentGraph() const { return graph; }

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;

private:
    // The node's answer through `read`, or the report "node<text>" and `neutral`.
    template <typename Result, typename Read>
    Result onNode(const VertexObject &vertex, const char *text, Result neutral, Read read);

    std::shared_ptr<const zorv::DocumentGraph> graph;
    zorv::rowapi::AnyTables internalTables;
};

// The script name of a work-step type; "" for a value that names none.
[[nodiscard]] QString workStepTypeName(cam::WorkStepType type);

// The script form of the merged reply-state indicators: per present work-step type
// {"replyStateIndicators": {indicator name: [] or {"unassignedFaceDescriptors": [...]}}}.
[[nodiscard]] QVariantMap replyStateIndicatorsValue(const cam::ReplyStateIndicatorMap &map);

// One trial of the work-step creation of `type` for the node: {type, whether a step of
// that type came out}. A creation that throws counts as unavailable.
[[nodiscard]] std::pair<cam::WorkStepType, bool> isWorkStepTypeAvailable(const GraphNode &node, cam::WorkStepType type);
// The available types of `types` (all 11 when empty), in list order, duplicates kept. With
// threads every trial is a task on the global pool, all started before the first wait; a
// waiting thread runs a task that has not started yet, so nested checks cannot starve a
// small pool.
[[nodiscard]] std::vector<cam::WorkStepType> checkWorkStepAvailabilityImplImpl(const GraphNode &node,
                                                                             std::vector<cam::WorkStepType> types,
                                                                             bool useThreads);
// A user-defined base node that could become a sheet-cutting or sheet-bending node.
[[nodiscard]] bool canForceSheetMetalPartImplImpl(const std::shared_ptr<const GraphNode> &node, bool useThreads);
// The box of the outer contours of flange `flange` in the frame of the bend's side on
// that flange (x across the bend line); empty without contours. `polygons` is indexed by
// flange.
[[nodiscard]] vngeo::Box2d flangeBox(const std::vector<std::vector<vngeo::d2::InnerOuterPolygon>> &polygons,
                                     const vncad::bendgraph::Bend &bend, std::size_t flange);

// A thickness to the nearest thousandth, halves away from zero (on the double's value),
// given as the double nearest to that decimal, so that it prints as the decimal.
[[nodiscard]] double roundedSheetThickness(double thickness);

} // namespace zorv::backend
