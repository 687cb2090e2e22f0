/*
 * Answers script queries about the nodes of a document graph, such as ids, thickness, geometry and
 * sheet parts. A script function converts its QVariant arguments inside scriptCall, mostly by way
 * of vertexCall, hands typed values to a query and writes the result back through scriptValue. The
 * queries mostly go through onNode, which looks the vertex up, raises a script error when it is
 * invalid and then returns a neutral value. They share the current graph and the internal tables,
 * which the two change handlers replace as a whole. Absent data usually reaches the script as
 * undefined; a few queries raise an error instead.
 */
#include "scripting/jsgraphnode.hpp"

#include "scripting/geometryforms.hpp"
#include "scripting/jscall.hpp"
#include "scripting/nodevalueforms.hpp"
#include "scripting/processhelper.hpp"
#include "scriptconversionimpl.hpp"
#include "sheetparts.hpp"

#include "zorvbase/data/tubeprofilegeometryarchive.hpp"
#include "zorvbase/graph/camservices.hpp"
#include "zorvbase/graph/documentgraph.hpp"

#include <cereal/types/string.hpp>

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

#include <cmath>
#include <limits>

// Defines the meta-object behind W_OBJECT and W_INVOKABLE. It stands outside the namespace and so
// takes the fully qualified class name.
W_OBJECT_IMPL(zorv::backend::JsGraphNode)

