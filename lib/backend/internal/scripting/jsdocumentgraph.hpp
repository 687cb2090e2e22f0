#pragma once

#include "scripting/jsbase.hpp"
#include "scripting/vertexobject.hpp"

#include "zorvbackend/backendtypes.hpp"
#include "zorvbase/graph/worksteptype.hpp"

#include <QByteArray>
#include <QVariant>

#include <memory>
#include <vector>

namespace zorv::backend {

// The script object zorv.graph: read operations on the current document graph. Queries
// given a vertex of another graph value report it and return a neutral value.
class JsDocumentGraph : public JsBase<JsDocumentGraph>
{
    W_OBJECT(JsDocumentGraph)

public:
    static constexpr std::string_view scriptName = "graph";

    JsDocumentGraph(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent = nullptr);

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    void onDocumentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> graph);
    W_SLOT(onDocumentGraphChanged, W_Access::Private)

    // The script functions, in their meta-object order.
    QVariant vertices();
    W_INVOKABLE(vertices)
    QVariant userData();
    W_INVOKABLE(userData)
    QVariant serialize();
    W_INVOKABLE(serialize)
    QVariant undirectedConnectedComponents();
    W_INVOKABLE(undirectedConnectedComponents)
    QVariant serializeUndirectedConnectedComponent(QVariant vertex, QVariant userData);
    W_INVOKABLE(serializeUndirectedConnectedComponent)
    QVariant article(QVariant vertex);
    W_INVOKABLE(article)
    QVariant articles();
    W_INVOKABLE(articles)
    QVariant sources(QVariant vertex);
    W_INVOKABLE(sources)
    QVariant targets(QVariant vertex);
    W_INVOKABLE(targets)
    QVariant reaching(QVariant vertex);
    W_INVOKABLE(reaching)
    QVariant reachable(QVariant vertex);
    W_INVOKABLE(reachable)
    QVariant sourceMultiplicity(QVariant sourceVertex, QVariant targetVertex);
    W_INVOKABLE(sourceMultiplicity)
    QVariant currentUuid();
    W_INVOKABLE(currentUuid)
    QVariant verticesOfType(QVariant workStepType);
    W_INVOKABLE(verticesOfType)

    // The native queries behind them.
    [[nodiscard]] std::vector<VertexObject> verticesImpl() const;
    [[nodiscard]] QVariantMap userDataImpl() const;
    [[nodiscard]] std::vector<std::vector<VertexObject>> undirectedConnectedComponentsImpl() const;
    [[nodiscard]] std::vector<VertexObject> articleImpl(const VertexObject &vertex);
    [[nodiscard]] std::vector<std::vector<VertexObject>> articlesImpl() const;
    [[nodiscard]] std::vector<VertexObject> sourcesImpl(const VertexObject &vertex);
    [[nodiscard]] std::vector<VertexObject> targetsImpl(const VertexObject &vertex);
    [[nodiscard]] std::vector<VertexObject> reachingImpl(const VertexObject &vertex);
    [[nodiscard]] std::vector<VertexObject> reachableImpl(const VertexObject &vertex);
    [[nodiscard]] std::int32_t sourceMultiplicityImpl(const VertexObject &sourceVertex,
                                                      const VertexObject &targetVertex);
    [[nodiscard]] QString currentUuidImpl();
    [[nodiscard]] std::vector<VertexObject> verticesOfTypeImpl(cam::WorkStepType type) const;

    [[nodiscard]] const std::shared_ptr<const zorv::DocumentGraph> &documentGraph() const { return graph; }

private:
    // The vertex's neighbours by `step`, or the report "graph.<function>(): Invalid vertex."
    // and nothing when the vertex is not one of the snapshot.
    template <typename Step>
    std::vector<VertexObject> neighbourQuery(const VertexObject &vertex, std::string_view function, Step step);

    std::shared_ptr<const zorv::DocumentGraph> graph;
};

// The document file of a graph value, and of the undirected component of one vertex of
// the object's snapshot under the given user data.
[[nodiscard]] QByteArray serializeDocumentGraph(const std::shared_ptr<const zorv::DocumentGraph> &graph);
[[nodiscard]] QByteArray serializeSubGraph(JsDocumentGraph &object, const VertexObject &vertex,
                                           const QVariantMap &userData);

} // namespace zorv::backend
