/*
 * Answers read-only script queries about a document graph and writes it, or one connected
 * component of it, as a document file. The script functions run their bodies in scriptCall,
 * convert the arguments and pass the work to Impl methods or to the two serialize helpers. The
 * object shares one constant graph, which onDocumentGraphChanged() replaces as a whole and nothing
 * here modifies. Vertices are handed out together with the graph they belong to, and a vertex that
 * comes back is checked against the current graph before its number is used.
 */
#include "scripting/jsdocumentgraph.hpp"

#include "scripting/jscall.hpp"
#include "scriptconversionimpl.hpp"

#include "zorvbase/graph/documentfile.hpp"
#include "zorvbase/graph/documentgraph.hpp"

#include <spdlog/spdlog.h>

#include <limits>

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsDocumentGraph)

namespace zorv::backend {

namespace {

// Converts lists of vertex numbers one by one with the same graph, so that all vertices of the
// result belong to one snapshot. The order of the lists is kept, and an empty list stays an empty
// list.
std::vector<std::vector<VertexObject>> toVertexObjectLists(const std::vector<std::vector<std::size_t>> &lists,
                                                           const std::shared_ptr<const DocumentGraph> &graph)
{
    std::vector<std::vector<VertexObject>> result;
    result.reserve(lists.size());
    for (const auto &list : lists) {
        result.push_back(toVertexObjects(list, graph));
    }
    return result;
}

template <typename T>
QVariant plainResult(const T &value)
{
    // toQVariant needs a referencer; this one ends with the call, so the value returned must not
    // depend on it. vertices() and verticesOfType() pass the active referencer of the object
    // instead.
    detail::ConstReferencer none;
    return toQVariant(none, value);
}

} // namespace

// Starts with an empty graph rather than a null pointer, because most queries dereference `graph`
// without a check and may be called before the first onDocumentGraphChanged().
JsDocumentGraph::JsDocumentGraph(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent)
    : JsBase(activeReferencer, callProfile, parent)
    , graph(std::make_shared<const zorv::DocumentGraph>())
{
}

void JsDocumentGraph::onDocumentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> newGraph)
{
    // Just the pointer is replaced. A query that copied the old pointer keeps its graph alive
    // until it is done.
    graph = std::move(newGraph);
}

// ---- script functions

QVariant JsDocumentGraph::vertices()
{
    return scriptCall(*this, "vertices", [&] { return toQVariant(**activeReferencer, verticesImpl()); });
}

QVariant JsDocumentGraph::userData()
{
    return scriptCall(*this, "userData", [&] { return plainResult(userDataImpl()); });
}

QVariant JsDocumentGraph::serialize()
{
    return scriptCall(*this, "serialize", [&] { return plainResult(serializeDocumentGraph(graph)); });
}

QVariant JsDocumentGraph::undirectedConnectedComponents()
{
    return scriptCall(*this, "undirectedConnectedComponents",
                      [&] { return plainResult(undirectedConnectedComponentsImpl()); });
}

QVariant JsDocumentGraph::serializeUndirectedConnectedComponent(QVariant vertex, QVariant userData)
{
    return scriptCall(*this, "serializeUndirectedConnectedComponent", [&] {
        // Both arguments are converted before any graph work starts. The map of the second becomes
        // the user data of the new sub-graph; the user data of the current graph is not changed.
        auto [v, data] = fromQVariants<VertexObject, ScriptObject<void>>(**activeReferencer, {vertex, userData});
        return plainResult(serializeSubGraph(*this, v, data.map));
    });
}

QVariant JsDocumentGraph::article(QVariant vertex)
{
    return scriptCall(*this, "article", [&] {
        return plainResult(articleImpl(fromQVariant<VertexObject>(**activeReferencer, vertex)));
    });
}

QVariant JsDocumentGraph::articles()
{
    return scriptCall(*this, "articles", [&] { return plainResult(articlesImpl()); });
}

QVariant JsDocumentGraph::sources(QVariant vertex)
{
    return scriptCall(*this, "sources", [&] {
        return plainResult(sourcesImpl(fromQVariant<VertexObject>(**activeReferencer, vertex)));
    });
}

QVariant JsDocumentGraph::targets(QVariant vertex)
{
    return scriptCall(*this, "targets", [&] {
        return plainResult(targetsImpl(fromQVariant<VertexObject>(**activeReferencer, vertex)));
    });
}

