#pragma once

// The script form of a vertex: the index of the vertex in one graph value together with
// the key that names that value, {"documentGraph": text, "vertex": number}. It is a
// plain value, never a handle: it keeps no graph alive, and the script object that
// receives it decides whether it still belongs to the graph value it holds.

#include "scripting/scriptconversion.hpp"

#include <QVariantMap>

#include <cereal/cereal.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

class DocumentGraph;

// Marks a script argument that must be a plain script object; the object's content is
// taken as it is.
template <typename T>
struct ScriptObject
{
    QVariantMap map;
};

} // namespace zorv

namespace zorv::backend {

struct VertexObject
{
    std::uint64_t vertex = 0;
    std::string documentGraph;

    // Whether this names a vertex of graph: same key, index below the vertex count.
    [[nodiscard]] bool isValid(const std::shared_ptr<const DocumentGraph> &graph) const;

    friend bool operator==(const VertexObject &, const VertexObject &) = default;
};

// The key of a graph value (zorv::graphKey as UTF-8): unique for the life of the process.
[[nodiscard]] std::string documentGraphKey(const std::shared_ptr<const DocumentGraph> &graph);

// Why the vertex object names no vertex of graph, for the error of the script function
// `called` ("zorv.node.inputAssembly") that got it: a vertex of a graph that a change has
// replaced since, or a number beyond the graph's vertices; with the way to the vertex of
// the current graph. Starts with a blank, to follow the error's own text.
[[nodiscard]] QString invalidVertexReason(const VertexObject &vertex, const std::shared_ptr<const DocumentGraph> &graph,
                                          const QString &called);

// Raises the error `text` of a vertex that is no vertex of graph in the script, followed
// by the reason (invalidVertexReason) for the function that the object is running.
template <typename Object>
void raiseInvalidVertex(Object &object, const QString &text, const VertexObject &vertex,
                        const std::shared_ptr<const DocumentGraph> &graph)
{
    object.raiseScriptError(text + invalidVertexReason(vertex, graph, object.calledFunction()));
}

// One vertex object per index, in the given order, all with the key of graph.
[[nodiscard]] std::vector<VertexObject> toVertexObjects(const std::vector<std::size_t> &vertices,
                                                        const std::shared_ptr<const DocumentGraph> &graph);

// Scripts see the vertex number as an unsigned 32-bit value; no class version is written
// or read, and other entries of the object are ignored.
template <typename Archive>
void save(Archive &ar, const VertexObject &value)
{
    ar(cereal::make_nvp("vertex", static_cast<std::uint32_t>(value.vertex)),
       cereal::make_nvp("documentGraph", value.documentGraph));
}

template <typename Archive>
void load(Archive &ar, VertexObject &value)
{
    std::uint32_t vertex = 0;
    std::string key;
    ar(cereal::make_nvp("vertex", vertex), cereal::make_nvp("documentGraph", key));
    value.vertex = vertex;
    value.documentGraph = std::move(key);
}

// A hook value (the script's answer) as a vertex object: null or undefined give none.
// Throws VNCerealException for anything else that is not a vertex object.
[[nodiscard]] std::optional<VertexObject> loadOptionalVertexObject(const QVariant &value);

// A vertex object as a script value (a hook argument).
[[nodiscard]] QVariant toVertexObjectVariant(const VertexObject &value);

// Compiled in vertexobject.cpp: the argument loaders of vertex objects and plain
// objects, and the result writers of vertex lists and single plain values.
template <>
[[nodiscard]] VertexObject fromQVariant<VertexObject>(ScriptReferencer &referencer, const QVariant &argument);
template <>
[[nodiscard]] ScriptObject<void> fromQVariant<ScriptObject<void>>(ScriptReferencer &referencer,
                                                                  const QVariant &argument);

} // namespace zorv::backend
