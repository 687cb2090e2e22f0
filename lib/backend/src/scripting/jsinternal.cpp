/*
 * Turns a script object that describes a graph into a GuiData record and emits it as the guiData
 * signal. emitGuiData calls the fromQVariant specialisation, which opens an input archive on the
 * script map and reads a TypedGraphRep; from there the load functions descend through nodes,
 * articles, resources and their entries. Each load sits in the namespace of its record, where
 * cereal finds it by argument-dependent lookup. Nothing is emitted unless the whole record has
 * been read.
 */
#include "scripting/jsinternal.hpp"

#include "scripting/jscall.hpp"
#include "scripting/jsgraphnode.hpp"
#include "scriptconversionimpl.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/vector.hpp>


#include <wobjectimpl.h>

#include <algorithm>

W_OBJECT_IMPL(zorv::backend::JsInternal)

// The script forms of the record, read member by member in the order of the record; no
// record carries a class version. Node ids are the objects {"graphNodeId": n} that
// zorv.node.nodeId gives, root ids {"graphNodeRootId": n}.
namespace zorv::api::internal {

namespace {

// Reads the wrapper object into a local and then unwraps it, so {"graphNodeId": 7} under `name`
// sets id to 7. If the read throws, id keeps its old value.
template <typename Archive>
void loadNodeId(Archive &ar, const char *name, GraphNodeId &id)
{
    GraphNodeIdObject object;
    ar(cereal::make_nvp(name, object));
    id = object.graphNodeId;
}

template <typename Archive>
void loadRootId(Archive &ar, const char *name, GraphNodeRootId &id)
{
    GraphNodeRootIdObject object;
    ar(cereal::make_nvp(name, object));
    id = object.graphNodeRootId;
}

// Replaces the content of ids with the unwrapped ids in script order. Duplicates are kept, and an
// empty list leaves ids empty.
template <typename Archive>
void loadNodeIds(Archive &ar, const char *name, std::vector<GraphNodeId> &ids)
{
    std::vector<GraphNodeIdObject> objects;
    ar(cereal::make_nvp(name, objects));
    // Sized first, because transform writes through ids.begin() and does not grow the vector.
    ids.resize(objects.size());
    std::transform(objects.begin(), objects.end(), ids.begin(), [](const auto &o) { return o.graphNodeId; });
}

// The record of the script form: the type, then its content.
struct TypedGraphRep
{
    // The type of the content is fixed at compile time, so the archive fills the graphRep layout.
    GuiDataType type = GuiDataType::graphRep;
    GuiDataContent<GuiDataType::graphRep> content;
};

} // namespace

// Makes the member's own name the script property: ZORV_NVP(level) becomes make_nvp("level",
// value.level). Renaming a C++ member therefore changes the script format, and the macro works
// only where the record is called `value`.
#define ZORV_NVP(member) cereal::make_nvp(#member, value.member)

template <typename Archive>
void load(Archive &ar, NodeRepresentation &value)
{
    // Ids go through the helpers because scripts give them as wrapper objects; the plain members
    // below are read directly.
    loadNodeId(ar, "nodeId", value.nodeId);
    loadRootId(ar, "rootId", value.rootId);
    loadNodeIds(ar, "sourceNodeIds", value.sourceNodeIds);
    loadNodeIds(ar, "targetNodeIds", value.targetNodeIds);
    ar(ZORV_NVP(workStepType), ZORV_NVP(processType), ZORV_NVP(processId), ZORV_NVP(processName));
}

template <typename Archive>
void load(Archive &ar, ArticleRepresentation &value)
{
    ar(ZORV_NVP(name), ZORV_NVP(externalPartNumber), ZORV_NVP(externalDrawingNumber),
       ZORV_NVP(externalRevisionNumber), ZORV_NVP(comment), ZORV_NVP(multiplicity));
    loadNodeId(ar, "nodeId", value.nodeId);
    loadRootId(ar, "rootId", value.rootId);
    loadNodeIds(ar, "nodeIds", value.nodeIds);
}

template <typename Archive>
void load(Archive &ar, SourceMultEntry &value)
{
    loadNodeId(ar, "sourceArticleNodeId", value.sourceArticleNodeId);
    loadNodeId(ar, "targetArticleNodeId", value.targetArticleNodeId);
    ar(ZORV_NVP(multiplicity));
}

// The resource entries: the node id, then their own members.
template <typename Archive, typename Entry, typename... Members>
void loadEntry(Archive &ar, Entry &entry, Members &&...members)
{
    // Callers pass name-value pairs that already refer to their own record, so this template needs
    // to know only the member nodeId.
    loadNodeId(ar, "nodeId", entry.nodeId);
    ar(std::forward<Members>(members)...);
}

template <typename Archive>
void load(Archive &ar, BinaryResourceEntry &value)
{
    loadEntry(ar, value, ZORV_NVP(data));
}

template <typename Archive>
void load(Archive &ar, AssemblyResourceEntry &value)
{
    loadEntry(ar, value, ZORV_NVP(assembly));
}

template <typename Archive>
void load(Archive &ar, SceneResourceEntry &value)
{
    loadEntry(ar, value, ZORV_NVP(data));
}

template <typename Archive>
void load(Archive &ar, ScenesResourceEntry &value)
{
    loadEntry(ar, value, ZORV_NVP(data));
}

template <typename Archive>
void load(Archive &ar, ManufacturingStateEntry &value)
{
    // This entry has no node id to read, so it does not go through loadEntry.
    ar(ZORV_NVP(level), ZORV_NVP(message));
}

template <typename Archive>
void load(Archive &ar, ManufacturingStateResourceEntry &value)
{
    loadEntry(ar, value, ZORV_NVP(actualState), ZORV_NVP(virtualState));
}

template <typename Archive>
void load(Archive &ar, NodeTextResourceEntry &value)
{
    loadEntry(ar, value, ZORV_NVP(brief), ZORV_NVP(details), ZORV_NVP(toolTip));
}

template <typename Archive>
void load(Archive &ar, ArticleTextResourceEntry &value)
{
    loadEntry(ar, value, ZORV_NVP(details));
}

template <typename Archive>
void load(Archive &ar, ArticleCalcDataResourceEntry &value)
{
    loadEntry(ar, value, ZORV_NVP(approxSemimanufacturedShare), ZORV_NVP(manufacturingPriceExclSurcharges),
              ZORV_NVP(manufacturingPriceInclSurcharges), ZORV_NVP(recursiveManufacturingPriceExclSurcharges),
              ZORV_NVP(recursiveManufacturingPriceInclSurcharges), ZORV_NVP(sellingPrice),
              ZORV_NVP(recursiveSellingPrice));
}

template <typename Archive>
void load(Archive &ar, ArticleSignatureNodeResourceEntry &value)
{
    loadEntry(ar, value, ZORV_NVP(material), ZORV_NVP(mass), ZORV_NVP(sheetThickness));
}

template <typename Archive>
void load(Archive &ar, NodeCalcDataResourceEntry &value)
{
    loadEntry(ar, value, ZORV_NVP(materialCosts), ZORV_NVP(setupTime), ZORV_NVP(unitTime),
              ZORV_NVP(manufacturingPriceExclSurcharges), ZORV_NVP(manufacturingPriceInclSurcharges),
              ZORV_NVP(sellingPrice));
}

template <typename Archive>
void load(Archive &ar, ProblematicGeometryResourceEntry &value)
{
    loadEntry(ar, value, ZORV_NVP(hasProblematicGeometries));
}

template <typename Archive>
void load(Archive &ar, ForceSheetMetalPartResourceEntry &value)
{
    loadEntry(ar, value, ZORV_NVP(canForceFuture));
}

template <typename Archive>
void load(Archive &ar, Resources &value)
{
    ar(ZORV_NVP(pngs), ZORV_NVP(inputAssemblies), ZORV_NVP(outputAssemblies), ZORV_NVP(defaultScenes),
       ZORV_NVP(bendZoneScenes), ZORV_NVP(lowerDieAffectZoneScenes), ZORV_NVP(technicalDrawingScenes),
       ZORV_NVP(tubeOutlineScenes), ZORV_NVP(manufacturingStates), ZORV_NVP(nodeTexts), ZORV_NVP(articleTexts),
       ZORV_NVP(articleCalcData), ZORV_NVP(articleSignatureNodeData), ZORV_NVP(nodeCalcData),
       ZORV_NVP(nodeProblematicGeometryData), ZORV_NVP(nodeForceSheetMetalPartData));
}

template <typename Archive>
void load(Archive &ar, GraphData &value)
{
    ar(ZORV_NVP(projectName));
}

// Read in the order nodes, articles, resources, data, sourceMults.
template <typename Archive>
void load(Archive &ar, GuiDataContent<GuiDataType::graphRep> &value)
{
    ar(ZORV_NVP(nodes), ZORV_NVP(articles), ZORV_NVP(resources), ZORV_NVP(data), ZORV_NVP(sourceMults));
}

namespace {

// In the unnamed namespace like TypedGraphRep itself, since the lookup by argument type searches
// the namespace of the type.
template <typename Archive>
void load(Archive &ar, TypedGraphRep &value)
{
    ar(ZORV_NVP(type), ZORV_NVP(content));
}

} // namespace

#undef ZORV_NVP

} // namespace zorv::api::internal