namespace zorv::backend {

namespace {

// The largest 32-bit unsigned value. nodeIdImpl and rootIdImpl return it as the id after raising
// the error for an invalid vertex, because 0 could be mistaken for an ordinary id.
constexpr std::uint32_t noNode = 4294967295u;

// Lets scriptValue decide at compile time whether a result has to be unwrapped. The specialisation
// matches a plain std::optional; scriptValue deduces T without const, so a const result is matched
// as well.
template <typename T>
struct IsOptional : std::false_type
{
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type
{
};

// A native result as the script sees it: an absent optional is undefined.
template <typename T>
QVariant scriptValue(ScriptReferencer &handles, const T &value)
{
    // The branch has to be chosen at compile time, since testing and dereferencing the value would
    // not compile for most plain types. The test asks for presence, not for truth: an
    // optional<bool> holding false is written as false, and an empty one as undefined. The call is
    // recursive, so a nested optional is unwrapped layer by layer.
    if constexpr (IsOptional<T>::value) {
        return value ? scriptValue(handles, *value) : QVariant();
    } else {
        return toQVariant(handles, value);
    }
}

// A script function of one vertex: the vertex is converted, the query's answer written.
template <typename Query>
QVariant vertexCall(JsGraphNode &object, std::string_view function, const QVariant &vertex, Query query)
{
    // The vertex is converted inside the callable, so that a failing conversion happens under
    // scriptCall just as a failing query does. The query may return a plain value or an optional;
    // scriptValue handles both.
    return scriptCall(object, function, [&] {
        // Two levels of indirection: the outer pointer is followed anew on each call, so the
        // referencer used is the one active now and not the one active when this object was built.
        ScriptReferencer &handles = **object.activeReferencer;
        return scriptValue(handles, query(fromQVariant<VertexObject>(handles, vertex)));
    });
}

// The per-type data of a step as the alternative of its type; none when it holds another.
template <cam::WorkStepType T>
const cam::WorkStepDataContent<T> *stepData(const GraphNode &node)
{
    // Both conditions count: the node must report type T and the variant must hold the alternative
    // for T. If either fails the result is null, so callers test one pointer. The pointer leads
    // into the node's own step and must not outlive the node.
    return node.workStepType() == T ? std::get_if<cam::WorkStepDataContent<T>>(&node.workStep().data) : nullptr;
}

// Gate for sheetThicknessImpl: for types outside this list, such as joining, packaging or
// transform, the thickness service is not asked and the script gets undefined. A new type with a
// thickness has to be added here.
bool hasThickness(cam::WorkStepType type)
{
    using T = cam::WorkStepType;
    return type == T::sheet || type == T::sheetCutting || type == T::tubeCutting || type == T::sheetBending ||
           type == T::userDefined || type == T::tube;
}

} // namespace

// Gives the name under which scripts know a type. A value beyond the name table yields a null
// string instead of reading past its end.
QString workStepTypeName(cam::WorkStepType type)
{
    // The argument's value does not matter; it merely selects the enum whose names are wanted. The
    // names are indexed by the enum's numeric value.
    const auto names = vnenumNames(cam::WorkStepType{});
    // Converting to an unsigned index makes a negative value huge, so the single comparison below
    // rejects values at both ends.
    const auto index = static_cast<std::size_t>(type);
    return index < names.size() ? QString::fromUtf8(names[index].data(), int(names[index].size())) : QString();
}

// Builds nested maps of the form type name, then "replyStateIndicators", then indicator name. An
// indicator maps to an empty list, except that undetectedFeatures can carry the unassigned faces.
// A type without an entry gets no key, while a type whose entry has no indicators keeps its key
// with an empty inner map.
QVariantMap replyStateIndicatorsValue(const cam::ReplyStateIndicatorMap &map)
{
    QVariantMap result;
    for (std::size_t t = 0; t < cam::workStepTypeCount; ++t) {
        const auto &entry = map.entries[t];
        if (!entry) {
            continue;
        }
        const auto type = static_cast<cam::WorkStepType>(t);
        const auto names = cam::indicatorNames(type);
        QVariantMap inner;
        for (const std::int32_t code : entry->indicators) {
            // The sign is tested before the cast, and codes outside the name table are dropped.
            // With 5 names, codes 0 to 4 are written, while -1 and 5 are left out. A repeated code
            // overwrites its own key and so appears once.
            if (code >= 0 && static_cast<std::size_t>(code) < names.size()) {
                inner.insert(QString::fromLatin1(names[code].data(), int(names[code].size())), QVariantList());
            }
        }
        // The faces left without a feature are the content of the undetected-features
        // indicator of the types that recognise features.
        if (entry->unassignedFaceDescriptors && cam::undetectedFeaturesCode(type)) {
            QVariantList faces;
            // The descriptors are widened to uint, a type QVariant holds natively. A face list
            // that is present but empty still produces the indicator, with an empty list as its
            // content.
            for (const std::uint32_t face : *entry->unassignedFaceDescriptors) {
                faces.push_back(QVariant(static_cast<uint>(face)));
            }
            // This has to follow the loop over the codes: inserting replaces an existing value, so
            // the face map wins over an empty list already stored under the same name.
            inner.insert(QStringLiteral("undetectedFeatures"),
                         QVariantMap{{QStringLiteral("unassignedFaceDescriptors"), faces}});
        }
        result.insert(workStepTypeName(static_cast<cam::WorkStepType>(t)),
                      QVariantMap{{QStringLiteral("replyStateIndicators"), inner}});
    }
    return result;
}

double roundedSheetThickness(double thickness)
{
    // The remainder (exact) decides up or down on the double's own value; the result is
    // the count of thousandths divided by the exact 1000, the double nearest to the
    // decimal. Taking the remainder off and adding 0.001 back, which no double holds,
    // read 6 as 6.000000000000001 and 7.116 as 7.1160000000000005.
    constexpr double step = 0.001;
    constexpr double thousandths = 1000;
    // Working on the magnitude makes negative values round as the mirror image of positive ones:
    // -2.9996 becomes -3. The sign is put back at the end.
    const double magnitude = std::abs(thickness);
    const double remainder = std::fmod(magnitude, step);
    // The product lies close to a whole number but may miss it by a rounding error, so it is
    // rounded to obtain an exact count.
    const double below = std::round((magnitude - remainder) * thousandths);
    // Take 6: the double for 0.001 is slightly too large, so 6000 of them exceed 6 and the
    // remainder is almost a full step. The count below is then 5999, the remainder is over half a
    // step, and 5999 + 1 = 6000 gives 6 after the division.
    const double count = remainder >= step / 2 ? below + 1 : below;
    return std::copysign(count / thousandths, thickness);
}

// Starts with a default-constructed graph instead of a null pointer, because queries such as
// vertexFromNodeIdImpl dereference the graph without a test and may run before the first graph
// change.
JsGraphNode::JsGraphNode(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent)
    : JsBase(activeReferencer, callProfile, parent)
    , graph(std::make_shared<const zorv::DocumentGraph>())
{
}

// Swaps the pointer and leaves the old graph untouched, so a query that holds its own copy of the
// pointer can finish on the graph it started with. The new pointer must not be null. Vertices a
// script kept from earlier are checked against the new graph at their next use.
void JsGraphNode::onDocumentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> newGraph)
{
    graph = std::move(newGraph);
}

// Replaces the whole set of tables; allowedProcessIds searches it for the process table at each
// call.
void JsGraphNode::onInternalTablesChanged(zorv::rowapi::AnyTables tables)
{
    internalTables = std::move(tables);
}

// Returns null for an invalid vertex and raises nothing, which leaves the error to the caller. The
// returned pointer shares ownership, so the node stays alive even if the graph is replaced
// meanwhile.
std::shared_ptr<const GraphNode> JsGraphNode::findNode(const VertexObject &vertex) const
{
    if (!vertex.isValid(graph)) {
        return nullptr;
    }
    // The cast to an unsigned index and the access rely on the validity check above.
    return (*graph)[static_cast<std::size_t>(vertex.vertex)];
}

// The common path of the node queries. Result is deduced from the neutral argument, so callers
// pass a fully typed empty value and whatever read returns is converted to that type. The local
// shared pointer keeps the node alive while read runs; read should return values, not references
// into the node.
template <typename Result, typename Read>
Result JsGraphNode::onNode(const VertexObject &vertex, const char *text, Result neutral, Read read)
{
    const auto node = findNode(vertex);
    if (!node) {
        // The text starts with a dot and is completed here: ".nodeId(): Invalid Vertex." becomes
        // "node.nodeId(): Invalid Vertex.".
        raiseInvalidVertex(*this, QStringLiteral("node") + QString::fromUtf8(text), vertex, graph);
        return neutral;
    }
    return read(*node);
}

// ---- script functions

QVariant JsGraphNode::nodeId(QVariant vertex)
{
    // The id is wrapped in an object of its own type before it goes to the script.
    // vertexFromNodeId expects the same wrapper, so a result from here can be passed straight back
    // there.
    return vertexCall(*this, "nodeId", vertex, [this](const VertexObject &v) { return api::GraphNodeIdObject{nodeIdImpl(v)}; });
}

QVariant JsGraphNode::rootId(QVariant vertex)
{
    return vertexCall(*this, "rootId", vertex,
                      [this](const VertexObject &v) { return api::GraphNodeRootIdObject{rootIdImpl(v)}; });
}

// Takes an id instead of a vertex and therefore calls scriptCall directly. An id the graph does
// not know gives undefined, without an error.
QVariant JsGraphNode::vertexFromNodeId(QVariant nodeId)
{
    return scriptCall(*this, "vertexFromNodeId", [&] {
        ScriptReferencer &handles = **activeReferencer;
        return scriptValue(handles, vertexFromNodeIdImpl(fromQVariant<api::GraphNodeIdObject>(handles, nodeId).graphNodeId));
    });
}

QVariant JsGraphNode::vertexFromRootId(QVariant rootId)
{
    return scriptCall(*this, "vertexFromRootId", [&] {
        ScriptReferencer &handles = **activeReferencer;
        return scriptValue(handles,
                           vertexFromRootIdImpl(fromQVariant<api::GraphNodeRootIdObject>(handles, rootId).graphNodeRootId));
    });
}

QVariant JsGraphNode::multiplicity(QVariant vertex)
{
    return vertexCall(*this, "multiplicity", vertex, [this](const VertexObject &v) { return multiplicityImpl(v); });
}

QVariant JsGraphNode::processId(QVariant vertex)
{
    return vertexCall(*this, "processId", vertex, [this](const VertexObject &v) { return processIdImpl(v); });
}

QVariant JsGraphNode::processType(QVariant vertex)
{
    return vertexCall(*this, "processType", vertex, [this](const VertexObject &v) { return processTypeImpl(v); });
}

QVariant JsGraphNode::allowedProcessIds(QVariant vertex)
{
    // The deprecation warning is logged on every call, before the vertex is checked.
    return vertexCall(*this, "allowedProcessIds", vertex, [this](const VertexObject &v) {
        spdlog::warn("zorv.node.allowedProcessIds(): function is deprecated.");
        return onNode(v, ".allowedProcesses(): Invalid Vertex.", QStringList(), [&](const GraphNode &) {
            // onNode passes a reference, but allowedProcesses takes the shared pointer, so the
            // node is looked up a second time. The vertex has just passed the check, so this
            // lookup finds it.
            const auto node = findNode(v);
            // The first table that holds process rows decides the answer. If none of its rows is
            // allowed, the empty list is returned from within the loop and no error is raised.
            for (const auto &table : internalTables) {
                if (const auto *rows = std::get_if<rowapi::Table<rowapi::Type::process>>(&table)) {
                    QStringList ids;
                    for (const auto &row : allowedProcesses(*rows, node)) {
                        ids.push_back(row.identifier);
                    }
                    return ids;
                }
            }
            // Reached when none of the internal tables is a process table. That is an error for
            // the script, unlike a process table that allows nothing.
            raiseScriptError(
                QStringLiteral("zorv.node.allowedProcesses(): Process table is expected to be an internal table for now."));
            return QStringList();
        });
    });
}

QVariant JsGraphNode::userData(QVariant vertex)
{
    return vertexCall(*this, "userData", vertex, [this](const VertexObject &v) { return userDataImpl(v); });
}

QVariant JsGraphNode::deducedData(QVariant vertex)
{
    return vertexCall(*this, "deducedData", vertex, [this](const VertexObject &v) { return deducedDataImpl(v); });
}

QVariant JsGraphNode::isImport(QVariant vertex)
{
    return vertexCall(*this, "isImport", vertex, [this](const VertexObject &v) { return isImportImpl(v); });
}

QVariant JsGraphNode::importMultiplicity(QVariant vertex)
{
    return vertexCall(*this, "importMultiplicity", vertex,
                      [this](const VertexObject &v) { return importMultiplicityImpl(v); });
}

QVariant JsGraphNode::workStepType(QVariant vertex)
{
    return vertexCall(*this, "workStepType", vertex,
                      [this](const VertexObject &v) { return workStepTypeName(workStepTypeImpl(v)); });
}

QVariant JsGraphNode::sheetThickness(QVariant vertex)
{
    return vertexCall(*this, "sheetThickness", vertex, [this](const VertexObject &v) { return sheetThicknessImpl(v); });
}

QVariant JsGraphNode::articleAttributes(QVariant vertex)
{
    return vertexCall(*this, "articleAttributes", vertex,
                      [this](const VertexObject &v) { return articleAttributesImpl(v); });
}

QVariant JsGraphNode::isInitial(QVariant vertex)
{
    return vertexCall(*this, "isInitial", vertex, [this](const VertexObject &v) { return isInitialImpl(v); });
}

QVariant JsGraphNode::flipSide(QVariant vertex)
{
    return vertexCall(*this, "flipSide", vertex, [this](const VertexObject &v) { return flipSideImpl(v); });
}

QVariant JsGraphNode::bendCorrection(QVariant vertex)
{
    return vertexCall(*this, "bendCorrection", vertex, [this](const VertexObject &v) { return bendCorrectionImpl(v); });
}

QVariant JsGraphNode::packagingContainerWeights(QVariant vertex)
{
    return vertexCall(*this, "packagingContainerWeights", vertex,
                      [this](const VertexObject &v) { return packagingContainerWeightsImpl(v); });
}

QVariant JsGraphNode::joining(QVariant vertex)
{
    using Result = std::optional<cam::joining::Joining>;
    return vertexCall(*this, "joining", vertex, [this](const VertexObject &v) {
        return onNode(v, ".joining(): Invalid Vertex.", Result(), [](const GraphNode &node) -> Result {
            const auto *content =
                std::get_if<WorkStepSpecificContent<cam::WorkStepType::joining>>(&node.workStepSpecificData());
            // The reported type and the stored alternative must both fit. A node of another type
            // gives undefined and no error, so scripts can ask this of any valid vertex.
            if (node.workStepType() != cam::WorkStepType::joining || content == nullptr) {
                return std::nullopt;
            }
            return cam::joining::Joining{content->joiningSteps};
        });
    });
}

QVariant JsGraphNode::dieChoiceMap(QVariant vertex)
{
    return vertexCall(*this, "dieChoiceMap", vertex, [this](const VertexObject &v) { return dieChoiceMapImpl(v); });
}

QVariant JsGraphNode::sheetFilter(QVariant vertex)
{
    return vertexCall(*this, "sheetFilter", vertex, [this](const VertexObject &v) {
        spdlog::warn("{}.sheetFilter() is deprecated and will be removed in a future version.  Use "
                     "`lib/graph_utils~s` `sheetFilter` instead.",
                     scriptName);
        return onNode(v, ".shetIdFilter(): Invalid VertexId.", std::optional<SheetFilter>(),
                      [](const GraphNode &node) -> std::optional<SheetFilter> {
                          // A valid node that is not a sheet gives undefined; the error above is
                          // kept for invalid vertices.
                          if (node.workStepType() != cam::WorkStepType::sheet) {
                              return std::nullopt;
                          }
                          const auto *content = std::get_if<WorkStepSpecificContent<cam::WorkStepType::sheet>>(
                              &node.workStepSpecificData());
                          if (content == nullptr) {
                              return std::nullopt;
                          }
                          return content->sheetFilter;
                      });
    });
}

QVariant JsGraphNode::checkWorkStepAvailability(QVariant vertex, QVariant workStepTypes)
{
    return scriptCall(*this, "checkWorkStepAvailability", [&] {
        ScriptReferencer &handles = **activeReferencer;
        // Converts both arguments in one step, in the order of the type list: first the vertex,
        // then the script's list of type names. The two lists must stay in the same order.
        const auto [v, types] = fromQVariants<VertexObject, vnstd::vector<cam::WorkStepType>>(handles, {vertex, workStepTypes});
        QStringList names;
        // The names keep the order in which the query yields the types.
        for (const cam::WorkStepType type : checkWorkStepAvailabilityImpl(v, {types.begin(), types.end()})) {
            names.push_back(workStepTypeName(type));
        }
        return names;
    });
}

QVariant JsGraphNode::twoDimRep(QVariant vertex)
{
    return vertexCall(*this, "twoDimRep", vertex, [this](const VertexObject &v) { return twoDimRepImpl(v); });
}

QVariant JsGraphNode::assembly(QVariant vertex)
{
    return vertexCall(*this, "assembly", vertex, [this](const VertexObject &v) { return assemblyImpl(v); });
}

QVariant JsGraphNode::inputAssembly(QVariant vertex)
{
    return vertexCall(*this, "inputAssembly", vertex, [this](const VertexObject &v) { return inputAssemblyImpl(v); });
}

QVariant JsGraphNode::computeBendLineData(QVariant vertex)
{
    return vertexCall(*this, "computeBendLineData", vertex,
                      [this](const VertexObject &v) { return computeBendLineDataImpl(v); });
}

QVariant JsGraphNode::computeBendLineFlangeLengths(QVariant vertex)
{
    return vertexCall(*this, "computeBendLineFlangeLengths", vertex,
                      [this](const VertexObject &v) { return computeBendLineFlangeLengthsImpl(v); });
}

// bendMeasurementScenes and asyncBendMeasurementScenes: jsgraphnodedrawings.cpp

QVariant JsGraphNode::forcedProcessType(QVariant vertex)
{
    return vertexCall(*this, "forcedProcessType", vertex,
                      [this](const VertexObject &v) { return forcedProcessTypeImpl(v); });
}

// Raises an error for every vertex that converts. The empty string after it gives the callable a
// return type.
QVariant JsGraphNode::dump(QVariant vertex)
{
    return vertexCall(*this, "dump", vertex, [this](const VertexObject &) {
        raiseScriptError(QStringLiteral("node.dump(): Must not be called in release version."));
        return QString();
    });
}

QVariant JsGraphNode::camReplyStateIndicators(QVariant vertex)
{
    return vertexCall(*this, "camReplyStateIndicators", vertex, [this](const VertexObject &v) {
        return replyStateIndicatorsValue(camReplyStateIndicatorsImpl(v));
    });
}

QVariant JsGraphNode::commands(QVariant vertex)
{
    return vertexCall(*this, "commands", vertex, [this](const VertexObject &v) {
        // Each command is wrapped in a CommandForm, the type that is converted for the script. A
        // transform without commands gives an empty list.
        std::vector<CommandForm> forms;
        for (const cam::Command &command : commandsImpl(v)) {
            forms.push_back({command});
        }
        return forms;
    });
}

QVariant JsGraphNode::twoDimRepTransformation(QVariant vertex)
{
    return vertexCall(*this, "twoDimRepTransformation", vertex,
                      [this](const VertexObject &v) { return twoDimRepTransformationImpl(v); });
}

QVariant JsGraphNode::hasProblematicGeometries(QVariant vertex)
{
    return vertexCall(*this, "hasProblematicGeometries", vertex,
                      [this](const VertexObject &v) { return hasProblematicGeometriesImpl(v); });
}

QVariant JsGraphNode::asyncCanForceSheetMetalPart(QVariant vertex)
{
    return vertexCall(*this, "asyncCanForceSheetMetalPart", vertex,
                      [this](const VertexObject &v) { return asyncCanForceSheetMetalPartImpl(v); });
}

// The answer is that of prismNestingImpl, so a change to that query shows in scripts under the
// name prismBodyCamera.
QVariant JsGraphNode::prismBodyCamera(QVariant vertex)
{
    return vertexCall(*this, "prismBodyCamera", vertex, [this](const VertexObject &v) { return prismNestingImpl(v); });
}

QVariant JsGraphNode::tubeProfileGeometry(QVariant vertex)
{
    return vertexCall(*this, "tubeProfileGeometry", vertex,
                      [this](const VertexObject &v) { return tubeProfileGeometryImpl(v); });
}

QVariant JsGraphNode::profileExtrusionLength(QVariant vertex)
{
    return vertexCall(*this, "profileExtrusionLength", vertex,
                      [this](const VertexObject &v) { return profileExtrusionLengthImpl(v); });
}

QVariant JsGraphNode::tubeNestingResult(QVariant vertex)
{
    return vertexCall(*this, "tubeNestingResult", vertex,
                      [this](const VertexObject &v) { return tubeNestingResultImpl(v); });
}

QVariant JsGraphNode::layered(QVariant vertex)
{
    return vertexCall(*this, "layered", vertex, [this](const VertexObject &v) { return layeredImpl(v); });
}

QVariant JsGraphNode::sheetPartsSummary(QVariant vertex)
{
    return vertexCall(*this, "sheetPartsSummary", vertex,
                      [this](const VertexObject &v) { return sheetPartsSummaryImpl(v); });
}

// ---- queries

GraphNodeId JsGraphNode::nodeIdImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".nodeId(): Invalid Vertex.", GraphNodeId(noNode),
                  [](const GraphNode &node) { return node.nodeId(); });
}