QVariant JsDocumentGraph::reaching(QVariant vertex)
{
    return scriptCall(*this, "reaching", [&] {
        return plainResult(reachingImpl(fromQVariant<VertexObject>(**activeReferencer, vertex)));
    });
}

QVariant JsDocumentGraph::reachable(QVariant vertex)
{
    return scriptCall(*this, "reachable", [&] {
        return plainResult(reachableImpl(fromQVariant<VertexObject>(**activeReferencer, vertex)));
    });
}

QVariant JsDocumentGraph::sourceMultiplicity(QVariant sourceVertex, QVariant targetVertex)
{
    return scriptCall(*this, "sourceMultiplicity", [&] {
        const auto [s, t] = fromQVariants<VertexObject, VertexObject>(**activeReferencer, {sourceVertex, targetVertex});
        return plainResult(sourceMultiplicityImpl(s, t));
    });
}

QVariant JsDocumentGraph::currentUuid()
{
    return scriptCall(*this, "currentUuid", [&] { return plainResult(currentUuidImpl()); });
}

QVariant JsDocumentGraph::verticesOfType(QVariant workStepType)
{
    return scriptCall(*this, "verticesOfType", [&] {
        // The same referencer serves the argument and the result of this call.
        ScriptReferencer &handles = **activeReferencer;
        return toQVariant(handles, verticesOfTypeImpl(fromQVariant<cam::WorkStepType>(handles, workStepType)));
    });
}

// ---- queries

std::vector<VertexObject> JsDocumentGraph::verticesImpl() const
{
    // Vertex numbers are dense and start at 0, so a graph of 3 vertices gives 0, 1, 2, and an
    // empty graph gives an empty list.
    std::vector<std::size_t> all(graph->vertexCount());
    for (std::size_t v = 0; v < all.size(); ++v) {
        all[v] = v;
    }
    return toVertexObjects(all, graph);
}

QVariantMap JsDocumentGraph::userDataImpl() const
{
    return graph->graphData().userData();
}

std::vector<std::vector<VertexObject>> JsDocumentGraph::undirectedConnectedComponentsImpl() const
{
    return toVertexObjectLists(vngraph::undirectedConnectedComponents(*graph), graph);
}

// Common frame of the queries that start from one vertex: it checks the vertex, runs `step` on the
// graph and converts the numbers that come back. `function` is the script name and appears in the
// error text, for example "graph.sources(): Invalid vertex."
template <typename Step>
std::vector<VertexObject> JsDocumentGraph::neighbourQuery(const VertexObject &vertex, std::string_view function,
                                                          Step step)
{
    // The copy holds one graph for the check, the step and the conversion, so the result belongs
    // to the graph that the vertex was checked against, even if `graph` is replaced meanwhile.
    const auto snapshot = graph;
    if (!vertex.isValid(snapshot)) {
        raiseInvalidVertex(*this,
                           QStringLiteral("graph.") + QString::fromUtf8(function.data(), int(function.size())) +
                               QStringLiteral("(): Invalid vertex."),
                           vertex, snapshot);
        // The error has been raised for the script; the empty list merely gives the C++ caller a
        // value.
        return {};
    }
    return toVertexObjects(step(*snapshot, static_cast<std::size_t>(vertex.vertex)), snapshot);
}

std::vector<VertexObject> JsDocumentGraph::articleImpl(const VertexObject &vertex)
{
    return neighbourQuery(vertex, "article", [](const DocumentGraph &g, std::size_t v) { return g.article(v); });
}

std::vector<std::vector<VertexObject>> JsDocumentGraph::articlesImpl() const
{
    return toVertexObjectLists(graph->articles(), graph);
}

std::vector<VertexObject> JsDocumentGraph::sourcesImpl(const VertexObject &vertex)
{
    return neighbourQuery(vertex, "sources", [](const DocumentGraph &g, std::size_t v) { return g.sources(v); });
}

std::vector<VertexObject> JsDocumentGraph::targetsImpl(const VertexObject &vertex)
{
    return neighbourQuery(vertex, "targets", [](const DocumentGraph &g, std::size_t v) { return g.targets(v); });
}

std::vector<VertexObject> JsDocumentGraph::reachingImpl(const VertexObject &vertex)
{
    return neighbourQuery(vertex, "reaching",
                          [](const DocumentGraph &g, std::size_t v) { return vngraph::reaching(g, v); });
}

