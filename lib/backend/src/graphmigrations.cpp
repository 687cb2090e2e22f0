#include "graphmigrations.hpp"

#include "documentgraphhandler.hpp"
#include "handlerhooks.hpp"

#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/graph/graphhelpers.hpp"
#include "zorvbase/graph/processtype.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace zorv::backend {

namespace {

using cam::WorkStepType;
using State = GraphNodeProcessingState;
// A change record: the node to change and what to do to its derived copy.
using Record = std::pair<GraphNodeId, std::function<void(GraphNode &)>>;

// Derived nodes with the records applied, put into a copy; nothing without records or when
// a record's node cannot be found.
GraphValue replaceNodes(const GraphValue &graph, std::vector<Record> records)
{
    if (records.empty()) {
        return nullptr;
    }
    std::vector<vngraph::Vertex> vertices;
    std::vector<NodePointer> nodes;
    for (auto &[id, change] : records) {
        const auto v = graph->vertexFromNodeId(id);
        if (!v) {
            return nullptr;
        }
        auto n = GraphNode::createDerived(graph->node(*v));
        change(*n);
        vertices.push_back(*v);
        nodes.push_back(std::move(n));
    }
    auto copy = std::make_shared<DocumentGraph>(*graph);
    replaceVertexNodes(*copy, vertices, std::move(nodes));
    return copy;
}

bool isNormalized(const cam::TwoDimRepresentation &rep)
{
    return std::all_of(rep.innerOuterPolygons.begin(), rep.innerOuterPolygons.end(),
                       [](const auto &c) { return c.hasNormalizedOrientation(); });
}

const cam::TwoDimRepresentation *representationOf(const GraphNode &n)
{
    return n.workStep().twoDimRep.get();
}

bool isIncompleteSheet(const GraphNode &n)
{
    const auto *rep = representationOf(n);
    return n.workStepType() == WorkStepType::sheet && rep && !rep->isNesting();
}

constexpr std::size_t sheetContentIndex = static_cast<std::size_t>(WorkStepType::sheet) + 1;

// The derived nodes put into the vertices of the copy that hold their roots.
GraphValue withDerivedNodes(const GraphValue &graph, std::vector<NodePointer> derived)
{
    if (derived.empty()) {
        return graph;
    }
    auto copy = std::make_shared<DocumentGraph>(*graph);
    for (auto &n : derived) {
        if (const auto v = copy->vertexFromRootId(n->rootId())) {
            copy->setNode(*v, std::move(n));
        }
    }
    return copy;
}

// One entry of a hook answer; false when it cannot be read.
bool readEntry(const QVariant &element, VertexWithUserData &entry)
{
    if (element.userType() != QMetaType::QVariantMap) {
        return false;
    }
    const QVariantMap map = element.toMap();
    const QVariant vertex = map.value(QStringLiteral("vertex"));
    if (vertex.userType() != QMetaType::QVariantMap) {
        return false;
    }
    const QVariantMap object = vertex.toMap();
    const QVariant index = object.value(QStringLiteral("vertex"));
    const QVariant key = object.value(QStringLiteral("documentGraph"));
    if (!isScriptNumber(index) || !key.canConvert<QString>() || !key.isValid()) {
        return false;
    }
    entry.vertex.vertex = index.toLongLong();
    entry.vertex.documentGraph = key.toString().toStdString();
    const QVariant data = map.value(QStringLiteral("userData"));
    if (data.userType() != QMetaType::QVariantMap) {
        return false;
    }
    entry.userData = data.toMap();
    return true;
}

enum class MapKind { userData, deducedData };

// The common part of the script-backed steps: run the hook, check its answer against the
// handler's current graph, and replace the named nodes' maps.
GraphValue migrateByHook(DocumentGraphHandler &handler, const GraphValue &graph, ScriptHook hook,
                         const QVariantList &arguments, MapKind kind, const char *message)
{
    std::vector<VertexWithUserData> entries = readVertexWithUserDataList(handler.runScriptModule(hook, arguments));
    if (std::any_of(entries.begin(), entries.end(),
                    [&handler](const auto &e) { return isInvalidEntry(e, handler.currentGraph()); })) {
        SPDLOG_ERROR("{}", message);
        return nullptr;
    }
    const GraphValue &current = handler.currentGraph();
    std::vector<Record> records;
    for (auto &e : entries) {
        records.emplace_back(current->node(static_cast<vngraph::Vertex>(e.vertex.vertex)).nodeId(),
                             [kind, data = std::move(e.userData)](GraphNode &n) {
                                 if (kind == MapKind::userData) {
                                     n.setUserData(data);
                                 } else {
                                     n.setDeducedData(data);
                                 }
                             });
    }
    return replaceNodes(graph, std::move(records));
}

} // namespace