GraphNodeRootId JsGraphNode::rootIdImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".rootId(): Invalid Vertex.", GraphNodeRootId(noNode),
                  [](const GraphNode &node) { return node.rootId(); });
}

std::optional<VertexObject> JsGraphNode::vertexFromNodeIdImpl(GraphNodeId id) const
{
    const auto v = graph->vertexFromNodeId(id);
    // The test asks whether a vertex was found, so vertex 0 is a proper result. The key of the
    // current graph travels with the index and ties the vertex to the graph it was looked up in.
    return v ? std::optional(VertexObject{*v, documentGraphKey(graph)}) : std::nullopt;
}

std::optional<VertexObject> JsGraphNode::vertexFromRootIdImpl(GraphNodeRootId id) const
{
    const auto v = graph->vertexFromRootId(id);
    return v ? std::optional(VertexObject{*v, documentGraphKey(graph)}) : std::nullopt;
}

// The multiplicity comes from the graph and not from the node, so onNode does not fit here. The
// check is written out, and the message carries its "node" prefix already.
std::int32_t JsGraphNode::multiplicityImpl(const VertexObject &vertex)
{
    if (!vertex.isValid(graph)) {
        raiseInvalidVertex(*this, QStringLiteral("node.multiplicity(): Invalid Vertex."), vertex, graph);
        return 0;
    }
    return graph->multiplicity(static_cast<std::size_t>(vertex.vertex));
}

