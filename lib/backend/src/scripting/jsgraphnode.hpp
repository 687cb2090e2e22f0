#pragma once

#include "jsbase.hpp"

#include <backendtypes.hpp>

#include <memory>

namespace zorv::backend {

// The script object zorv.node: read operations on one vertex of the document graph.
class JsGraphNode : public JsBase<JsGraphNode>
{
    W_OBJECT(JsGraphNode)

public:
    static constexpr std::string_view scriptName = "node";

    JsGraphNode(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent = nullptr);

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    void onDocumentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> graph);
    W_SLOT(onDocumentGraphChanged)
    void onInternalTablesChanged(zorv::rowapi::AnyTables tables);
    W_SLOT(onInternalTablesChanged)

    [[nodiscard]] const std::shared_ptr<const zorv::DocumentGraph> &documentGraph() const { return graph; }

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;

private:
    std::shared_ptr<const zorv::DocumentGraph> graph;
    zorv::rowapi::AnyTables internalTables;
};

} // namespace zorv::backend