GraphValue updateWorkStepDataTypes(const GraphValue &graph)
{
    std::vector<Record> records;
    for (const vngraph::Vertex v : graph->vertices()) {
        const GraphNode &n = graph->node(v);
        const auto type = static_cast<std::size_t>(n.workStepType());
        if (type >= cam::workStepTypeCount || n.workStep().data.index() == type + 1) {
            continue;
        }
        records.emplace_back(n.nodeId(), [t = n.workStepType()](GraphNode &d) {
            d.workStep().data = cam::initialWorkStepData(t);
        });
    }
    return replaceNodes(graph, std::move(records));
}

GraphValue updateMissingSheetContents(const GraphValue &graph)
{
    std::vector<Record> records;
    for (const vngraph::Vertex v : graph->vertices()) {
        const GraphNode &n = graph->node(v);
        if (n.workStepType() == WorkStepType::sheet && n.workStepSpecificData().index() == 0) {
            records.emplace_back(n.nodeId(), [](GraphNode &d) {
                d.setWorkStepSpecificData(WorkStepSpecificContent<WorkStepType::sheet>{});
            });
        }
    }
    return replaceNodes(graph, std::move(records));
}

GraphValue updateTwoDimRepOrientations(const GraphValue &graph)
{
    std::vector<Record> records;
    for (const vngraph::Vertex v : graph->vertices()) {
        const GraphNode &n = graph->node(v);
        const auto *rep = representationOf(n);
        if (!rep || isNormalized(*rep)) {
            continue;
        }
        auto copy = std::make_shared<cam::TwoDimRepresentation>(*rep);
        for (auto &contour : copy->innerOuterPolygons) {
            contour.normalizeOrientation();
        }
        records.emplace_back(n.nodeId(), [copy = std::shared_ptr<const cam::TwoDimRepresentation>(copy)](GraphNode &d) {
            d.workStep().twoDimRep = copy;
        });
    }
    return replaceNodes(graph, std::move(records));
}

GraphValue updateInconsistentProcessTypes(const GraphValue &graph)
{
    std::vector<NodePointer> derived;
    for (const vngraph::Vertex v : graph->vertices()) {
        const GraphNode &n = graph->node(v);
        if (n.workStepType() == workStepType(n.processType())) {
            continue;
        }
        auto d = GraphNode::createDerived(n);
        d->setProcessingStateField(State::CreateWorkStep);
        auto forced = d->graphNodeAttributes();
        forced.processType = n.processType();
        d->setGraphNodeAttributes(std::move(forced));
        derived.push_back(std::move(d));
    }
    return withDerivedNodes(graph, std::move(derived));
}

bool isUnmarkedImport(const DocumentGraph &graph, vngraph::Vertex v)
{
    const auto anyImport = [&graph](const std::vector<vngraph::Vertex> &vertices) {
        return std::any_of(vertices.begin(), vertices.end(), [&graph](vngraph::Vertex x) { return graph.node(x).isImport(); });
    };
    const GraphNode &n = graph.node(v);
    return n.workStepType() == WorkStepType::userDefinedBase && !n.isImport()
        && !anyImport(vngraph::reaching(graph, v)) && !anyImport(vngraph::reachable(graph, v));
}