QString JsGraphNode::processIdImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".processId(): Invalid Vertex.", QString(),
                  [](const GraphNode &node) { return node.processId(); });
}

ProcessType JsGraphNode::processTypeImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".processType(): Invalid Vertex.", ProcessType{},
                  [](const GraphNode &node) { return node.processType(); });
}

UserData JsGraphNode::userDataImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".userData(): Invalid Vertex.", UserData(),
                  [](const GraphNode &node) { return node.userData(); });
}

QVariantMap JsGraphNode::deducedDataImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".deducedData(): Invalid Vertex.", QVariantMap(),
                  [](const GraphNode &node) { return node.deducedData(); });
}

bool JsGraphNode::isImportImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".isImport(): Invalid Vertex.", false, [](const GraphNode &node) { return node.isImport(); });
}

std::optional<std::int32_t> JsGraphNode::importMultiplicityImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".importMultiplicity(): Invalid Vertex.", std::optional<std::int32_t>(),
                  [](const GraphNode &node) -> std::optional<std::int32_t> {
                      // A node without import attributes gives undefined, which a script can tell
                      // apart from any real multiplicity.
                      const auto &import = node.importGraphNodeAttributes();
                      return import ? std::optional(import->multiplicity) : std::nullopt;
                  });
}

