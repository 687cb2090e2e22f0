#include "scripting/vertexobject.hpp"

#include "scriptconversionimpl.hpp"

#include <graph/documentgraph.hpp>

#include <qvariantinputarchive.hpp>
#include <qvariantoutputarchive.hpp>


namespace zorv::backend {

bool VertexObject::isValid(const std::shared_ptr<const DocumentGraph> &graph) const
{
    return graph && documentGraph == documentGraphKey(graph) && vertex < graph->vertexCount();
}

std::string documentGraphKey(const std::shared_ptr<const DocumentGraph> &graph)
{
    return graphKey(graph).toStdString();
}

std::vector<VertexObject> toVertexObjects(const std::vector<std::size_t> &vertices,
                                          const std::shared_ptr<const DocumentGraph> &graph)
{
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
        throw detail::ConversionException(typeid(ScriptObject<void>));
    }
}

template VertexObject fromQVariant<VertexObject>(ScriptReferencer &, const QVariant &);
template QVariant toQVariant<std::vector<VertexObject>>(ScriptReferencer &, const std::vector<VertexObject> &);
template QVariant toQVariant<std::vector<VertexObject>>(detail::ConstReferencer &,
                                                       const std::vector<VertexObject> &);
template QVariant toQVariant<std::vector<std::vector<VertexObject>>>(detail::ConstReferencer &,
                                                                    const std::vector<std::vector<VertexObject>> &);
template QVariant toQVariant<QString>(detail::ConstReferencer &, const QString &);
template QVariant toQVariant<std::int32_t>(detail::ConstReferencer &, const std::int32_t &);
template QVariant toQVariant<QVariantMap>(detail::ConstReferencer &, const QVariantMap &);

} // namespace zorv::backend