GraphValue updateUnmarkedImportNodes(const GraphValue &graph)
{
    std::vector<Record> records;
    for (const vngraph::Vertex v : graph->vertices()) {
        const GraphNode &n = graph->node(v);
        if (!isUnmarkedImport(*graph, v)) {
            continue;
        }
        records.emplace_back(n.nodeId(),
                             [](GraphNode &d) { d.setImportGraphNodeAttributes(ImportGraphNodeAttributes{1}); });
    }
    return replaceNodes(graph, std::move(records));
}

GraphValue updateIncompleteSheetNodes(const GraphValue &graph)
{
    std::vector<vngraph::Vertex> vertices;
    std::vector<NodePointer> nodes;
    for (const vngraph::Vertex v : graph->vertices()) {
        const GraphNode &n = graph->node(v);
        if (!isIncompleteSheet(n)) {
            continue;
        }
        auto d = GraphNode::createDerived(n);
        d->workStep().twoDimRep.reset();
        d->setProcessingState(State::CreateWorkStep);
        vertices.push_back(v);
        nodes.push_back(std::move(d));
    }
    if (vertices.empty()) {
        return graph;
    }
    auto copy = std::make_shared<DocumentGraph>(*graph);
    replaceVertexNodes(*copy, vertices, std::move(nodes));
    return copy;
}

std::vector<VertexWithUserData> readVertexWithUserDataList(const QVariant &value)
{
    if (value.userType() != QMetaType::QVariantList) {
        return {};
    }
    const QVariantList list = value.toList();
    std::vector<VertexWithUserData> entries(static_cast<std::size_t>(list.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        VertexWithUserData read;
        if (!readEntry(list[static_cast<int>(i)], read)) {
            break;
        }
        entries[i] = std::move(read);
    }
    return entries;
}

bool isInvalidEntry(const VertexWithUserData &entry, const GraphValue &graph)
{
    const auto index = static_cast<std::uint64_t>(entry.vertex.vertex);
    return !graph || entry.vertex.documentGraph != graphKey(graph).toStdString() || index >= graph->vertexCount()
        || !(*graph)[static_cast<vngraph::Vertex>(index)];
}

GraphValue updateUserData(DocumentGraphHandler &handler, const GraphValue &graph)
{
    return migrateByHook(handler, graph, ScriptHook::updateUserData, {}, MapKind::userData,
                         "updateUserData(): Invalid user data map submitted. Cannot update user data");
}

GraphValue migrateSheetFilterSheetIds(DocumentGraphHandler &handler, const GraphValue &graph)
{
    const GraphValue &current = handler.currentGraph();
    QVariantList sheets;
    for (const vngraph::Vertex v : current->vertices()) {
        const auto &data = current->node(v).workStepSpecificData();
        if (data.index() != sheetContentIndex) {
            continue;
        }
        // A plain list: the engine takes no string lists as arguments.
        QVariantList ids;
        for (const QString &id : std::get<sheetContentIndex>(data).sheetFilter.ids) {
            ids.push_back(id);
        }
        sheets.push_back(QVariantMap{
            {QStringLiteral("sheetVertex"), toVertexObjectVariant({v, documentGraphKey(current)})},
            {QStringLiteral("sheetFilterSheetIds"), ids}});
    }
    return migrateByHook(handler, graph, ScriptHook::migrateSheetFilterSheetIds, {QVariant(sheets)},
                         MapKind::userData,
                         "migrateSheetFilterSheetIds(): Invalid user data map submitted. Cannot update user data");
}

GraphValue updateDeducedData(DocumentGraphHandler &handler, const GraphValue &graph)
{
    return migrateByHook(handler, graph, ScriptHook::updateDeducedData, {}, MapKind::deducedData,
                         "updateDeducedData(): Invalid user data map submitted. Cannot update deduced data");
}

} // namespace zorv::backend