cam::WorkStepType JsGraphNode::workStepTypeImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".workStepType(): Invalid Vertex.", cam::WorkStepType::undefined,
                  [](const GraphNode &node) { return node.workStepType(); });
}

std::optional<double> JsGraphNode::sheetThicknessImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".sheetThickness(): Invalid Vertex.", std::optional<double>(),
                  [](const GraphNode &node) -> std::optional<double> {
                      if (!hasThickness(node.workStepType())) {
                          return std::nullopt;
                      }
                      const auto t = cam::services().sheetThickness(node.workStep());
                      // The thickness can be missing for two reasons, a type without one or a step
                      // for which the service finds none, and both give undefined. A thickness
                      // that is found goes to the script rounded to thousandths.
                      return t ? std::optional(roundedSheetThickness(*t)) : std::nullopt;
                  });
}

ArticleAttributes JsGraphNode::articleAttributesImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".articleAttributes(): Invalid Vertex.", ArticleAttributes(), [](const GraphNode &node) {
        // A node without article attributes gives a default-constructed object, so the script gets
        // attributes to read and not undefined.
        return node.articleAttributes() ? *node.articleAttributes() : ArticleAttributes();
    });
}

bool JsGraphNode::isInitialImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".isInitial(): Invalid Vertex.", false, [](const GraphNode &node) { return node.isInitial(); });
}