std::vector<VertexObject> JsDocumentGraph::reachableImpl(const VertexObject &vertex)
{
    return neighbourQuery(vertex, "reachable",
                          [](const DocumentGraph &g, std::size_t v) { return vngraph::reachable(g, v); });
}

// Returns the weight of the arc from source to target. The target is checked first, so if both
// vertices are invalid the error names the target. Each failure raises a script error and returns
// 0.
std::int32_t JsDocumentGraph::sourceMultiplicityImpl(const VertexObject &sourceVertex,
                                                     const VertexObject &targetVertex)
{
    const auto snapshot = graph;
    if (!targetVertex.isValid(snapshot)) {
        raiseInvalidVertex(*this, QStringLiteral("graph.sourceMultiplicity(): Invalid target vertex."), targetVertex,
                           snapshot);
        return 0;
    }
    if (!sourceVertex.isValid(snapshot)) {
        raiseInvalidVertex(*this, QStringLiteral("graph.sourceMultiplicity(): Invalid source vertex."), sourceVertex,
                           snapshot);
        return 0;
    }
    // The direction counts: with an arc from 2 to 5 alone, the pair (2, 5) has a weight, while (5,
    // 2) gives null and the error below.
    const ArcData *arc = snapshot->arcData(sourceVertex.vertex, targetVertex.vertex);
    if (arc == nullptr) {
        raiseScriptError(QStringLiteral("graph.sourceMultiplicity(): sourceVertex is not a source of vertex"));
        return 0;
    }
    return arcWeight(*arc);
}

std::vector<VertexObject> JsDocumentGraph::verticesOfTypeImpl(cam::WorkStepType type) const
{
    // The vertices are collected in the order of graph->vertices(), and no match gives an empty
    // list. Only the matches become vertex objects, which keeps the call cheap on large graphs.
    std::vector<std::size_t> found;
    for (const vngraph::Vertex v : graph->vertices()) {
        if (graph->node(v).workStepType() == type) {
            found.push_back(v);
        }
    }
    return toVertexObjects(found, graph);
}

QString JsDocumentGraph::currentUuidImpl()
{
    // The slot takes whatever pointer it is given, so a null graph is reported to the script here
    // instead of being passed on to graphKey().
    if (!graph) {
        raiseScriptError(QStringLiteral("graph.currentUuid(): DocumentGraph not available."));
        return {};
    }
    return graphKey(graph);
}

// ---- document files

QByteArray serializeDocumentGraph(const std::shared_ptr<const zorv::DocumentGraph> &graph)
{
    // The file is written straight into the array handed to the script.
    QByteArray bytes;
    // The writer first tells the size it needs and gets the memory to write to. `bytes` is
    // assigned nowhere else, so if the size is refused the function returns an empty array.
    writeDocumentFile(*graph, [&](std::size_t size) -> char * {
        // The length of the array is passed as an int: 2147483647 bytes still fit, one more is
        // refused before the cast could overflow.
        if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            SPDLOG_ERROR("graph.serialize(): the document file of {} bytes is beyond a byte array's length", size);
            return nullptr;
        }
        // Uninitialized skips filling memory that the writer overwrites anyway. The array must not
        // be resized or replaced after data() was returned, since the writer holds that pointer.
        bytes = QByteArray(static_cast<int>(size), Qt::Uninitialized);
        return bytes.data();
    });
    return bytes;
}

// Writes the undirected component around `vertex` as a document of its own, with `userData` as its
// graph data. `object` supplies the current graph and receives the error for an invalid vertex, in
// which case the result is an empty array.
QByteArray serializeSubGraph(JsDocumentGraph &object, const VertexObject &vertex, const QVariantMap &userData)
{
    const auto &graph = object.documentGraph();
    if (!vertex.isValid(graph)) {
        raiseInvalidVertex(object, QStringLiteral("graph.serializeSubGraph(): Invalid vertex."), vertex, graph);
        return {};
    }
    // The component is copied into a new graph that lives just for this call; it needs a
    // shared_ptr because serializeDocumentGraph() takes one.
    return serializeDocumentGraph(
        std::make_shared<const DocumentGraph>(undirectedComponentGraph(*graph, vertex.vertex, userData)));
}

} // namespace zorv::backend