namespace zorv::backend {

using zorv::api::internal::GuiData;

// Apart from a ValueBoundException, a failure while reading is reported as one ConversionException
// for GuiData as a whole; which member failed is not passed on.
template <>
GuiData fromQVariant<GuiData>(ScriptReferencer &referencer, const QVariant &argument)
{
    try {
        QVariant value = plainScriptValue(argument);
        // Undefined, a text or an array is refused here, before an archive is opened on it.
        if (value.userType() != QMetaType::QVariantMap) {
            throw detail::ConversionException(typeid(GuiData));
        }
        // The value is moved into the archive and must not be read after this line.
        ScriptInputArchive archive(std::move(value), &referencer);
        api::internal::TypedGraphRep record;
        archive(record);
        return GuiData(std::move(record.content));
    } catch (const detail::ValueBoundException &) {
        // Has to stand before the catch-all, which would otherwise replace this error with the
        // general one.
        throw;
    } catch (...) {
        throw detail::ConversionException(typeid(GuiData));
    }
}

QVariant JsInternal::emitGuiData(QVariant data)
{
    return scriptCall(*this, "emitGuiData", [&] {
        const GuiData record = fromQVariant<GuiData>(**activeReferencer, data);
        // Directly connected slots run inside this call, so the script goes on only after they
        // have returned.
        Q_EMIT guiData(record);
        return QVariant();
    });
}

} // namespace zorv::backend