std::optional<bool> JsGraphNode::flipSideImpl(const VertexObject &vertex)
{
    // Does two jobs: for an invalid vertex isInitialImpl raises the error, worded for isInitial,
    // and returns false; for a valid node that is not initial it returns false silently. Past this
    // line the vertex is valid, which is why the lookup below is not tested for null.
    if (!isInitialImpl(vertex)) {
        return std::nullopt;
    }
    // Relies on initial nodes carrying their initial attributes. The temporary pointer keeps the
    // node alive until the flag has been read.
    return findNode(vertex)->initialGraphNodeAttributes()->createWorkStepOptions.flipSide;
}

std::optional<bool> JsGraphNode::bendCorrectionImpl(const VertexObject &vertex)
{
    // Must come first, as in flipSideImpl: it raises the error for an invalid vertex and makes the
    // untested node pointer below valid.
    if (!isInitialImpl(vertex)) {
        return std::nullopt;
    }
    const auto node = findNode(vertex);
    if (node->workStepType() != cam::WorkStepType::sheetBending) {
        return std::nullopt;
    }
    return node->initialGraphNodeAttributes()->createWorkStepOptions.bendCorrection;
}

std::optional<std::vector<double>> JsGraphNode::packagingContainerWeightsImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".packagingContainerWeights(): Invalid Vertex.", std::optional<std::vector<double>>(),
                  [](const GraphNode &node) -> std::optional<std::vector<double>> {
                      const auto *data = stepData<cam::WorkStepType::packaging>(node);
                      // Packaging without any weights gives an empty list, whereas a step of
                      // another type gives undefined.
                      return data ? std::optional(data->containerWeights) : std::nullopt;
                  });
}

std::optional<std::vector<DieChoiceMapEntry>> JsGraphNode::dieChoiceMapImpl(const VertexObject &vertex)
{
    using Result = std::optional<std::vector<DieChoiceMapEntry>>;
    return onNode(vertex, ".dieChoiceMap(): Invalid VertexId.", Result(), [](const GraphNode &node) -> Result {
        if (node.workStepType() != cam::WorkStepType::sheetBending) {
            return std::nullopt;
        }
        const auto *content =
            std::get_if<WorkStepSpecificContent<cam::WorkStepType::sheetBending>>(&node.workStepSpecificData());
        // An empty set of die choices remains an empty list; undefined is kept for nodes that are
        // not bending steps or hold no bending content.
        return content ? Result(content->dieChoices) : std::nullopt;
    });
}

std::optional<std::shared_ptr<const cam::TwoDimRepresentation>> JsGraphNode::twoDimRepImpl(const VertexObject &vertex)
{
    using Result = std::optional<std::shared_ptr<const cam::TwoDimRepresentation>>;
    return onNode(vertex, ".twoDimRep(): Invalid Vertex.", Result(), [](const GraphNode &node) -> Result {
        const auto &representation = node.workStep().twoDimRep;
        // A null pointer is turned into an absent optional here, so scriptValue writes undefined
        // and does not have to convert a null representation. The pointer is shared; the
        // representation itself is not copied.
        return representation ? Result(representation) : std::nullopt;
    });
}

