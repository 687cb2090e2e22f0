/*
 * Pairs each vertex index that scripts hold with the text key of its document graph, and reads
 * such records back from script values. The key ties a record to one graph value, so a record kept
 * across a change fails isValid even if its index exists in the new graph. For a record that is
 * not valid, invalidVertexReason words the error. The fromQVariant specialisations check the form
 * of an argument, not whether its graph is current, so isValid is a separate step after them.
 */
#include "scripting/vertexobject.hpp"

#include "scriptconversionimpl.hpp"

#include "zorvbase/graph/documentgraph.hpp"

#include "vnqtbase/qvariantinputarchive.hpp"
#include "vnqtbase/qvariantoutputarchive.hpp"


namespace zorv::backend {

// The null test has to come first, since vertexCount is read through the pointer. An index counts
// only together with its key: with 3 vertices in the current graph, 0 to 2 pass.
bool VertexObject::isValid(const std::shared_ptr<const DocumentGraph> &graph) const
{
    return graph && documentGraph == documentGraphKey(graph) && vertex < graph->vertexCount();
}

std::string documentGraphKey(const std::shared_ptr<const DocumentGraph> &graph)
{
    return graphKey(graph).toStdString();
}

QString invalidVertexReason(const VertexObject &vertex, const std::shared_ptr<const DocumentGraph> &graph,
                            const QString &called)
{
    // Expects a vertex that has already been refused: where the keys agree, the index is reported
    // as out of range without being compared again.
    const QString current = graphKey(graph);
    const QString given = QString::fromStdString(vertex.documentGraph);
    const QString way = QStringLiteral("read the vertices again (zorv.graph.vertices()), or keep a vertex's "
                                       "zorv.node.rootId from before a change and find it again with "
                                       "zorv.node.vertexFromRootId.");
    if (graph && given == current) {
        // The count of 0 is handled first, so that count - 1 is not formed from it and cannot
        // wrap.
        const std::size_t count = graph->vertexCount();
        return QStringLiteral(" %1 got vertex %2 of the current graph, which has %3.")
            .arg(called)
            .arg(vertex.vertex)
            .arg(count == 0 ? QStringLiteral("no vertices")
                 : count == 1 ? QStringLiteral("one vertex (0)")
                              : QStringLiteral("%1 vertices (0 to %2)").arg(count).arg(count - 1));
    }
    // Graph keys are the hexadecimal serial numbers of the graph values, which count up.
    bool isKey = false;
    // Without the prefix, or with anything but hexadecimal digits after it, isKey ends false and
    // the last message is used. "0x1f" gives 31, a replaced graph if the current serial is 32.
    const qulonglong serial = given.startsWith(QStringLiteral("0x")) ? given.mid(2).toULongLong(&isKey, 16) : 0;
    if (graph && isKey && serial < graph->serial()) {
        return QStringLiteral(" %1 got vertex %2 of the graph \"%3\", which a change of the graph has replaced since "
                              "(the graph is \"%4\" now): every change (add, changeProcess, changeImportMultiplicity "
                              "and the others) makes a new graph, so ")
                   .arg(called)
                   .arg(vertex.vertex)
                   .arg(given, current) +
               way;
    }
    // Left for this message are a null graph, a text that is no key, and a serial not below the
    // current one.
    return QStringLiteral(" %1 got vertex %2 of \"%3\", which is not the current graph (\"%4\"): ")
               .arg(called)
               .arg(vertex.vertex)
               .arg(given, current) +
           way;
}

std::vector<VertexObject> toVertexObjects(const std::vector<std::size_t> &vertices,
                                          const std::shared_ptr<const DocumentGraph> &graph)
{
    // One key serves the whole list. Order and duplicates of the input are kept, and no index is
    // checked against the graph.
    const std::string key = documentGraphKey(graph);
    std::vector<VertexObject> result;
    result.reserve(vertices.size());
    for (const std::size_t v : vertices) {
        result.push_back({v, key});
    }
    return result;
}

std::optional<VertexObject> loadOptionalVertexObject(const QVariant &value)
{
    vnqtbase::PlainQVariantInputArchive archive(value, nullptr);
    std::optional<VertexObject> result;
    archive(result);
    return result;
}

QVariant toVertexObjectVariant(const VertexObject &value)
{
    QVariant result;
    {
        vnqtbase::SharedPtrReferencer<> none;
        vnqtbase::PlainQVariantOutputArchive archive(result, none);
        archive(value);
    }
    return result;
}

template <>
ScriptObject<void> fromQVariant<ScriptObject<void>>(ScriptReferencer &referencer, const QVariant &argument)
{
    try {
        // Read as a whole map: an array is no plain object, not even its first item. A script
        // value that came through unconverted would pass any array as a map.
        ScriptInputArchive archive(plainScriptValue(argument), &referencer);
        ScriptObject<void> object;
        archive(object.map);
        return object;
    } catch (...) {
        // No return follows this call, so refuseConversion has to leave by an exception.
        refuseConversion(typeid(ScriptObject<void>), argument);
    }
}

template <>
VertexObject fromQVariant<VertexObject>(ScriptReferencer &referencer, const QVariant &argument)
{
    // Scripts pass the vertices of the graph on to one query after another, so this is the
    // argument of most script calls: the plain record is read from its members.
    double number = 0;
    QString key;
    if (readFlatObject(argument, {{"vertex", &number}, {"documentGraph", &key}})) {
        if (const std::optional<std::uint32_t> vertex = vnqtbase::detail::wholeNumber<std::uint32_t>(QVariant(number))) {
            return VertexObject{*vertex, key.toStdString()};
        }
    }
    // A failed quick read refuses nothing by itself: the archive reads the argument again from the
    // start, and its verdict counts.
    return archivedFromQVariant<VertexObject>(referencer, argument);
}

template QVariant toQVariant<std::vector<VertexObject>>(ScriptReferencer &, const std::vector<VertexObject> &);
template QVariant toQVariant<std::vector<VertexObject>>(detail::ConstReferencer &,
                                                       const std::vector<VertexObject> &);
template QVariant toQVariant<std::vector<std::vector<VertexObject>>>(detail::ConstReferencer &,
                                                                    const std::vector<std::vector<VertexObject>> &);
template QVariant toQVariant<QString>(detail::ConstReferencer &, const QString &);
template QVariant toQVariant<std::int32_t>(detail::ConstReferencer &, const std::int32_t &);
template QVariant toQVariant<QVariantMap>(detail::ConstReferencer &, const QVariantMap &);

} // namespace zorv::backend