std::optional<std::shared_ptr<const vngeo::d3::Assembly>> JsGraphNode::assemblyImpl(const VertexObject &vertex)
{
    using Result = std::optional<std::shared_ptr<const vngeo::d3::Assembly>>;
    return onNode(vertex, ".assembly(): Invalid Vertex.", Result(), [](const GraphNode &node) -> Result {
        // As in twoDimRepImpl, a null assembly becomes an absent result, and the geometry is
        // shared instead of copied.
        return node.workStep().assembly ? Result(node.workStep().assembly) : std::nullopt;
    });
}

std::optional<std::shared_ptr<const vngeo::d3::Assembly>> JsGraphNode::inputAssemblyImpl(const VertexObject &vertex)
{
    using Result = std::optional<std::shared_ptr<const vngeo::d3::Assembly>>;
    return onNode(vertex, ".inputAssembly(): Invalid Vertex.", Result(), [](const GraphNode &node) -> Result {
        return node.workStep().inputAssembly ? Result(node.workStep().inputAssembly) : std::nullopt;
    });
}

bool JsGraphNode::forcedProcessTypeImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".forcedProcessType(): Invalid Vertex.", false, [](const GraphNode &node) {
        // Reads the process type set in the node's attributes, not node.processType(), which is
        // what processTypeImpl reports. Anything other than undefined there counts as forced.
        return node.graphNodeAttributes().processType != ProcessType::undefined;
    });
}

std::optional<vngeo::CoordinateSystem<double, 3>> JsGraphNode::twoDimRepTransformationImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".twoDimRepTransformation(): Invalid Vertex.",
                  std::optional<vngeo::CoordinateSystem<double, 3>>(),
                  [](const GraphNode &node) { return cam::services().twoDimRepTransformation(node.workStep()); });
}

cam::ReplyStateIndicatorMap JsGraphNode::camReplyStateIndicatorsImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".camReplyStateIndicators(): Invalid Vertex.", cam::ReplyStateIndicatorMap(),
                  [](const GraphNode &node) { return node.replyStateIndicators(); });
}

bool JsGraphNode::hasProblematicGeometriesImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".hasProblematicGeometries(): Invalid Vertex.", false, [](const GraphNode &node) {
        // Held in a local because the entries below are references into it.
        const auto map = node.replyStateIndicators();
        // Just these three types are looked at; unassigned faces recorded under another type do
        // not affect the answer.
        for (const auto type : {cam::WorkStepType::sheetCutting, cam::WorkStepType::tubeCutting,
                                cam::WorkStepType::sheetBending}) {
            const auto &entry = map[type];
            // The face list must be present and hold something: faces 4 and 9 left over give true,
            // an empty list gives false.
            if (entry && entry->unassignedFaceDescriptors && !entry->unassignedFaceDescriptors->empty()) {
                return true;
            }
        }
        return false;
    });
}

std::optional<api::TubeProfileGeometry> JsGraphNode::tubeProfileGeometryImpl(const VertexObject &vertex)
{
    using Result = std::optional<api::TubeProfileGeometry>;
    return onNode(vertex, ".tubeProfileGeometry(): Vertex invalid", Result(), [](const GraphNode &node) -> Result {
        // This thickness is used as the service returns it, without the rounding that
        // sheetThicknessImpl applies.
        const auto thickness = cam::services().sheetThickness(node.workStep());
        const auto *data = stepData<cam::WorkStepType::tubeCutting>(node);
        // All three are needed to build the profile: a thickness, a tube cutting step and a known
        // shape. When one is missing the script gets undefined.
        if (!thickness || data == nullptr || !data->profileShape) {
            return std::nullopt;
        }
        const auto &shape = *data->profileShape;
        const auto *circle = std::get_if<cam::CircularShape>(&shape);
        const auto *rectangle = std::get_if<cam::RectangularShape>(&shape);
        // When the shape is not a circle it is taken to be a rectangle, and that pointer is
        // dereferenced untested. A further kind of shape would need its own branch here.
        const api::TubeOutline outline = circle ? api::TubeOutline(api::CircularTubeOutline{circle->outerRadius})
                                                : api::TubeOutline(api::RectangularTubeOutline{rectangle->dimY, rectangle->dimZ});
        return api::makeTubeProfileGeometry(outline, *thickness);
    });
}

double JsGraphNode::profileExtrusionLengthImpl(const VertexObject &vertex)
{
    return onNode(vertex, ".profileExtrusionLength(): Vertex invalid", 0.0, [this](const GraphNode &node) {
        const auto *data = stepData<cam::WorkStepType::tubeCutting>(node);
        // Unlike the tube queries that answer undefined, a step of another type is an error here,
        // since the result is a plain number with no way to express absence. The 0.0 is the value
        // returned along with that error.
        if (data == nullptr) {
            raiseScriptError(
                QStringLiteral("node.profileExtrusionLength(): Vertex has no associated profile extrusion depth"));
            return 0.0;
        }
        return data->profileExtrusionLength;
    });
}

std::optional<cam::TubeNestingResult> JsGraphNode::tubeNestingResultImpl(const VertexObject &vertex)
{
    using Result = std::optional<cam::TubeNestingResult>;
    return onNode(vertex, ".tubeNestingResult(): Vertex invalid", Result(), [](const GraphNode &node) -> Result {
        const auto *data = stepData<cam::WorkStepType::tube>(node);
        // The stored result is itself optional, so two cases merge into undefined: a step that is
        // not a tube, and a tube that has no nesting result.
        return data ? data->tubeNestingResult : std::nullopt;
    });
}

std::optional<vngeo::d2::Layered> JsGraphNode::layeredImpl(const VertexObject &vertex)
{
    using Result = std::optional<vngeo::d2::Layered>;
    return onNode(vertex, ".layered(): Vertex invalid", Result(), [](const GraphNode &node) -> Result {
        const auto *data = stepData<cam::WorkStepType::tubeCutting>(node);
        // The stored value is wrapped explicitly, so every tube cutting step gives a result, even
        // when its layers are empty.
        return data ? Result(data->layered) : std::nullopt;
    });
}

// Gathers in one pass what a script needs to know about the sheet cutting parts reached from a
// vertex: their count, distinct sheet selections, contour areas, the first part and the sides that
// cover all of them.
QVariantMap JsGraphNode::sheetPartsSummaryImpl(const VertexObject &vertex)
{
    // One copy of the graph pointer serves the check, the search and the key written into the
    // result. The vertex indices therefore all refer to the same graph, even if the member is
    // replaced.
    const auto snapshot = graph;
    if (!vertex.isValid(snapshot)) {
        raiseInvalidVertex(*this, QStringLiteral("node.sheetPartsSummary(): Invalid Vertex."), vertex, snapshot);
        return {};
    }
    const std::vector<vngraph::Vertex> parts = sheetCuttingTargets(*snapshot, static_cast<vngraph::Vertex>(vertex.vertex));
    // Selections already seen, in order of first appearance. Lists are compared element by
    // element, so A, B and B, A count as two selections.
    std::vector<QStringList> distinct;
    QVariantList selections;
    QVariantList areas;
    areas.reserve(static_cast<qsizetype>(parts.size()));
    // The largest shorter and longer sides of the parts' boxes; none once a part has no size.
    constexpr double none = -std::numeric_limits<double>::infinity();
    // Starts at minus infinity so that the first part's sides win each maximum. Once this is reset
    // it stays empty for the rest of the loop.
    std::optional<std::pair<double, double>> sides = std::pair(none, none);
    for (const vngraph::Vertex p : parts) {
        const GraphNode &part = snapshot->node(p);
        // Parts without a selection are skipped here but still count towards the areas, the sides
        // and the total.
        if (QStringList ids = sheetSelectionOf(part.userData());
            !ids.isEmpty() && std::find(distinct.begin(), distinct.end(), ids) == distinct.end()) {
            selections.push_back(QVariantList(ids.begin(), ids.end()));
            // The list is moved from, so this has to come after the copy into selections.
            distinct.push_back(std::move(ids));
        }
        const std::optional<double> area = largestContourArea(part);
        // One entry is added per part, undefined where no area is known, so areas has as many
        // entries as count and follows the order of the parts.
        areas.push_back(area ? QVariant(*area) : QVariant());
        // After a reset no further size is computed: size is then empty and the branch below
        // resets again. One part of unknown size thus removes both sides from the summary.
        const auto size = sides ? flatPartSize(part) : std::nullopt;
        // NaN is treated as unknown, because std::max and std::min compare with less-than and
        // would keep or drop a NaN depending on argument order.
        if (!size || std::isnan(size->first) || std::isnan(size->second)) {
            sides.reset();
        } else {
            // Each part is turned so that its shorter side comes first. Parts of 300 x 100 and 150
            // x 200 give (100, 300), then (max(100, 150), max(300, 200)) = (150, 300). The two
            // sides may thus come from different parts.
            sides = std::pair(std::max(sides->first, std::min(size->first, size->second)),
                              std::max(sides->second, std::max(size->first, size->second)));
        }
    }
    QVariantMap summary{{QStringLiteral("count"), static_cast<int>(parts.size())},
                        {QStringLiteral("selections"), selections},
                        {QStringLiteral("areas"), areas}};
    // Without parts there is no front element, and the sides would still be minus infinity, so the
    // summary ends with count 0 and two empty lists. Scripts have to expect first, shortSide and
    // longSide to be missing.
    if (!parts.empty()) {
        summary.insert(QStringLiteral("first"), toVertexObjectVariant(VertexObject{parts.front(), documentGraphKey(snapshot)}));
        if (sides) {
            summary.insert(QStringLiteral("shortSide"), sides->first);
            summary.insert(QStringLiteral("longSide"), sides->second);
        }
    }
    return summary;
}

std::vector<cam::Command> JsGraphNode::commandsImpl(const VertexObject &vertex)
{
    using Result = std::vector<cam::Command>;
    return onNode(vertex, ".commands(): Invalid Vertex.", Result(), [this](const GraphNode &node) -> Result {
        const auto *data = stepData<cam::WorkStepType::transform>(node);
        // A node of another type is an error and not undefined; the empty list returned with it
        // would otherwise look like a transform that has no commands.
        if (data == nullptr) {
            raiseScriptError(QStringLiteral("node.commands(): Node is not of type transform"));
            return {};
        }
        return data->commands;
    });
}

} // namespace zorv::backend
